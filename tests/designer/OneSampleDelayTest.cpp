/*
 * Checks the delay that makes feedback loops possible in a block-based design. TLoopDesign builds
 * a loop that counts up by one per sample, so a wrong order or a lost sample shows as a wrong
 * number. Further tests cover the guarded mode, a delay wired to itself, a delay outside a loop
 * and the stored form in several design versions. RunnerKind tells which routine a compile chose,
 * and the tests pin that choice as well as the sound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>
#include <vector>

#include "designer/CardSums.h"
#include "designer/DesignMaster.h"
#include "designer/OneSampleDelay.h"
#include "designer/VersionText.h"
#include "song/xsStreamUtils.h"
#include "support/RecordingHost.h"
#include "support/TestModules.h"

using namespace designer_test;

namespace {

// Host and Context come before Master because the master reaches both through pointers and must be
// destroyed first.
struct TLoopDesign {
  TRecordingHost Host;
  TDSPRateContext Context;
  std::unique_ptr<TSPMaster> Master;
  TOutputChannelSum* Out = nullptr;
  TSPOneSampleDelay* Delay = nullptr;

  // delay -> add (+1) -> (loopSize - 2) x1 stages -> delay; the output reads the add.
  TLoopDesign(int loopSize, int32_t block, int16_t mode, bool fuse) {
    // The loop size includes the delay and the add, so 2 is the smallest: then no multiply stage
    // is made and the add feeds the delay directly.
    RegisterTestModules();
    UpdateRateContext(Context, 44100, block);
    Host.Context = &Context;
    Master = std::make_unique<TSPMaster>(&Host);
    Master->FuseCallLists = fuse;
    TSPList& l = *Master->List();
    Out = Add<TOutputChannelSum>(l, 1);
    Delay = Add<TSPOneSampleDelay>(l, 170);
    Delay->Mode = mode;
    auto* one = Add<TTestLevel>(l, kLevelCode);
    one->Value = 1.0;
    auto* add = Add(l, kAddCode);
    // The delay starts at 0 and the add puts 1 on top, so sample 0 is 1, sample 1 is 2 and so on.
    add->ConnectInput(0, 0, Delay);
    add->ConnectInput(1, 0, one);
    TSPBase* last = add;
    for (int i = 0; i < loopSize - 2; ++i) {
      auto* mul = Add(l, kMultiplyCode);
      mul->ConnectInput(0, 0, last);
      mul->ConnectInput(1, 0, one);
      last = mul;
    }
    Delay->ConnectInput(0, 0, last);
    Out->ConnectInput(0, 0, add);
    Master->Recompile();
  }
  std::vector<double> Run(int blocks) {
    std::vector<double> x;
    for (int b = 0; b < blocks; ++b) {
      Master->ProcessBlock(Context.BlockSize);
      for (int32_t k = 0; k < Context.BlockSize; ++k) x.push_back(Out->OutputBlock()[2 * k]);
    }
    return x;
  }
};

using TLoopCase = std::tuple<int, int32_t, bool>;
class AccumulatorLoops : public ::testing::TestWithParam<TLoopCase> {};

TEST_P(AccumulatorLoops, CountExactlyAtAnyBlockLength) {
  const auto [size, block, fuse] = GetParam();
  TLoopDesign d(size, block, 0, fuse);
  // Two entries even for a loop of ten: the loop runs as a single call, because its members need
  // each other's results sample by sample.
  ASSERT_EQ(d.Out->CallList.size(), 2u);  // the delay's runner, then the output
  const auto x = d.Run(3);
  // Exact comparison is possible since doubles hold these small whole numbers without rounding.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], static_cast<double>(i + 1)) << "sample " << i;
  if (!fuse) {
    const int kind = d.Delay->DelayKernel(0)->RunnerKind();
    // Four by five; pairs of samples for 2..5 entries or in groups; single samples in groups; generic.
    int expected = 1;
    // The order of the tests matters, as size 5 with block 44 would also pass the next one. With
    // block 45 the same size fits no case and stays generic, while size 6 at 45 takes single
    // samples in groups.
    if (block % 4 == 0 && size == 5) expected = 2;
    else if (block % 2 == 0 && size <= 5) expected = 3;
    else if (block % 2 == 0 && (size % 5 == 0 || size % 4 == 0 || size % 3 == 0 || size % 2 == 0)) expected = 4;
    else if (size % 4 == 0 || size % 3 == 0 || size % 2 == 0) expected = 5;
    EXPECT_EQ(kind, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(OneSampleDelay, AccumulatorLoops,
                         ::testing::Combine(::testing::Values(2, 3, 4, 5, 6, 7, 8, 10), ::testing::Values(44, 45, 48),
                                            ::testing::Bool()));

TEST(OneSampleDelay, GuardedModeStaysWithinTheGuardAndNeverReachesZero) {
  TLoopDesign d(4, 44, 2, true);
  const auto x = d.Run(3);
  // Mode 2 may add a tiny offset, so a tolerance replaces the exact comparison.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(x[i], static_cast<double>(i + 1), 1e-12);
  // A silent loop: delay -> x0.5 -> delay.
  TRecordingHost host;
  RegisterTestModules();
  TSPMaster master(&host);
  TSPList& l = *master.List();
  auto* out = Add<TOutputChannelSum>(l, 1);
  auto* delay = Add<TSPOneSampleDelay>(l, 170);
  auto* half = Add<TTestLevel>(l, kLevelCode);
  half->Value = 0.5;
  auto* mul = Add(l, kMultiplyCode);
  mul->ConnectInput(0, 0, delay);
  mul->ConnectInput(1, 0, half);
  delay->ConnectInput(0, 0, mul);
  out->ConnectInput(0, 0, delay);
  master.Recompile();
  for (int b = 0; b < 5; ++b) {
    master.ProcessBlock(44);
    for (int k = 0; k < 44; ++k) {
      const double v = out->OutputBlock()[2 * k];
      // The loop halves its signal with every sample, and the guard must keep it away from zero
      // while staying far below audibility.
      ASSERT_NE(v, 0.0);
      ASSERT_LT(std::fabs(v), 1e-15);
    }
  }
}

TEST(OneSampleDelay, ALoopOfOneHoldsItsInitialValue) {
  RegisterTestModules();
  TRecordingHost host;
  TSPMaster master(&host);
  TSPList& l = *master.List();
  auto* out = Add<TOutputChannelSum>(l, 1);
  auto* delay = Add<TSPOneSampleDelay>(l, 170);
  delay->Mode = 0;
  delay->SetInitialValueText("0.75");
  // The delay is its own source, so nothing ever changes the start value. 0.75 is exact in binary,
  // which allows the strict comparison.
  delay->ConnectInput(0, 0, delay);
  out->ConnectInput(0, 0, delay);
  master.Recompile();
  EXPECT_EQ(delay->DelayKernel(0)->RunnerKind(), 1);
  for (int b = 0; b < 3; ++b) {
    master.ProcessBlock(44);
    for (int k = 0; k < 44; ++k) ASSERT_EQ(out->OutputBlock()[2 * k], 0.75);
  }
}

TEST(OneSampleDelay, WithoutALoopItIsABlockDelayOfOneSample) {
  RegisterTestModules();
  TRecordingHost host;
  TSPMaster master(&host);
  TSPList& l = *master.List();
  auto* out = Add<TOutputChannelSum>(l, 1);
  auto* delay = Add<TSPOneSampleDelay>(l, 170);
  auto* sine = Add(l, kSineCode);
  delay->ConnectInput(0, 0, sine);
  out->ConnectInput(0, 0, delay);
  out->ConnectInput(1, 0, sine);
  master.Recompile();
  // Kind 0 means that no loop was found and no loop runner is in use.
  EXPECT_EQ(delay->DelayKernel(0)->RunnerKind(), 0);
  std::vector<double> l1, r1;
  for (int b = 0; b < 3; ++b) {
    master.ProcessBlock(44);
    for (int k = 0; k < 44; ++k) {
      l1.push_back(out->OutputBlock()[2 * k]);
      r1.push_back(out->OutputBlock()[2 * k + 1]);
    }
  }
  EXPECT_EQ(l1[0], 0.0);
  // The direct sine is on the right channel, the delayed one on the left. Indexes 44 and 88 check
  // that the last sample of one block is carried into the next.
  for (size_t i = 1; i < l1.size(); ++i) ASSERT_EQ(l1[i], r1[i - 1]);
}

struct TOwnDataCase {
  const char* Version;
  std::vector<uint8_t> Bytes;
  float Value;
  std::string Text;
  bool Reset;
  int16_t Mode;
};

TEST(OneSampleDelay, OwnDataFollowsTheDesignVersion) {
  // Runs a writer on an empty stream and returns its bytes, so each row can spell out its layout
  // in place.
  auto bytesOf = [](auto&& write) {
    TMemoryStream s;
    write(s);
    return s.Bytes();
  };
  // Version 1.62 stores nothing and gets the defaults. 1.70 stores the start value as a four-byte
  // number, from which the text is made; 1.72 and later store the text. A text that is no number,
  // like abc, is kept and counts as 0.
  const std::vector<TOwnDataCase> cases = {
      {"1.62", {}, 0.0f, "0", false, 2},
      {"1.70", bytesOf([](TStream& s) {
         const float f = 2.5f;
         s.WriteBuffer(&f, 4);
         WriteByte(s, 1);
         WriteInt16(s, 0);
       }),
       2.5f, "2.5", true, 0},
      {"1.72", bytesOf([](TStream& s) {
         WriteByteStrToStream(s, "-1.25");
         WriteByte(s, 0);
         WriteInt16(s, 3);
       }),
       -1.25f, "-1.25", false, 3},
      {"3.03", bytesOf([](TStream& s) {
         WriteByteStrToStream(s, "abc");
         WriteByte(s, 0);
         WriteInt16(s, 1);
       }),
       0.0f, "abc", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Version);
    TSPOneSampleDelay d;
    TMemoryStream s(c.Bytes);
    d.LoadFromStream(s, c.Version);
    // Reading too few or too many bytes would shift the data of the next processor in a design.
    EXPECT_EQ(s.Remaining(), 0);
    EXPECT_EQ(d.InitialValue, c.Value);
    EXPECT_EQ(d.InitialValueText, c.Text);
    EXPECT_EQ(d.ResetOnNoteOn, c.Reset);
    EXPECT_EQ(d.Mode, c.Mode);
    // Saving writes the text form.
    TMemoryStream out;
    // Even data read in an old layout is written in the current one, so it is read back with the
    // writer's version.
    d.SaveToStream(out);
    TSPOneSampleDelay back;
    out.SetPosition(0);
    back.LoadFromStream(out, kDesignWriterVersion);
    EXPECT_EQ(back.InitialValueText, c.Text);
    EXPECT_EQ(back.Mode, c.Mode);
  }
}

}  // namespace
