/*
 * Wires small graphs on a real master, recompiles, and checks what the compile derives from them:
 * the output's call list, the Active and Critical flags, the delay's inner list, fused entries and
 * feedback records. A call list holds what must run per block, sources before their consumers;
 * constant chains stay out of it because their values are pushed. Changes to wires, Muted or
 * FuseCallLists are followed by Recompile before the lists are looked at again. Where sound
 * matters, ProcessBlock runs and the left samples are read from the output's interleaved block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "designer/CardSums.h"
#include "designer/CustomProcessor.h"
#include "designer/DesignMaster.h"
#include "designer/OneSampleDelay.h"
#include "support/RecordingHost.h"
#include "support/TestModules.h"

using namespace designer_test;

namespace {

class DesignCompile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because Add creates modules by type code, and the codes must be registered by
    // then.
    RegisterTestModules();
    Master = std::make_unique<TSPMaster>(&Host);
    L = Master->List();
    Out = Add<TOutputChannelSum>(*L, 1);
  }
  // The processors of the output's call list, in order.
  std::vector<TSPBase*> Listed() const {
    // A fused entry gives one element here, so the result can be shorter than the set of
    // processors that run.
    std::vector<TSPBase*> r;
    for (const auto& e : Out->CallList) r.push_back(e.Processor);
    return r;
  }
  // Returns blocks * BlockSize left samples, the even indices of the interleaved block. Processing
  // state carries on from one call to the next, so a comparison from the start needs a Recompile
  // first.
  std::vector<double> RunLeft(int blocks) {
    std::vector<double> x;
    for (int b = 0; b < blocks; ++b) {
      Master->ProcessBlock(Master->Context->BlockSize);
      for (int32_t k = 0; k < Master->Context->BlockSize; ++k) x.push_back(Out->OutputBlock()[2 * k]);
    }
    return x;
  }

  // Declared before Master, which holds its address and so has to be destroyed first. L and Out
  // point at objects inside the master and own nothing.
  TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;
  TSPList* L = nullptr;
  TOutputChannelSum* Out = nullptr;
};

TEST_F(DesignCompile, AFaderChainIsNeverListedAndReachesItsConsumerByPush) {
  auto* level = Add<TTestLevel>(*L, kLevelCode);
  auto* gain = Add(*L, kMultiplyCode);
  auto* other = Add<TTestLevel>(*L, kLevelCode);
  level->Value = 2.0;
  other->Value = 3.0;
  gain->ConnectInput(0, 0, level);
  gain->ConnectInput(1, 0, other);
  Out->ConnectInput(0, 0, gain);
  Master->Recompile();
  // Even the output is absent: with nothing critical upstream there is no work per block.
  EXPECT_TRUE(Listed().empty());
  double* buffer = nullptr;
  ASSERT_TRUE(gain->GetOutputBuffer(buffer, 0, 0));
  EXPECT_EQ(buffer[0], 6.0);
  level->SetLevel(4.0);  // pushed through the gain at once
  // No compile or block ran in between. The gain recomputed 4 * 3 = 12 into the same buffer, and
  // index 5 shows that the push fills more than the first sample.
  EXPECT_EQ(buffer[5], 12.0);
}

TEST_F(DesignCompile, OscillatorGainFaderListsOscillatorThenGain) {
  auto* sine = Add(*L, kSineCode);
  auto* level = Add(*L, kLevelCode);
  auto* gain = Add(*L, kMultiplyCode);
  gain->ConnectInput(0, 0, sine);
  gain->ConnectInput(1, 0, level);
  Out->ConnectInput(0, 0, gain);
  Master->Recompile();
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{sine, gain, Out}));
  // Criticality follows the wire: the input fed by the oscillator has it, the one fed by the fader
  // does not. That is also why the fader is missing from the list.
  EXPECT_TRUE(gain->Input(0).Critical);
  EXPECT_FALSE(gain->Input(1).Critical);
}

TEST_F(DesignCompile, AMutedModuleIsNeitherActiveNorListed) {
  auto* sine = Add(*L, kSineCode);
  auto* gain = Add(*L, kMultiplyCode);
  gain->ConnectInput(0, 0, sine);
  Out->ConnectInput(0, 0, gain);
  sine->Muted = true;
  Master->Recompile();
  EXPECT_FALSE(sine->Active);
  EXPECT_FALSE(sine->Critical);
  // Muting the sine takes the gain out as well, since no critical input is left to it.
  EXPECT_TRUE(Listed().empty());
  sine->Muted = false;
  Master->Recompile();
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{sine, gain, Out}));
}

TEST_F(DesignCompile, AnUnmutedAlwaysCriticalModuleIsCriticalWithoutInputs) {
  auto* sine = Add(*L, kSineCode);
  Out->ConnectInput(1, 0, sine);
  Master->Recompile();
  // Nothing upstream could pass the flag on, so it comes from the module itself.
  EXPECT_TRUE(sine->Critical);
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{sine, Out}));
}

TEST_F(DesignCompile, AnOscillatorInsideAContainerRunsDirectly) {
  auto* box = Add<TSignalProcessorContainer>(*L, 25);
  TSPList& inner = *box->InnerList;
  auto* sine = Add(inner, kSineCode);
  auto* customOut = Add<TSPCustomOutput>(inner, 3);
  // Adding a custom output to the inner list gave the box its outer output port, so this has to
  // happen before the box is wired as a source.
  ASSERT_EQ(box->OutputCount(), 1);
  customOut->ConnectInput(0, 0, sine);
  auto* gain = Add(*L, kMultiplyCode);
  auto* level = Add<TTestLevel>(*L, kLevelCode);
  level->Value = 0.5;
  gain->ConnectInput(0, 0, box);
  gain->ConnectInput(1, 0, level);
  Out->ConnectInput(0, 0, gain);
  Master->Recompile();
  // Neither the box nor its custom output is listed. The gain's input resolves through both to the
  // inner sine, which runs as if it stood at the top level.
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{sine, gain, Out}));
  const auto x = RunLeft(3);
  double peak = 0.0;
  for (double v : x) peak = std::max(peak, std::fabs(v));
  // The level scales the sine to 0.5; the tolerance is there because samples need not fall exactly
  // on the crest.
  EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST_F(DesignCompile, AContainerInputUnwiredOutsideFeedsZeros) {
  auto* box = Add<TSignalProcessorContainer>(*L, 25);
  TSPList& inner = *box->InnerList;
  auto* customIn = Add<TSPCustomInput>(inner, 4);
  auto* customOut = Add<TSPCustomOutput>(inner, 3);
  auto* add = Add(inner, kAddCode);
  auto* sine = Add(inner, kSineCode);
  add->ConnectInput(0, 0, customIn);
  add->ConnectInput(1, 0, sine);
  customOut->ConnectInput(0, 0, add);
  Out->ConnectInput(0, 0, box);
  Master->Recompile();
  // The unwired custom input adds no entry, and the add stays critical through its sine input.
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{sine, add, Out}));
  TSPStreamData d;
  box->GetDataProc(0);
  TSPDataGetter g = customIn->GetDataProc(0);
  // A non-zero start value shows that the getter writes zero and does not leave the value
  // untouched. The block below is filled with 7 for the same reason.
  d.Value = 9.0;
  g(d);
  EXPECT_EQ(d.Value, 0.0);
  std::vector<double> block(static_cast<size_t>(Master->Context->PaddedBlock), 7.0);
  TSPStreamChunk c{block.data(), 0, 0};
  customIn->GetChunkProc(0)(c);
  EXPECT_EQ(block[0], 0.0);
  // The add's input A reads silence: its output equals the sine.
  RunLeft(1);
  double* sineOut = nullptr;
  ASSERT_TRUE(sine->GetOutputBuffer(sineOut, 0, 0));
  // Frame 10 of the left channel is index 20 of the interleaved block, and 0 + sine must equal the
  // sine exactly.
  EXPECT_EQ(Out->OutputBlock()[2 * 10], sineOut[10]);
}

TEST_F(DesignCompile, ACustomOutputWithTwoWiresOrAMutedContainerResolvesNothing) {
  auto* box = Add<TSignalProcessorContainer>(*L, 25);
  TSPList& inner = *box->InnerList;
  auto* sine = Add(inner, kSineCode);
  auto* customOut = Add<TSPCustomOutput>(inner, 3);
  customOut->ConnectInput(0, 0, sine);
  Out->ConnectInput(0, 0, box);
  Master->Recompile();
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{sine, Out}));
  box->Muted = true;
  Master->Recompile();
  EXPECT_TRUE(Listed().empty());
  box->Muted = false;
  // Pushed directly to get a second wire onto the input. Both wires lead to the same sine, yet the
  // input resolves to nothing, so it is the number of wires that counts.
  TSPConnection extra;
  extra.Processor = sine;
  customOut->Input(0).Connections.push_back(extra);
  Master->Recompile();
  EXPECT_TRUE(Listed().empty());
}

// The loop is a = d + 1, b = a * 1, with d giving b one sample late, so the output counts up by
// one per sample.
TEST_F(DesignCompile, ALoopThroughADelayMovesIntoTheDelayKernel) {
  auto* a = Add(*L, kAddCode);
  auto* b = Add(*L, kMultiplyCode);
  auto* d = Add<TSPOneSampleDelay>(*L, 170);
  auto* one = Add<TTestLevel>(*L, kLevelCode);
  one->Value = 1.0;
  a->ConnectInput(0, 0, d);
  a->ConnectInput(1, 0, one);
  b->ConnectInput(0, 0, a);
  b->ConnectInput(1, 0, one);
  d->ConnectInput(0, 0, b);
  Out->ConnectInput(0, 0, a);
  // Fusing is off at first so that the add and the multiply appear as separate entries.
  Master->FuseCallLists = false;
  Master->Recompile();
  // The add and the multiply are gone from the block list: they need the delay's value sample by
  // sample, so the delay's kernel runs them. The delay comes first there because its stored sample
  // starts the round.
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{d, Out}));
  const auto* k = d->DelayKernel(0);
  ASSERT_EQ(k->SubList.size(), 3u);
  EXPECT_EQ(k->SubList[0].Processor, d);
  EXPECT_EQ(k->SubList[1].Processor, a);
  EXPECT_EQ(k->SubList[2].Processor, b);
  EXPECT_EQ(a->SubListIndex, 1);
  // Fused, the add and the multiply share one per-sample entry.
  Master->FuseCallLists = true;
  Master->Recompile();
  // Fetched again because a compile makes new kernels, so the old pointer must not be used.
  k = d->DelayKernel(0);
  ASSERT_EQ(k->SubList.size(), 2u);
  EXPECT_TRUE(k->SubList[1].Fused);
  const auto x = RunLeft(2);
  // The delay starts at 0, so sample 0 is 0 + 1 = 1 and sample 1 is 1 + 1 = 2. Two blocks show
  // that the stored value survives the block boundary.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], static_cast<double>(i + 1)) << i;
}

TEST_F(DesignCompile, ALoopWithoutADelayListsEachProcessorOnce) {
  auto* a = Add(*L, kAddCode);
  auto* b = Add(*L, kMultiplyCode);
  auto* sine = Add(*L, kSineCode);
  a->ConnectInput(0, 0, sine);
  a->ConnectInput(1, 0, b);
  b->ConnectInput(0, 0, a);
  Out->ConnectInput(0, 0, a);
  Master->Recompile();
  const auto list = Listed();
  // The add and the multiply wait for each other, so no order satisfies both. What has to hold is
  // that the walk ends, lists each of them once and puts the output last; their order is left
  // open.
  for (TSPBase* p : {static_cast<TSPBase*>(sine), a, b})
    EXPECT_EQ(std::count(list.begin(), list.end(), p), 1) << p->TypeLabel;
  EXPECT_EQ(list.back(), Out);
}

TEST_F(DesignCompile, TwoOutputsEachListTheSharedOscillator) {
  auto* sine = Add(*L, kSineCode);
  TProcessorInfo info;
  info.TypeCode = 1;
  info.New = true;
  EXPECT_FALSE(L->CreateProcessor(info));  // one design output only
  // CreateProcessor refuses a second design output, so the test adopts one directly. The two
  // outputs then have separate call lists, and the sine appears in both.
  auto* second = static_cast<TOutputChannelSum*>(L->AdoptProcessor(std::make_unique<TOutputChannelSum>(), info));
  Out->ConnectInput(0, 0, sine);
  second->ConnectInput(1, 0, sine);
  Master->Recompile();
  EXPECT_EQ(Listed(), (std::vector<TSPBase*>{sine, Out}));
  ASSERT_EQ(second->CallList.size(), 2u);
  EXPECT_EQ(second->CallList[0].Processor, sine);
}

TEST_F(DesignCompile, AMathsChainFusesToOneEntryWithTheSameSamples) {
  auto* sine = Add(*L, kSineCode);
  auto* mul = Add(*L, kMultiplyCode);
  auto* add = Add(*L, kAddCode);
  auto* half = Add<TTestLevel>(*L, kLevelCode);
  auto* quarter = Add<TTestLevel>(*L, kLevelCode);
  half->Value = 0.5;
  quarter->Value = 0.25;
  mul->ConnectInput(0, 0, sine);
  mul->ConnectInput(1, 0, half);
  add->ConnectInput(0, 0, mul);
  add->ConnectInput(1, 0, quarter);
  Out->ConnectInput(0, 0, add);
  Master->FuseCallLists = false;
  Master->Recompile();
  // Unfused, the entries are sine, multiply, add and output. Fused, multiply and add share one
  // entry that carries the first of them as its processor, which leaves three. Both versions
  // compute 0.5 * sine + 0.25.
  ASSERT_EQ(Out->CallList.size(), 4u);
  const auto plain = RunLeft(5);
  Master->FuseCallLists = true;
  Master->Recompile();  // new kernels: the sine starts again
  ASSERT_EQ(Out->CallList.size(), 3u);
  EXPECT_TRUE(Out->CallList[1].Fused);
  EXPECT_EQ(Out->CallList[1].Processor, mul);
  const auto fused = RunLeft(5);
  ASSERT_EQ(plain.size(), fused.size());
  // Compared within 1e-15, not bit for bit.
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_NEAR(plain[i], fused[i], 1e-15) << i;
}

TEST_F(DesignCompile, ThreeLockedRequestsCompileOnce) {
  const int32_t before = Master->CompileCount();
  Master->LockCompile();
  // While the lock is held, a request is just counted. The three pending ones are settled by a
  // single compile, after which CompileIfPending has nothing to do.
  Master->Compile();
  Master->Compile();
  Master->Compile();
  EXPECT_EQ(Master->CompileCount(), before);
  EXPECT_EQ(Master->PendingCompiles(), 3);
  Master->UnlockCompile();
  Master->CompileIfPending();
  EXPECT_EQ(Master->CompileCount(), before + 1);
  Master->CompileIfPending();
  EXPECT_EQ(Master->CompileCount(), before + 1);
}

}  // namespace

namespace {

TEST_F(DesignCompile, DeletingWhileCompilesAreLockedLeavesNoStaleProcessor) {
  auto* sine = Add(*L, kSineCode);
  Out->ConnectInput(0, 0, sine);
  auto* reducer = Add<TTestReduction>(*L, kReductionCode);
  Master->Recompile();
  ASSERT_EQ(Master->Outputs.size(), 1u);
  // With compiles locked nothing can rebuild the master's lists, so the deletion itself has to
  // take the processor out of Outputs and IdleModules; otherwise they would keep pointers to freed
  // objects.
  Master->LockCompile();
  // Out dangles from here on, so the rest of the test does not touch it.
  EXPECT_TRUE(L->DeleteProcessor(Out->Id, true));
  EXPECT_TRUE(L->DeleteProcessor(reducer->Id, true));
  EXPECT_TRUE(Master->Outputs.empty());
  EXPECT_TRUE(Master->IdleModules.empty());
  Master->BeginUpdate();
  // With no output left, processing reports false both inside an update and after it.
  EXPECT_FALSE(Master->ProcessBlock(44));
  Master->EndUpdate();
  EXPECT_FALSE(Master->ProcessBlock(44));
  Master->UnlockCompile();
  Master->CompileIfPending();
  EXPECT_EQ(Host.Depth, 0);
}

}  // namespace

namespace {

// Custom ports are resolved by following wires and are not run themselves, so a loop made purely
// of them has no processor to stop at. The walk must notice that it is back at a port it has
// visited, or it would recurse without end.
TEST_F(DesignCompile, WireLoopsThroughCustomPortsEndInSilenceNotRecursion) {
  auto* box = Add<TSignalProcessorContainer>(*L, 25);
  TSPList& inner = *box->InnerList;
  auto* customIn = Add<TSPCustomInput>(inner, 4);
  auto* customOut = Add<TSPCustomOutput>(inner, 3);
  auto* selfFed = Add<TSPCustomOutput>(inner, 3);
  EXPECT_TRUE(selfFed->ConnectInput(0, 0, selfFed));  // a custom output fed by itself
  // Together with the outer wire from the box to itself this closes a loop: custom output, custom
  // input, box input, box output and back to the custom output.
  customOut->ConnectInput(0, 0, customIn);
  EXPECT_TRUE(box->ConnectInput(0, 0, box));  // the container's output back into its input
  Out->ConnectInput(0, 0, box);
  Out->ConnectInput(1, 1, box);
  Master->Recompile();
  EXPECT_TRUE(Listed().empty());
  EXPECT_FALSE(Master->ProcessBlock(44));
}

}  // namespace

namespace {

// Returns the first feedback record for the input, or null if there is none. The pointer leads
// into p->CriticalInputs, so it must be looked up again once the records are rebuilt.
const TCriticalInput* ReadOf(const TSPBase* p, int input) {
  for (const TCriticalInput& r : p->CriticalInputs)
    if (r.Input == input) return &r;
  return nullptr;
}

}  // namespace

// A loop without a delay (add <-> multiply) fed by a sine, into the output.
TEST_F(DesignCompile, FeedbackReadsAreRecordedOnlyOnDemandAndEndWithTheNextCompile) {
  auto* sine = Add(*L, kSineCode);
  auto* add = Add(*L, kAddCode);
  auto* mul = Add(*L, kMultiplyCode);
  add->ConnectInput(0, 0, sine);
  add->ConnectInput(1, 0, mul);
  mul->ConnectInput(0, 0, add);
  Out->ConnectInput(0, 0, add);
  Master->Recompile();
  for (TSPBase* p : {sine, add, mul, static_cast<TSPBase*>(Out)}) EXPECT_TRUE(p->CriticalInputs.empty());

  // The order matters: the first broadcast records the inputs that lie on a loop, the second sorts
  // those records into read lists.
  L->Broadcast(spcFindFeedbackInputs, 0, nullptr, 0);
  L->Broadcast(spcBuildFeedbackReads, 0, nullptr, 0);
  ASSERT_NE(ReadOf(add, 1), nullptr);
  EXPECT_EQ(ReadOf(add, 1)->Source, mul);
  ASSERT_NE(ReadOf(mul, 0), nullptr);
  EXPECT_EQ(ReadOf(mul, 0)->Source, add);
  EXPECT_EQ(ReadOf(add, 0), nullptr);  // the sine's path never comes back
  EXPECT_TRUE(add->Input(1).Critical && mul->Input(0).Critical);
  EXPECT_EQ(add->CriticalInputCount, static_cast<int16_t>(add->CriticalInputs.size()));
  // Reads per block (the default): every record is read once per block.
  EXPECT_TRUE(add->FeedbackReads.empty());
  // With reads per block the records land in SignalReads and FeedbackReads stays empty; the
  // per-sample part below fills FeedbackReads instead.
  EXPECT_EQ(add->SignalReads.size(), add->CriticalInputs.size());
  for (TSPBase* p : {sine, add, mul}) EXPECT_FALSE(p->IsInFeedbackLoop());

  // A pull around the loop ends (the processor met again gives its last value).
  TSPStreamData d;
  // The add pulls the multiply, which pulls the add again, so returning at all is the first thing
  // checked here.
  add->GetData(d);
  std::vector<double> x = RunLeft(3);
  EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); }));

  // Reads per sample: the walk from add binds the wire that closes the loop.
  L->Broadcast(spcReadsPerBlock, 0, nullptr, 0);
  // Starting at the add, the walk goes to the multiply and meets the add again at the multiply's
  // input 0. That wire is bound to its source, while the add's own input 1 is just marked as part
  // of the path.
  add->MarkFeedbackConnections(0, 0, nullptr);
  L->Broadcast(spcBuildFeedbackReads, 0, nullptr, 0);
  ASSERT_TRUE(ReadOf(mul, 0)->Bound);
  EXPECT_TRUE(mul->Input(0).FeedbackBound);
  EXPECT_EQ(mul->Input(0).GetData.Object, add);
  EXPECT_TRUE(ReadOf(add, 1)->Marked);
  EXPECT_EQ(mul->FeedbackReads.size(), 1u);
  EXPECT_EQ(add->FeedbackReads.size(), 1u);
  // The bound read stores the source's last value into the input.
  TDSPControl* k = static_cast<TCuSignalProcessor*>(add)->Kernel(0);
  ASSERT_NE(k, nullptr);
  // Planted by hand: the multiply's input can become 0.25 only by reading the add's last value,
  // not by computing a new one.
  k->Output = 0.25;
  TSPStreamData v;
  mul->ReadInputs(v);
  EXPECT_EQ(mul->Input(0).Value, 0.25);

  // Unwiring drops the read of that wire.
  mul->DisconnectInputAll(0);
  EXPECT_EQ(ReadOf(mul, 0), nullptr);
  EXPECT_TRUE(mul->FeedbackReads.empty());
  // Wired again, then recorded and bound again below, so the compile that follows has something to
  // clear.
  mul->ConnectInput(0, 0, add);
  // The next compile leaves the records and lists clear; bound inputs pull their source again.
  L->Broadcast(spcFindFeedbackInputs, 0, nullptr, 0);
  add->MarkFeedbackConnections(0, 0, nullptr);
  Master->Recompile();
  for (TSPBase* p : {sine, add, mul, static_cast<TSPBase*>(Out)}) {
    EXPECT_TRUE(p->CriticalInputs.empty());
    EXPECT_TRUE(p->FeedbackReads.empty() && p->SignalReads.empty());
  }
  // The input is back on the ordinary pull routine, so no bound read outlives the compile.
  EXPECT_EQ(mul->Input(0).GetData.Routine, &TSPBase::GetData);
  // Puts back the reads per block that the test began with.
  L->Broadcast(spcReadsPerBlock, 0, nullptr, 1);
}
