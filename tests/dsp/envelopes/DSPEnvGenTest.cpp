#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/envelopes/DSPEnvGen.h"

namespace {

// A section envelope at 44.1 kHz with constant inputs, run one sample at a time.
struct TEnvGenRig {
  TDSPRateContext Context;
  TDSPEnvGen K;
  std::vector<std::vector<double>> Buffers;

  TEnvGenRig(int on, int release) {
    UpdateRateContext(Context, 44100, 44);
    K.ShareRateContext();
    K.SetUseBuffers(true);
    K.SetRateContext(&Context);
    K.SetOnSectionCount(on);
    K.SetReleaseSectionCount(release);
    K.RebuildSections();
  }
  double* Constant(double v) {
    Buffers.emplace_back(static_cast<size_t>(Context.PaddedBlock), v);
    return Buffers.back().data();
  }
  void Section(bool release, int n, double a, double b, double t) {
    K.SetSectionInput(release, n, 0, Constant(a));
    K.SetSectionInput(release, n, 1, Constant(b));
    K.SetSectionInput(release, n, 2, Constant(t));
  }
  std::vector<double> Samples(int count) {
    std::vector<double> y;
    for (int s = 0; s < count; ++s) {
      CurrentVoiceIndex = static_cast<uint16_t>(s % Context.BlockSize);
      K.ProcessVoiceSample();
      y.push_back(K.OutputBuffer[CurrentVoiceIndex]);
    }
    return y;
  }
};

}  // namespace

TEST(DSPEnvGen, AHeldGateRepeatsTheOnSectionsThroughTheAntiClickRamp) {
  TEnvGenRig r(2, 1);
  r.Section(false, 0, 0.0, 1.0, 50.0);
  r.Section(false, 1, 1.0, 0.5, 50.0);
  r.K.Inputs[0] = r.Constant(1.0);
  const std::vector<double> y = r.Samples(3 * 4600);
  // The first cycle starts where the ramp ends; find the next one by its shape.
  size_t period = 0;
  for (size_t p = 4400; p < 4600 && !period; ++p) {
    bool same = true;
    for (size_t t = 200; t < 4000 && same; t += 7) same = std::fabs(y[t] - y[t + p]) < 1e-9;
    if (same) period = p;
  }
  // 100 ms of sections, the 2 ms ramp and its extra sample, the sample that
  // finds no section; summed steps of 1/44 ms may add one more.
  EXPECT_GE(period, 4400u + 89u);
  EXPECT_LE(period, 4400u + 89u + 2u);
  // Half way into section 0 and at the end of section 1.
  EXPECT_NEAR(y[89 + 1100], 0.5, 1e-3);
  EXPECT_NEAR(y[89 + 4399], 0.5, 1e-3);
}

TEST(DSPEnvGen, ReleaseStartsFromTheReachedLevelUnlessItsStartIsGiven) {
  for (bool natural : {true, false}) {
    SCOPED_TRACE(natural);
    TEnvGenRig r(1, 1);
    r.Section(false, 0, 0.8, 0.8, 1000.0);  // a sustain
    r.Section(true, 0, 0.3, 0.0, 10.0);
    r.K.SetNaturalRelease(natural);
    r.K.Inputs[0] = r.Constant(1.0);
    r.Samples(500);
    r.K.Inputs[0] = r.Constant(-1.0);
    const std::vector<double> y = r.Samples(600);
    EXPECT_NEAR(y[0], natural ? 0.8 : 0.3, 1e-12);
    EXPECT_NEAR(y[220], natural ? 0.4 : 0.15, 1e-3);
    EXPECT_EQ(y[500], 0.0);  // idle after 10 ms
    EXPECT_TRUE(r.K.Idle);
  }
}

TEST(DSPEnvGen, ARiseAfterIdleStartsDirectlyAndSpeedHalvesTheSections) {
  for (double speed : {1.0, 2.0}) {
    SCOPED_TRACE(speed);
    TEnvGenRig r(1, 1);
    r.Section(false, 0, 0.2, 1.0, 10.0);
    r.Section(true, 0, 0.0, 0.0, 1.0);
    r.K.Inputs[1] = r.Constant(speed);
    r.K.Inputs[0] = r.Constant(-1.0);
    r.Samples(200);  // the new kernel's release, then idle
    ASSERT_TRUE(r.K.Idle);
    r.K.Inputs[0] = r.Constant(1.0);
    const std::vector<double> y = r.Samples(600);
    EXPECT_DOUBLE_EQ(y[0], 0.2);  // no ramp from idle
    const size_t half = static_cast<size_t>(220 / speed);
    EXPECT_NEAR(y[half], 0.6, 1e-3);
  }
}

TEST(DSPEnvGen, EdgeCases) {
  struct TCase {
    const char* What;
    double AntiClick;
    double T;
    double Want;  // output 100 samples after a rise over a sounding envelope
  };
  const TCase cases[] = {
      {"no anti-click: one zero sample, then the section", 0.0, 10.0, 0.5},
      {"a negative length counts by its size", 0.0, -10.0, 0.5},
      {"a zero-length section is skipped and the level held", 0.0, 0.0, 0.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TEnvGenRig r(1, 1);
    r.Section(false, 0, 0.5, 0.5, c.T);
    r.K.Inputs[2] = r.Constant(c.AntiClick);
    r.K.Inputs[0] = r.Constant(1.0);
    const std::vector<double> y = r.Samples(101);
    EXPECT_EQ(y[0], 0.0);
    EXPECT_NEAR(y[100], c.Want, 1e-12);
  }
}

TEST(DSPEnvGen, CountsAreHeldInsideTheirRange) {
  TDSPEnvGen k;
  for (auto [given, held] : {std::pair{0, 1}, {-3, 1}, {2147483647, kMaxEnvGenSections}, {7, 7}}) {
    k.SetOnSectionCount(given);
    k.SetReleaseSectionCount(given);
    k.RebuildSections();
    EXPECT_EQ(static_cast<int>(k.OnSections.size()), held);
    EXPECT_EQ(static_cast<int>(k.ReleaseSections.size()), held);
  }
  EXPECT_FALSE(k.SetSectionInput(false, 7, 0, nullptr));
  EXPECT_FALSE(k.SetSectionInput(true, -1, 0, nullptr));
}
