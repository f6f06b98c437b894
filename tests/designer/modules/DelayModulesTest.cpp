/*
 * Checks the delay, comb, allpass and reverb modules through a rig that builds a module from a
 * list of input values and returns the samples it plays. Some tests compare the output itself,
 * others look into the kernel for its line length, delay, class or block routine. Settings changed
 * after the rig is built take effect through a recompile or a refresh, so that step has to come
 * before the kernel is fetched and inspected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <typeinfo>
#include <vector>

#include "designer/modules/DelayModules.h"
#include "designer/modules/EnvelopeAndEffectRig.h"
#include "dsp/effects/DelayLines.h"
#include "dsp/effects/ReverbKernels.h"
#include "song/xsStreamUtils.h"

using namespace designer_test;

namespace {

// Marks a place in a value list that has no number: the first input, and inputs that a test
// connects to an oscillator afterwards. NaN never equals itself, so it can't be found with ==.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// Builds the seven bytes of a delay's own data: a 32-bit maximum, then unit, interpolation and
// loop. The order must match what LoadFromStream reads.
std::vector<uint8_t> DelayData(int32_t maxMs, uint8_t unit, uint8_t interpolate, uint8_t loop) {
  TMemoryStream s;
  WriteInt32(s, maxMs);
  WriteByte(s, unit);
  WriteByte(s, interpolate);
  WriteByte(s, loop);
  return s.Bytes();
}

void Load(TSPBase& m, const std::vector<uint8_t>& bytes, const char* version = "2.10") {
  TMemoryStream s;
  s.Bytes() = bytes;
  // Reading has to start at the first byte, whatever position the stream had.
  s.SetPosition(0);
  m.LoadFromStream(s, version);
}

std::vector<uint8_t> Save(const TSPBase& m) {
  TMemoryStream s;
  m.SaveToStream(s);
  return s.Bytes();
}

}  // namespace

TEST(DelayModules, CombEchoesEveryDelayEachTimesFeedback) {
  for (int32_t rate : {44100, 48000}) {
    SCOPED_TRACE(rate);
    TModuleRig rig(TSPCombFilter::kModule.Code, {kNone, 10.0, 0.5}, rate, 44, true);
    // The integer division drops the fraction of a millisecond: 44100 gives 44 samples per ms and
    // d = 440, 48000 gives d = 480.
    const size_t d = static_cast<size_t>(10 * (rate / 1000));
    // The extra sample brings index 5 * d, the fifth echo, into the run. At 44100 the echoes fall
    // at 440, 880, 1320, 1760 and 2200 with heights 1, 0.5, 0.25, 0.125 and 0.0625.
    const std::vector<double> y = rig.Run(5 * d + 1);
    double echo = 1.0;
    for (size_t i = 0; i < y.size(); ++i) {
      if (i > 0 && i % d == 0) {
        ASSERT_DOUBLE_EQ(y[i], echo) << i;
        echo *= 0.5;
      } else {
        // Sample 0 lands here too, so the comb must not pass its input straight through.
        ASSERT_EQ(y[i], 0.0) << i;
      }
    }
  }
}

TEST(DelayModules, LengthsAreCutToTheLineOfMaxDelay) {
  struct TCase {
    int32_t MaxMs;
    uint8_t Unit;
    double Requested;
    int32_t Line;
    int32_t Delay;
  };
  const TCase cases[] = {
      {2048, 0, 3000.0, 90112, 90110},      // cut to the line minus 2
      {2048, 1, 0.5, 90112, 22000},         // seconds: 0.5 x 44 x 1000
      {2048, 0, 0.0, 90112, 0},             // the smallest delay, not an error
      {0, 0, 10.0, 44, 42},                 // a zero maximum is held at 1 ms
      {-7, 0, 10.0, 44, 42},                // so is a negative one
      {2147483647, 0, 100.0, kMaxDelayMsCap * 44, 4400},  // a huge one at the cap
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.MaxMs);
    TModuleRig rig(TSPCombFilter::kModule.Code, {kNone, c.Requested, 1.5}, 44100, 44, true);
    // Read as a paste does: own data, then a compile, no property refresh.
    Load(*rig.Module, DelayData(c.MaxMs, c.Unit, 0, 0));
    rig.Master->Recompile();
    auto* m = static_cast<TSPDelay*>(rig.Module);
    TDSPDelay* k = m->DelayKernel(0);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->LineLength, c.Line);
    EXPECT_EQ(k->IntegerDelay, c.Delay);
    // The requested feedback of 1.5 must be held just below 1, or the echoes would grow without
    // end.
    EXPECT_DOUBLE_EQ(k->Feedback, 0.999);
    for (double v : rig.Run(200)) ASSERT_TRUE(std::isfinite(v));
    const std::vector<uint8_t> once = Save(*m);
    Load(*m, once);
    // Compares with the module's own first save, not with the bytes from DelayData, so a maximum
    // that was cut on loading doesn't fail the check.
    EXPECT_EQ(Save(*m), once);
  }
}

TEST(DelayModules, MembersPickTheirKernels) {
  struct TCase {
    int32_t Code;
    uint8_t Interpolate, Loop;
    // A type_info can't be copied, so the case keeps a reference; the object behind typeid lives
    // until the program ends.
    const std::type_info& Kernel;
  };
  // Some codes ignore the flags: 172 gives the fractional loop kernel and 72 the fractional comb
  // with both at 0. Code 95 reaches four different classes through them.
  const TCase cases[] = {
      {95, 0, 0, typeid(TDSPIntegerDelay)},          {95, 1, 0, typeid(TDSPFractionalDelay)},
      {95, 0, 1, typeid(TDSPLoopDelay)},             {95, 1, 1, typeid(TDSPFractionalLoopDelay)},
      {172, 0, 0, typeid(TDSPFractionalLoopDelay)},  {171, 0, 0, typeid(TDSPLoopDelay)},
      {10, 0, 0, typeid(TDSPCombFilter)},            {10, 1, 0, typeid(TDSPCombFilterFrac)},
      {72, 0, 0, typeid(TDSPCombFilterFrac)},        {159, 1, 0, typeid(TDSPCombFilter2Frac)},
      {11, 1, 0, typeid(TDSPAllPassFilterFrac)},     {160, 0, 0, typeid(TDSPAllPassFilter2Frac)},
      {101, 0, 0, typeid(TDSPWaveguideDelay)},       {104, 0, 0, typeid(TDSPWaveGuideDelayFM2)},
  };
  for (const TCase& c : cases) {
    // Packs the case into one number: code 95 with both flags set reads 9511.
    SCOPED_TRACE(c.Code * 100 + c.Interpolate * 10 + c.Loop);
    TModuleRig rig(c.Code, {}, 44100, 44, true);
    auto* m = static_cast<TSPDelay*>(rig.Module);
    m->SetInterpolate(c.Interpolate);
    m->SetLoop(c.Loop);
    m->ForwardRefresh();  // the dialog's property change: kernels at once
    ASSERT_NE(m->Kernel(0), nullptr);
    // Matches the exact class, so a kernel derived from the expected one fails.
    EXPECT_EQ(typeid(*m->Kernel(0)), c.Kernel);
  }
}

TEST(DelayModules, LiveInputsPickThePortRoutines) {
  using R = TDSPBlockRoutine;
  // An oscillator on "T" and a knob on "F" of a comb: only the delay is read per sample.
  TModuleRig comb(TSPCombFilter::kModule.Code, {kNone, kNone, 0.5}, 44100, 44, true);
  comb.Module->ConnectInput(1, 0, Add(*comb.Master->List(), kSineCode));
  // The oscillator was connected after the rig was built, so the routine has to be chosen again
  // before it is checked.
  comb.Master->Recompile();
  EXPECT_TRUE(comb.Module->Kernel(0)->BlockRoutine == static_cast<R>(&TDSPDelay::BlockDelay));
  // Damping on a Comb2 with the delay live: delay, feedback and damping.
  TModuleRig comb2(TSPCombFilter2::kModule.Code, {kNone, kNone, 0.5, 0.5}, 44100, 44, true);
  comb2.Module->ConnectInput(1, 0, Add(*comb2.Master->List(), kSineCode));
  comb2.Master->Recompile();
  EXPECT_TRUE(comb2.Module->Kernel(0)->BlockRoutine == static_cast<R>(&TDSPDelay::BlockDelayFeedbackDamping));
  // A live offset on a waveguide reads all five.
  TModuleRig guide(TSPWaveGuideDelayFM1::kModule.Code, {kNone, 5.0, 0.5, 48.0}, 44100, 44, true);
  // Input 4 is the offset; the value list above stops at input 3.
  guide.Module->ConnectInput(4, 0, Add(*guide.Master->List(), kSineCode));
  guide.Master->Recompile();
  EXPECT_TRUE(guide.Module->Kernel(0)->BlockRoutine == static_cast<R>(&TDSPDelay::BlockAllControls));
  for (double v : guide.Run(441)) ASSERT_TRUE(std::isfinite(v));
  // Knobs only: the plain routines.
  TModuleRig plain(TSPAllPassFilter::kModule.Code, {kNone, 5.0, 0.5}, 44100, 44, true);
  EXPECT_TRUE(plain.Module->Kernel(0)->BlockRoutine == &TDSPControl::ProcessBlockFrom);
}

TEST(SchroederReverb, DefaultsGiveTheTextbookLengthsAndTheTailEndsInZeros) {
  // After the first input come six pairs of time in ms and feedback, four for the combs and two
  // for the allpasses. At 44 samples per ms, 12 ms gives 528 and 111 ms gives 4884.
  const std::vector<double> defaults = {kNone, 12, 0.25, 111, 0.15, 88, 0.2, 55, 0.3, 89, 0.12, 56, 0.26};
  TModuleRig rig(TSPSchroederReverb::kModule.Code, defaults, 44100, 44, true);
  auto* m = static_cast<TSPSchroederReverb*>(rig.Module);
  TDSPSchroederReverb* k = m->ReverbKernel(0);
  ASSERT_NE(k, nullptr);
  const int32_t want[6] = {528, 4884, 3872, 2420, 3916, 2464};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(k->Comb(s).IntegerDelay, want[s]) << s;
  for (int s = 0; s < 2; ++s) EXPECT_EQ(k->Allpass(s).IntegerDelay, want[4 + s]) << s;
  const std::vector<double> y = rig.Run(44100 * 3);
  double peak = 0.0;
  for (double v : y) {
    ASSERT_TRUE(std::isfinite(v));
    peak = std::max(peak, std::fabs(v));
  }
  // Without this, a reverb that never sounded would pass the silence check below.
  EXPECT_GT(peak, 0.0);
  // The last second is exactly silent: the tail was cut, not left to creep.
  for (size_t i = y.size() - 44100; i < y.size(); ++i) ASSERT_EQ(y[i], 0.0) << i;
}

TEST(SchroederReverb, OneCombEntersTheAllpassesAtFifteenPercent) {
  // Comb 1 at 1 ms, the others at the end of a 10 ms line; allpasses as short as possible, no feedback.
  TModuleRig rig(TSPSchroederReverb::kModule.Code, {kNone, 1, 0, 1000, 0, 1000, 0, 1000, 0, 0, 0, 0, 0}, 44100, 44,
                 true);
  auto* m = static_cast<TSPSchroederReverb*>(rig.Module);
  m->SetMaxDelayMs(10);
  rig.Master->Recompile();
  TDSPSchroederReverb* k = m->ReverbKernel(0);
  ASSERT_NE(k, nullptr);
  std::vector<double> seen;
  // Sixty samples reach the first comb's echo at 44 but end long before the others near 440, so
  // just one comb contributes.
  const std::vector<double> y = rig.Run(60);
  EXPECT_DOUBLE_EQ(k->Allpass(0).IntegerDelay, 0);
  double sum = 0.0;
  for (double v : y) sum += std::fabs(v);
  // With no feedback there is a single echo, so the absolute sum equals the gain into the
  // allpasses.
  EXPECT_NEAR(sum, 0.15, 1e-12);
}

TEST(SchroederReverb, HostileOwnDataStaysInsideTheCap) {
  for (int32_t maxMs : {0, -1, 2147483647}) {
    SCOPED_TRACE(maxMs);
    TModuleRig rig(TSPSchroederReverb::kModule.Code, {}, 44100, 44, true);
    TMemoryStream s;
    WriteInt32(s, maxMs);
    // The reverb's own data is five bytes, the maximum and this unit, so DelayData doesn't fit
    // here. A unit of 9 is expected to read back as 0.
    WriteByte(s, 9);
    s.SetPosition(0);
    rig.Module->LoadFromStream(s, "2.10");
    rig.Master->Recompile();
    auto* m = static_cast<TSPSchroederReverb*>(rig.Module);
    TDSPSchroederReverb* k = m->ReverbKernel(0);
    ASSERT_NE(k, nullptr);
    for (int c = 0; c < 4; ++c) {
      // 44 samples are 1 ms at this rate, the shortest line allowed even for a zero or negative
      // maximum.
      EXPECT_GE(k->Comb(c).LineLength, 44);
      EXPECT_LE(k->Comb(c).LineLength, kMaxDelayMsCap * 44);
    }
    EXPECT_EQ(m->TimeUnit, 0);
    for (double v : rig.Run(100)) ASSERT_TRUE(std::isfinite(v));
    const std::vector<uint8_t> once = Save(*m);
    Load(*m, once);
    EXPECT_EQ(Save(*m), once);
  }
}
