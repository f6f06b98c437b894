/*
 * Runs small graphs of test cards block by block and checks gain, muting, wiring, MIDI routing and
 * the way editor changes reach a card. A wire has two ends, so tests connect the output on one
 * card and the input on the other, and run the upstream card first. Gain changes ramp over three
 * blocks, which is why several tests run four before reading a settled value. A value turned in an
 * editor reads back at once, but the card normally applies it at its next block. A further group
 * compares the block arithmetic with plain loops.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "TestCard.h"
#include "base/NumberHelpers.h"

namespace {

// A source card feeding a pass-through effect, both run as the rack does.
struct TChain {
  TChain() : Source(kCategoryInstrument, 1, TTestCard::TMode::Source), Effect(kCategoryEffect, 2) {
    Source.ConnectOutput(0, 0, false, 1.0, Effect.GetCardHandle());
    Effect.ConnectInput(0, 0, false, 1.0, Source.GetCardHandle());
  }
  // The source has to run first, so that the effect gathers the block just made. The result is the
  // effect's: false means that it had nothing to render.
  bool Run() {
    RunBlock(Source);
    return RunBlock(Effect);
  }
  const double* Out() { return Effect.AudioOutputs[0]->OutputSum->OutputBlock(); }
  TTestCard Source, Effect;
};

// Parameter 0 is the volume and 1 the pan. At centre both sides get the volume itself; hard left
// doubles it on the left and silences the right, so 0.5 and 0.5 become 1.0 and 0.0.
TEST(CardBlocksTest, PanLawsAtCentreAndLeft) {
  TChain c;
  c.Source.SetParamNormalized(0, 1.0);
  c.Effect.SetParamNormalized(0, 0.5);
  for (int i = 0; i < 4; ++i) c.Run();  // ramps settle
  EXPECT_DOUBLE_EQ(c.Out()[0], 0.5);
  EXPECT_DOUBLE_EQ(c.Out()[1], 0.5);
  c.Effect.SetParamNormalized(1, 0.0);
  for (int i = 0; i < 4; ++i) c.Run();
  EXPECT_DOUBLE_EQ(c.Out()[0], 1.0);
  EXPECT_DOUBLE_EQ(c.Out()[1], 0.0);
}

TEST(CardBlocksTest, AVolumeStepRampsOverExactlyThreeBlocks) {
  TChain c;
  c.Source.SetParamNormalized(0, 1.0);
  c.Effect.SetParamNormalized(0, 1.0);
  for (int i = 0; i < 4; ++i) c.Run();
  ASSERT_DOUBLE_EQ(c.Out()[0], 1.0);
  c.Effect.SetParamNormalized(0, 0.25);
  const int32_t n = c.Effect.BlockFrames();
  // The change from one frame to the next in a ramp spread evenly over 3 * n frames: with n = 44
  // it is -0.75 / 132, about -0.0057. The variable previous runs on across block borders, so a
  // jump there is caught too.
  const double step = (0.25 - 1.0) / (3.0 * n);
  double previous = 1.0;
  for (int block = 1; block <= 4; ++block) {
    c.Run();
    for (int32_t k = 0; k < n; ++k) {
      const double v = c.Out()[2 * k];
      EXPECT_LE(std::fabs(v - previous), std::fabs(step) * 1.000001) << block << ":" << k;
      previous = v;
    }
    // After blocks 1 and 2 the ramp must still be short of the target, so a ramp that finishes
    // early fails as well.
    if (block < 3) {
      EXPECT_GT(c.Out()[2 * (n - 1)], 0.25 + 1e-9) << block;
    }
  }
  EXPECT_DOUBLE_EQ(c.Effect.GainL, 0.25);
  EXPECT_DOUBLE_EQ(c.Out()[0], 0.25);  // block 4: constant at the target
}

TEST(CardBlocksTest, MuteSoloAndAlwaysOn) {
  TChain c;
  EXPECT_TRUE(c.Run());
  c.Source.SetParamNormalized(2, 1.0);
  EXPECT_FALSE(c.Run());  // the consumer skips the silent source
  EXPECT_FALSE(c.Source.Sounding);
  c.Source.SetParamNormalized(2, 0.0);
  c.Source.SoloElsewhere = true;  // another card is soloed
  // SoloElsewhere is a plain field, so UpdateActive has to be called for the change to count;
  // setting a parameter does not need this.
  c.Source.UpdateActive();
  EXPECT_FALSE(c.Run());
  c.Source.SetParamNormalized(3, 1.0);  // this one is the soloed card
  EXPECT_TRUE(c.Run());
  c.Source.AlwaysOn = true;
  c.Source.SetParamNormalized(2, 1.0);
  EXPECT_TRUE(c.Source.Active);
  EXPECT_EQ(c.Source.GetParamNormalized(2), 0.0f);
  EXPECT_EQ(c.Source.GetParamNormalized(3), 0.0f);
}

TEST(CardBlocksTest, BypassActsOnEffectsOnly) {
  TTestCard instrument(kCategoryInstrument, 5);
  instrument.SetParamNormalized(4, 1.0);
  EXPECT_FALSE(instrument.Bypass);
  TChain c;
  c.Effect.SetParamNormalized(4, 1.0);
  EXPECT_TRUE(c.Effect.Bypass);
  c.Effect.SetParamNormalized(0, 0.0);  // bypass passes the input without gain
  EXPECT_TRUE(c.Run());
  EXPECT_NE(c.Out()[0], 0.0);
}

TEST(CardBlocksTest, ATimedCardRendersUntilItsTimeout) {
  TTestCard source(kCategoryInstrument, 1, TTestCard::TMode::Source);
  struct TTimed : TTestCard {
    TTimed() : TTestCard(kCategoryEffect, 2) {}
    bool Process() override { return ProcessTimed(); }
  } timed;
  source.ConnectOutput(0, 0, false, 1.0, timed.GetCardHandle());
  timed.ConnectInput(0, 0, false, 1.0, source.GetCardHandle());
  RunBlock(source);
  EXPECT_TRUE(RunBlock(timed));
  source.SetParamNormalized(2, 1.0);
  // After one sounding block the source is muted: the next 4999 blocks still render, the 5000th is
  // refused and leaves a zeroed output. A sounding source starts the card again at once.
  for (int i = 0; i < 4999; ++i) {
    RunBlock(source);
    ASSERT_TRUE(RunBlock(timed)) << i;
  }
  RunBlock(source);
  EXPECT_FALSE(RunBlock(timed));
  EXPECT_EQ(timed.AudioOutputs[0]->OutputSum->OutputBlock()[0], 0.0);
  source.SetParamNormalized(2, 0.0);
  RunBlock(source);
  EXPECT_TRUE(RunBlock(timed));
}

TEST(CardBlocksTest, TwoOutputsGainOnlyTheWiredOne) {
  struct TTwoOut : TTestCard {
    TTwoOut() : TTestCard(kCategoryInstrument, 3, TMode::Source) {
      // The base constructor has already finished, so the ports have to be built again for the new
      // count. With two outputs each is named after its channel pair, while a lone output has an
      // empty name.
      AudioOutputCount = 2;
      BuildPorts();
    }
  } card;
  EXPECT_EQ(card.AudioOutputs[0]->Name, "1+2");
  EXPECT_EQ(card.AudioOutputs[1]->Name, "3+4");
  TTestCard sink(kCategoryEffect, 4);
  EXPECT_EQ(sink.AudioOutputs[0]->Name, "");
  card.ConnectOutput(1, 0, false, 1.0, sink.GetCardHandle());
  sink.ConnectInput(1, 0, false, 1.0, card.GetCardHandle());
  card.SetParamNormalized(0, 0.5);
  TAudioLockGuard lock;
  for (int i = 0; i < 4; ++i) {
    card.BeginProcess();
    // ApplyOutputGain scales the blocks in place, so they are refilled with 1.0 on each pass;
    // otherwise the wired output would shrink from pass to pass.
    for (auto& port : card.AudioOutputs)
      for (int32_t k = 0; k < 2 * card.BlockFrames(); ++k) port->OutputSum->OutputBlock()[k] = 1.0;
    card.ApplyOutputGain();
    card.EndProcess();
  }
  EXPECT_DOUBLE_EQ(card.AudioOutputs[0]->OutputSum->OutputBlock()[0], 1.0);
  EXPECT_DOUBLE_EQ(card.AudioOutputs[1]->OutputSum->OutputBlock()[0], 0.5);
}

TEST(CardWiresTest, ConnectingTwiceLeavesOneWire) {
  TChain c;
  c.Source.ConnectOutput(0, 0, false, 1.0, c.Effect.GetCardHandle());
  c.Effect.ConnectInput(0, 0, false, 1.0, c.Source.GetCardHandle());
  EXPECT_EQ(c.Source.AudioOutputs[0]->WireCount, 1);
  EXPECT_EQ(c.Effect.AudioInputs[0]->WireCount, 1);
  EXPECT_EQ(c.Effect.AudioInputs[0]->InputSum->SourceCount(), 1);
  // Port indices outside the arrays are ignored.
  EXPECT_TRUE(c.Source.ConnectOutput(7, 0, false, 1.0, c.Effect.GetCardHandle()));
  EXPECT_FALSE(c.Effect.DisconnectInput(9, 0, false, 1));
  // Disconnecting names the far card by its id, 1 for the source and 2 for the effect, and returns
  // whether a wire was removed. Cutting the input leaves the output end in place, so that end is
  // cut by its own call, and repeating the call returns false.
  EXPECT_TRUE(c.Effect.DisconnectInput(0, 0, false, 1));
  EXPECT_TRUE(c.Source.DisconnectOutput(0, 0, false, 2));
  EXPECT_FALSE(c.Source.DisconnectOutput(0, 0, false, 2));
  EXPECT_EQ(c.Effect.AudioInputs[0]->InputSum->SourceCount(), 0);
}

TEST(CardWiresTest, ACycleIsListedOnce) {
  TTestCard a(kCategoryEffect, 1), b(kCategoryEffect, 2);
  a.ConnectOutput(0, 0, false, 1.0, b.GetCardHandle());
  b.ConnectInput(0, 0, false, 1.0, a.GetCardHandle());
  b.ConnectOutput(0, 0, false, 1.0, a.GetCardHandle());
  a.ConnectInput(0, 0, false, 1.0, b.GetCardHandle());
  TDSPProcessList list;
  b.CollectUpstreamCards(list);
  // The walk lists the card it is called on first and then goes upstream. A card already listed is
  // not added again, although a and b feed each other.
  EXPECT_EQ(list, (TDSPProcessList{&b, &a}));
}

TEST(CardWiresTest, SaveAndLoadRestoreEveryWireAtUnityGain) {
  TTestCard a(kCategoryInstrument, 1, TTestCard::TMode::Source), b(kCategoryEffect, 2);
  a.ConnectOutput(0, 0, false, 0.5, b.GetCardHandle());
  b.ConnectInput(0, 0, false, 0.5, a.GetCardHandle());
  a.ConnectOutput(0, 0, true, 1.0, b.GetCardHandle());
  b.ConnectInput(0, 0, true, 1.0, a.GetCardHandle());
  TSynthCardConnections fromA, fromB;
  a.SaveConnections(fromA);
  b.SaveConnections(fromB);
  ASSERT_EQ(fromA.size(), 2u);
  // An entry saved from an output has Side -1, and its gain is a whole number with 8191 for 1.0.
  // Loading does not bring that gain back: the wire returns at 1.0, not 0.5.
  EXPECT_EQ(fromA[0].Side, -1);
  EXPECT_EQ(fromA[0].Gain, RoundToInt(0.5 * 8191));
  EXPECT_EQ(fromA[1].IsMidi, 1);
  for (const auto* list : {&fromA, &fromB}) {
    a.DisconnectAll();
    ASSERT_EQ(b.AudioInputs[0]->WireCount, 0);
    // Either list is enough: one card loads its own list, and both ends of the wires are there
    // again.
    TTestCard& loader = list == &fromA ? a : b;
    EXPECT_TRUE(loader.LoadConnections(*list));
    EXPECT_TRUE(loader.LoadConnections(*list));  // a second offer is harmless
    ASSERT_EQ(b.AudioInputs[0]->WireCount, 1);
    EXPECT_EQ(b.AudioInputs[0]->Wires[0]->Gain, 1.0);
    EXPECT_EQ(b.MidiInputs[0]->WireCount, 1);
    EXPECT_EQ(a.MidiOutputs[0]->WireCount, 1);
  }
}

TEST(CardWiresTest, PurgeKeepsWiresBetweenTheOtherCards) {
  TTestCard a(kCategoryInstrument, 1), b(kCategoryEffect, 2);
  auto c = std::make_unique<TTestCard>(kCategoryEffect, 3);
  a.ConnectOutput(0, 0, false, 1.0, b.GetCardHandle());
  b.ConnectInput(0, 0, false, 1.0, a.GetCardHandle());
  a.ConnectOutput(0, 0, true, 1.0, b.GetCardHandle());
  b.ConnectInput(0, 0, true, 1.0, a.GetCardHandle());
  b.ConnectOutput(0, 0, false, 1.0, c->GetCardHandle());
  c->ConnectInput(0, 0, false, 1.0, b.GetCardHandle());
  // The card is replaced: its ports go away without a disconnect.
  c->AudioInputs[0]->Wires.clear();
  c->AudioInputs[0]->WireCount = 0;
  // Only the wire from b to c now lacks its other end, so it alone is dropped. The card c is still
  // alive here; just its input end was emptied.
  a.RemoveDanglingWires();
  b.RemoveDanglingWires();
  EXPECT_EQ(a.AudioOutputs[0]->WireCount, 1);
  EXPECT_EQ(a.MidiOutputs[0]->WireCount, 1);
  EXPECT_EQ(b.AudioInputs[0]->WireCount, 1);
  EXPECT_EQ(b.AudioOutputs[0]->WireCount, 0);
}

TEST(CardWiresTest, ADestroyedCardLeavesNoWirePointingAtIt) {
  TTestCard a(kCategoryInstrument, 1), c(kCategoryEffect, 3);
  auto b = std::make_unique<TTestCard>(kCategoryEffect, 2);
  a.ConnectOutput(0, 0, false, 1.0, b->GetCardHandle());
  b->ConnectInput(0, 0, false, 1.0, a.GetCardHandle());
  b->ConnectOutput(0, 0, false, 1.0, c.GetCardHandle());
  c.ConnectInput(0, 0, false, 1.0, b->GetCardHandle());
  a.ConnectOutput(0, 0, true, 1.0, b->GetCardHandle());
  b->ConnectInput(0, 0, true, 1.0, a.GetCardHandle());
  // Destroying the card has to take its wires off both neighbours, audio and MIDI, and remove it
  // from the input sum of c, or the next block of c would read freed memory.
  b.reset();
  EXPECT_EQ(a.AudioOutputs[0]->WireCount, 0);
  EXPECT_EQ(a.MidiOutputs[0]->WireCount, 0);
  EXPECT_EQ(c.AudioInputs[0]->WireCount, 0);
  EXPECT_EQ(c.AudioInputs[0]->InputSum->SourceCount(), 0);
  RunBlock(a);
  RunBlock(c);  // gathers nothing from the freed card
}

TEST(CardWiresTest, MidiOutputsReachWiredCards) {
  TTestCard a(kCategoryOther, 1), b(kCategoryInstrument, 2);
  a.ConnectOutput(0, 0, true, 1.0, b.GetCardHandle());
  b.ConnectInput(0, 0, true, 1.0, a.GetCardHandle());
  a.SendMidiToOutput(Ev(144, 64, 1), 0);
  a.SendMidiToOutput(Ev(144, 65, 1), 3);  // no such port
  a.ForwardParamToOutput(TTestCard::kCutoff, 1.0, 0);
  RunBlock(b);
  ASSERT_EQ(b.Notes.size(), 1u);
  EXPECT_EQ(b.GetParamInt(TTestCard::kCutoff), 127);
}

TEST(CardWiresTest, AnInputTargetSetsTheWireGain) {
  TChain c;
  c.Effect.BuildDefaultControllerMap();  // NRPN 0 -> the first input wire
  // 16383 is the top of the 14-bit range and gives a wire gain of 2.0. The controller map is built
  // before the event is sent, and the gain is read after a block has run.
  c.Effect.MidiIn(Ev(21, 0, 16383));
  c.Run();
  EXPECT_DOUBLE_EQ(c.Effect.AudioInputs[0]->Wires[0]->Gain, 2.0);
}

// The block operations equal a plain loop at 22, 44 and 48 frames.
class BlockOpsTest : public ::testing::TestWithParam<int32_t> {};

TEST_P(BlockOpsTest, EqualAPlainLoop) {
  // The plugin is handed a pointer to ctx, so ctx is declared first and outlives it.
  TDSPRateContext ctx;
  UpdateRateContext(ctx, GetParam(), GetParam() / 1000);
  TDSPBasePlugin p;
  p.ShareRateContext();
  p.SetRateContext(&ctx);
  const int32_t n = p.SliceFrames();
  ASSERT_EQ(n, GetParam() / 1000);
  std::vector<double> src(2 * n), src2(2 * n), dst(2 * n), ref(2 * n), l(n), r(n), lr(n), rr(n);
  for (int32_t i = 0; i < 2 * n; ++i) {
    src[i] = std::sin(i * 0.7) + 0.1;
    src2[i] = std::cos(i * 0.3);
    dst[i] = ref[i] = 0.25 * i;
  }
  // Compares the full 2 * n values exactly, without a tolerance, so the operations that write n
  // values must also leave the second half alone. Both dst and ref carry on from one operation to
  // the next, so a step cannot be moved on one side only.
  auto same = [&](const char* what) {
    for (int32_t i = 0; i < 2 * n; ++i) ASSERT_EQ(dst[i], ref[i]) << what << " " << i;
  };
  p.MixBlock(src.data(), dst.data());
  for (int32_t i = 0; i < n; ++i) ref[i] += src[i];
  same("MixBlock");
  p.MixBlockScaled(src.data(), dst.data(), 0.3);
  for (int32_t i = 0; i < n; ++i) ref[i] += 0.3 * src[i];
  same("MixBlockScaled");
  p.MixStereoBlock(src.data(), dst.data());
  for (int32_t i = 0; i < 2 * n; ++i) ref[i] += src[i];
  same("MixStereoBlock");
  p.MixMonoToStereo(src.data(), dst.data(), 0.7);
  for (int32_t i = 0; i < n; ++i) ref[2 * i] += 0.7 * src[i], ref[2 * i + 1] += 0.7 * src[i];
  same("MixMonoToStereo");
  p.MixMonoToStereoRamp(src.data(), dst.data(), 0.0, 1.0);
  // The gain is built up by repeated addition; i / n can differ in the last bits, and the
  // comparison is exact.
  double g = 0;
  for (int32_t i = 0; i < n; ++i, g += 1.0 / n) ref[2 * i] += g * src[i], ref[2 * i + 1] += g * src[i];
  same("MixMonoToStereoRamp");
  p.SetMonoToStereo(src.data(), dst.data(), 0.4);
  for (int32_t i = 0; i < n; ++i) ref[2 * i] = ref[2 * i + 1] = 0.4 * src[i];
  same("SetMonoToStereo");
  p.SetMonoToStereoRamp(src.data(), dst.data(), 1.0, 0.5);
  g = 1.0;
  for (int32_t i = 0; i < n; ++i, g += -0.5 / n) ref[2 * i] = ref[2 * i + 1] = g * src[i];
  same("SetMonoToStereoRamp");
  p.BlendBlock(dst.data(), src2.data(), 0.35);
  for (int32_t i = 0; i < n; ++i) ref[i] += (src2[i] - ref[i]) * 0.35;
  same("BlendBlock");
  p.MixPairToStereo(dst.data(), src.data(), src2.data());
  for (int32_t i = 0; i < n; ++i) ref[2 * i] += src[i], ref[2 * i + 1] += src2[i];
  same("MixPairToStereo");
  p.MixStereoToPair(src.data(), l.data(), r.data());
  p.MixStereoToPairScaled(src.data(), l.data(), 2.0, r.data());
  // Both mixes add to l and r, which start at zero: s plus 2 * s, halved, is 1.5 * s.
  p.ScalePair(l.data(), r.data(), 0.5);
  for (int32_t i = 0; i < n; ++i) {
    lr[i] = 0.5 * (src[2 * i] + 2.0 * src[2 * i]);
    rr[i] = 0.5 * (src[2 * i + 1] + 2.0 * src[2 * i + 1]);
    ASSERT_DOUBLE_EQ(l[i], lr[i]);
    ASSERT_DOUBLE_EQ(r[i], rr[i]);
  }
  // Blend with 1 copies, with 0 keeps.
  std::vector<double> keep = dst;
  p.BlendBlock(dst.data(), src2.data(), 0.0);
  EXPECT_EQ(dst, keep);
  // Weight 1 computes d + (s - d), which can round, hence the tolerance; weight 0 adds zero and is
  // compared exactly.
  p.BlendBlock(dst.data(), src2.data(), 1.0);
  for (int32_t i = 0; i < n; ++i) EXPECT_NEAR(dst[i], src2[i], 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Rates, BlockOpsTest, ::testing::Values(22050, 44100, 48000));

TEST(BlockOpsTest, RampGainsAreZeroToFortyThreeOverFortyFour) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 44100, 44);
  TDSPBasePlugin p;
  p.ShareRateContext();
  p.SetRateContext(&ctx);
  std::vector<double> ones(44, 1.0), out(88, 0.0);
  p.MixMonoToStereoRamp(ones.data(), out.data(), 0.0, 1.0);
  // Frame i gets the gain i / 44, so a block ends one step short of the target. The next block can
  // then begin on the target without repeating a value.
  EXPECT_DOUBLE_EQ(out[0], 0.0);
  EXPECT_NEAR(out[2 * 43], 43.0 / 44.0, 1e-12);
}

}  // namespace

namespace {

TEST(CardBlocksTest, ProcessBufferRunsAFloatBlockThroughTheCard) {
  TTestCard effect(kCategoryEffect, 9);
  effect.SetParamNormalized(0, 1.0);
  std::vector<float> block(static_cast<size_t>(2 * effect.BlockFrames()), 0.5f);
  for (int i = 0; i < 4; ++i) {
    // ProcessBuffer writes its result into the same block, so the input is filled in again for
    // each pass.
    std::fill(block.begin(), block.end(), 0.5f);
    TAudioLockGuard lock;
    ASSERT_TRUE(effect.ProcessBuffer(block.data()));
  }
  EXPECT_FLOAT_EQ(block[0], 0.5f);
  EXPECT_FLOAT_EQ(block.back(), 0.5f);
  effect.SetParamNormalized(2, 1.0);  // muted: the block stays as it was
  std::fill(block.begin(), block.end(), 0.25f);
  TAudioLockGuard lock;
  EXPECT_FALSE(effect.ProcessBuffer(block.data()));
  EXPECT_FLOAT_EQ(block[0], 0.25f);
}

TEST(CardBlocksTest, OutputLevelsFollowTheBlockAndDecayInSilence) {
  TChain c;
  c.Source.SetParamNormalized(0, 1.0);
  c.Effect.SetParamNormalized(0, 1.0);
  for (int i = 0; i < 4; ++i) c.Run();
  double l = 0, r = 0;
  // Each call moves the stored level halfway to the mean of the current block, so reading changes
  // it: 0.5, then (1.0 + 0.5) / 2 = 0.75, and after a silent block (0 + 0.75) / 2 = 0.375.
  c.Effect.GetOutputLevels(l, r);
  EXPECT_DOUBLE_EQ(l, 0.5);  // (mean |1.0| + 0) / 2
  c.Effect.GetOutputLevels(l, r);
  EXPECT_DOUBLE_EQ(r, 0.75);
  c.Source.SetParamNormalized(2, 1.0);
  c.Run();
  c.Effect.GetOutputLevels(l, r);
  EXPECT_DOUBLE_EQ(l, 0.375);
}

}  // namespace

namespace {

TEST(CardBlocksTest, EditorControlsSetValuesAndAskTheRackForSolo) {
  struct TRack : TCardRackLink {
    void Solo(int16_t id) override { Soloed.push_back(id); }
    bool Busy() const override { return IsBusy; }
    std::vector<int16_t> Soloed;
    bool IsBusy = false;
  } rack;
  struct TNotes {
    static void Record(void* data, TDSPPLuginX*, int32_t message, int32_t value, double, double, double) {
      static_cast<std::vector<std::pair<int32_t, int32_t>>*>(data)->push_back({message, value});
    }
  };
  std::vector<std::pair<int32_t, int32_t>> notes;
  TTestCard card(kCategoryInstrument, 12);
  card.RackLink = &rack;
  card.HostNotification = {&TNotes::Record, &notes};
  card.ControlValueChanged(TTestCard::kCutoff, 0, 1.0);
  EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), 127);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), std::make_pair(kNotifyParam, TTestCard::kCutoff));
  // Parameter 3 is the solo. The card passes its id to the rack and leaves its own value at 0;
  // while the rack is busy the click is dropped, so the list holds 12 just once.
  card.ControlValueChanged(3, 0, 1.0);
  rack.IsBusy = true;
  card.ControlValueChanged(3, 0, 1.0);
  EXPECT_EQ(rack.Soloed, std::vector<int16_t>{12});
  EXPECT_EQ(card.GetParamInt(3), 0);  // the rack decides the solo
}

// A control turned while another thread holds the audio lock does not wait
// for it: the stored value shows the turn at once, and the card sets it at
// the start of its next block.
TEST(CardBlocksTest, AControlTurnIsPostedPastAHeldAudioLock) {
  TChain c;
  c.Source.SetParamNormalized(0, 1.0);
  c.Effect.SetParamNormalized(0, 1.0);
  for (int i = 0; i < 4; ++i) c.Run();
  ASSERT_DOUBLE_EQ(c.Out()[0], 1.0);
  c.Effect.CtrlCalls.clear();
  std::atomic<bool> held{false}, turned{false}, released{false};
  std::thread holder([&] {
    TAudioLockGuard lock;
    held = true;
    // Held until the turn is back (let go after a while, should the turn wait for it).
    for (int i = 0; i < 5000 && !turned; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    released = true;
  });
  while (!held) std::this_thread::yield();
  c.Effect.ControlValueChanged(0, 0, 0.25);
  // Read before turned is set, since turned lets the holder finish. The holder sets released
  // inside the lock, so a turn that had waited for the lock would find it true here.
  const bool returnedWhileHeld = !released;
  turned = true;
  holder.join();
  EXPECT_TRUE(returnedWhileHeld);
  EXPECT_FLOAT_EQ(c.Effect.GetParamNormalized(0), 0.25f);
  EXPECT_TRUE(c.Effect.CtrlCalls.empty());
  c.Run();
  EXPECT_EQ(c.Effect.CtrlCalls, std::vector<int32_t>{0});
  EXPECT_DOUBLE_EQ(c.Effect.TargetL, 0.25);
  for (int i = 0; i < 3; ++i) c.Run();
  EXPECT_DOUBLE_EQ(c.Out()[0], 0.25);
}

// Turns made while no block runs are all set, in order, however many: those
// the posts cannot hold are set under the lock at once.
TEST(CardBlocksTest, ControlTurnsBeyondThePostsAreAllSetInOrder) {
  TTestCard card;
  RunBlock(card);
  card.CtrlCalls.clear();
  constexpr int kTurns = 300;
  for (int k = 0; k < kTurns; ++k) card.ControlValueChanged(TTestCard::kCutoff, 0, k / (kTurns - 1.0));
  // 300 turns are more than the posts hold, so some are set before a block runs, and the next
  // block must not set them twice. The record holds parameter numbers only; it is the final value
  // of 1.0 that shows the last turn came last.
  EXPECT_FALSE(card.CtrlCalls.empty());
  RunBlock(card);
  EXPECT_EQ(card.CtrlCalls, std::vector<int32_t>(kTurns, TTestCard::kCutoff));
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TTestCard::kCutoff), 1.0f);
}

// A turn made just before another program is chosen stays with the program
// it was made on.
TEST(CardBlocksTest, AControlTurnStaysWithItsProgram) {
  TTestCard card;
  RunBlock(card);
  const float other = card.GetProgramParamNormalized(1, TTestCard::kCutoff);
  ASSERT_NE(other, 0.9f);
  card.ControlValueChanged(TTestCard::kCutoff, 0, 0.9);
  {
    TAudioLockGuard lock;
    // The turn is still posted at this point. It has to end up in program 0, although the block
    // that applies it runs with program 1 chosen.
    card.SetProgram(1);
  }
  RunBlock(card);
  EXPECT_FLOAT_EQ(card.GetProgramParamNormalized(0, TTestCard::kCutoff), 0.9f);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TTestCard::kCutoff), other);
}

// While blocks run, a window holds no audio lock for what an editor sends:
// a Solo click reaches the rack at the card's next block, and turns beyond
// the posts (a long drag) wait for a block to empty them; all land in order.
TEST(CardBlocksTest, WhileBlocksRunEditorsNeverHoldTheAudioLock) {
  struct TRack : TCardRackLink {
    void Solo(int16_t id) override { Soloed.push_back(id); }
    std::vector<int16_t> Soloed;
  } rack;
  constexpr int kTurns = 1000;
  rack.Soloed.reserve(1);  // the blocks record without allocating
  TTestCard card(kCategoryInstrument, 12);
  card.CtrlCalls.reserve(kTurns);
  card.RackLink = &rack;
  RunBlock(card);
  // The count is kept per thread, so holds taken by the thread that runs the blocks further down
  // do not appear in it. The reset comes after the block run here, which leaves only the click to
  // be counted.
  ResetThisThreadAudioLockHolds();
  card.ControlValueChanged(3, 0, 1.0);
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 0u);
  EXPECT_TRUE(rack.Soloed.empty());
  RunBlock(card);
  EXPECT_EQ(rack.Soloed, std::vector<int16_t>{12});

  card.CtrlCalls.clear();
  std::atomic<bool> done{false};
  std::thread blocks([&] {
    while (!done) {
      RunBlock(card);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });
  ResetThisThreadAudioLockHolds();
  for (int k = 0; k < kTurns; ++k) card.ControlValueChanged(TTestCard::kCutoff, 0, k / (kTurns - 1.0));
  // Read before this thread runs a block itself, so the figure covers the drag alone.
  const uint64_t holds = ThisThreadAudioLockHolds().Holds;
  done = true;
  blocks.join();
  // Picks up turns posted after the other thread ran its last block.
  RunBlock(card);
  EXPECT_EQ(holds, 0u);
  EXPECT_EQ(card.CtrlCalls, std::vector<int32_t>(kTurns, TTestCard::kCutoff));
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TTestCard::kCutoff), 1.0f);
}

// A value set from a window (a rack bar, a parameter row) waits for the
// card's next block while its blocks run, so the window never takes the audio
// lock from them; a card whose blocks do not run (no device plays) takes it at
// once, with what it derives.
TEST(CardBlocksTest, AWindowsValueWaitsForTheNextBlockOnlyWhileBlocksRun) {
  TTestCard card;
  ASSERT_FALSE(card.BlocksRunning());
  // No block has run yet, so the value is applied inside the call. Once a block has run, the same
  // call only stores and posts: 0.6 reads back at once, yet CtrlCalls stays empty until the next
  // block.
  card.SetParamFromWindow(TTestCard::kCutoff, 0.3);
  EXPECT_EQ(card.CtrlCalls, std::vector<int32_t>{TTestCard::kCutoff});
  RunBlock(card);
  ASSERT_TRUE(card.BlocksRunning());
  card.CtrlCalls.clear();
  card.SetParamFromWindow(TTestCard::kCutoff, 0.6);
  EXPECT_FLOAT_EQ(card.GetParamNormalized(TTestCard::kCutoff), 0.6f);
  EXPECT_TRUE(card.CtrlCalls.empty());
  RunBlock(card);
  EXPECT_EQ(card.CtrlCalls, std::vector<int32_t>{TTestCard::kCutoff});
}

}  // namespace
