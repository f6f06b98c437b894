// "Distortion", "Distortion2" and "CDistortion": the clipping window, the
// fader-law levels, the filters around the clip, the function shaping and the
// noise gate.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXCompressor1.h"
#include "cards/effects/FXDistortion1.h"
#include "cards/effects/FXDistortionFilterClip.h"

namespace {

// The card's first output for a constant input x.
double Constant(TDirectRig& rig, double x) {
  rig.A->Fn = [x](int64_t) { return x; };
  std::vector<double> out;
  rig.Run(1, out);
  return out.back();
}

// Defaults: g = 2.56, window -0.16..0.32, resets -0.32 and 0.64, wet = dry = 0.65.
TEST(Distortion, ClipWindowAtDefaultsAndEdgeSettings) {
  using D = FXDistortion1::TFXDistortion1;
  const double c = static_cast<double>(0.01f);
  struct TCase {
    int32_t Gain, MinThreshold;
    double In, Clipped;  // the wet path's value
  };
  const TCase cases[] = {
      {128, -16, 0.1, 0.1 * 128 * c * 2},  // inside: passes, gained
      {128, -16, 0.2, 64 * c},             // above T+: R+
      {128, -16, -0.1, -32 * c},           // below T-: R-
      {0, -16, 0.7, 0.0},                  // gain 0: every value 0, inside the window
      {0, 10, 0.7, -32 * c},               // gain 0 with T- above 0: R- everywhere
      {128, 40, 0.14, -32 * c},            // between T+ and a higher T-: the lower test wins
  };
  for (const TCase& k : cases) {
    TDirectRig rig(std::make_unique<D>(), 44100, 1);
    rig.Set(D::kGain, k.Gain);
    rig.Set(D::kMinThreshold, k.MinThreshold);
    EXPECT_DOUBLE_EQ(Constant(rig, k.In), 0.65 * k.In + 0.65 * k.Clipped) << k.Gain << " " << k.In;
  }
}

using D2 = FXDistortionFilterClip::TFXDistortionFilterClip;

// Defaults: unity gain and levels (the fader law gives 1 within 1e-6),
// window ±1 with resets ±1: inside the output is twice the input, beyond it
// the input plus ±1.
TEST(Distortion2, DefaultsDoubleInsideAndClipToUnityBeyond) {
  for (const double x : {0.5, -0.25, 1.5, -3.0}) {
    TDirectRig rig(std::make_unique<D2>(), 44100, 1);
    const double s = x > 1 ? 1.0 : (x < -1 ? -1.0 : x);
    EXPECT_NEAR(Constant(rig, x), x + s, 2e-6 * std::fabs(x + s)) << x;
  }
}

// A level whose fader value is below 0.000999 becomes exactly 0: +Lim at 0.5
// puts the upper window edge at 0.
TEST(Distortion2, TinyFaderValueGivesExactlyZero) {
  TDirectRig rig(std::make_unique<D2>(), 44100, 1);
  rig.Set(D2::kMaxThreshold, 0.5);
  EXPECT_EQ(dynamic_cast<D2&>(*rig.Card).Clip.ThresholdMax, 0.0);
  EXPECT_NEAR(Constant(rig, 0.01), 0.01 + 1.0, 2e-6);
}

// With both filters on the wet path changes, the dry path carries the
// unfiltered input; a switched-off filter is not run.
TEST(Distortion2, DryPathTakesTheUnfilteredInput) {
  TDirectRig rig(std::make_unique<D2>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return 0.4 * std::sin(1.3 * n); };
  rig.Set(D2::kPre, 1);
  rig.Set(D2::kPreType, 7);
  rig.Set(D2::kPreCutoff, 200);
  rig.Set(D2::kPost, 1);
  rig.Set(D2::kWet, 0);  // fader 0: wet level exactly 0
  std::vector<double> out, in;
  rig.Run(20, out, &in);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], in[i], 1e-6);
  rig.Set(D2::kWet, 1000);
  rig.Set(D2::kDry, 0);
  out.clear();
  in.clear();
  rig.Run(20, out, &in);
  double diff = 0;
  for (size_t i = 0; i < out.size(); ++i) diff = std::max(diff, std::fabs(out[i] - in[i]));
  EXPECT_GT(diff, 0.1) << "the filters did not act on the wet path";
  // Off: the pre filter's state is left as it was.
  rig.Set(D2::kPre, 0);
  const double before = dynamic_cast<D2&>(*rig.Card).Pre.L.Output;
  rig.Run(5, out);
  EXPECT_EQ(dynamic_cast<D2&>(*rig.Card).Pre.L.Output, before);
}

using CD = FXCompressor1::TFXCompressor1;

// The shaping reads samples in 16-bit range and gives them back within +-1.
constexpr double kRange = 32768.0;

// The shaped value of x, without the gate: f(X) · Factor · (|X| / Factor)^e · G
// for X = x in 16-bit range, held to full scale.
double Shaped(int32_t function, int32_t level, double factor, double gain, double x) {
  const double X = x * kRange;
  const double f = function == 0 ? std::sin(X) : function == 1 ? std::sinh(X) : function == 2 ? std::tan(X)
                 : function == 3 ? std::atan(X) : function == 4 ? -X : X;
  const double e = 1 - level * static_cast<double>(0.001f);
  const double p = e == 0 ? 1.0 : (X == 0 ? 0.0 : std::pow(std::fabs(X) / factor, e));
  return std::clamp(f * factor * p * gain, -kRange, kRange) / kRange;
}

// The shaping without the gate's influence (signals beyond the thresholds).
TEST(CDistortion, ShapingEdgeCases) {
  struct TCase {
    int32_t Function, Level, Factor, Invert;
    double X, Want;
  };
  const TCase cases[] = {
      {5, 1000, 128, 0, 0.001, 0.001 * 128},            // None at Level 1: an amplifier of Factor
      {5, 1000, 128, 1, 0.001, -0.001 * 128},           // Invert flips the sign
      {5, 1000, 128, 0, 0.01, 1.0},                     // held to full scale
      {4, 1000, 128, 0, 0.5, -1.0},                     //
      {1, 64, 128, 0, 0.5, 1.0},                        // sinh far past overflow: full scale
      {0, 0, 1, 0, 0.5, Shaped(0, 0, 1, 1, 0.5)},       // Level 0: f(X)·|X|, whatever Factor
      {0, 0, 8192, 0, 0.5, Shaped(0, 0, 8192, 1, 0.5)}, //
      {3, 0, 77, 1, -0.8e-4, -Shaped(3, 0, 77, 1, -0.8e-4)},
      {4, 64, 128, 0, 0.001, Shaped(4, 64, 128, 1, 0.001)},
      {1, 500, 16, 0, 0.9 / kRange, Shaped(1, 500, 16, 1, 0.9 / kRange)},
  };
  for (const TCase& c : cases) {
    TDirectRig rig(std::make_unique<CD>(), 44100, 1);
    rig.Set(CD::kFunction, c.Function);
    rig.Set(CD::kLevel, c.Level);
    rig.Set(CD::kFactor, c.Factor);
    rig.Set(CD::kInvert, c.Invert);
    ASSERT_NE(c.Want, 0.0);
    EXPECT_NEAR(Constant(rig, c.X), c.Want, 1e-6 * std::fabs(c.Want)) << c.Function << " " << c.Level << " " << c.X;
  }
}

// Inputs and ratios far outside audio range (tiny, huge, sinh beyond float
// overflow) still give the double-maths value, finite, to float rounding.
TEST(CDistortion, ShapingFarOutsideAudioRange) {
  struct TCase {
    int32_t Function, Level, Factor;
    double X;
  };
  const TCase cases[] = {
      {1, 64, 128, 200.0 / kRange},   // sinh(200) overflows float
      {1, 500, 16, -95.0 / kRange},   //
      {0, 1000, 128, 1e-300},         // sample below float range, negative exponent
      {0, 64, 128, 1e-40},            // ratio below float range
      {3, 64, 2, -1e45},              // sample and ratio above float range
      {2, 300, 4, 0.7 / kRange},      // inside: the float path
      {0, 64, 128, 1e3 / kRange},     // sin of a large argument
  };
  for (const TCase& c : cases) {
    TDirectRig rig(std::make_unique<CD>(), 44100, 1);
    rig.Set(CD::kFunction, c.Function);
    rig.Set(CD::kLevel, c.Level);
    rig.Set(CD::kFactor, c.Factor);
    CD& card = dynamic_cast<CD&>(*rig.Card);
    const double want = Shaped(c.Function, c.Level, c.Factor, card.Gain, c.X);
    ASSERT_TRUE(std::isfinite(want));
    const double got = card.Step(c.X);  // a fresh gate is open: gain 1
    EXPECT_NEAR(got, want, 1e-5 * std::fabs(want)) << c.Function << " " << c.X;
  }
}

// At its defaults the card distorts a sine of ordinary level and keeps about
// its level: the gate stays open and the output neither vanishes nor clips.
TEST(CDistortion, DefaultsKeepAnOrdinarySignalNearItsLevel) {
  for (const double amplitude : {0.1, 0.3, 0.7}) {
    TDirectRig rig(std::make_unique<CD>(), 44100, 4);
    rig.A->Fn = [amplitude](int64_t n) { return amplitude * std::sin(2 * M_PI * 440.0 * n / 44100.0); };
    std::vector<double> out, in;
    rig.Run(500, out, &in);  // 2 s: well past the gate's hold and release
    double po = 0, pi = 0, peak = 0;
    for (size_t t = out.size() / 2; t < out.size(); ++t) {
      ASSERT_TRUE(std::isfinite(out[t]));
      po += out[t] * out[t];
      pi += in[t] * in[t];
      peak = std::max(peak, std::fabs(out[t]));
    }
    const double db = 10 * std::log10(po / pi);
    EXPECT_GT(db, -6.0) << amplitude;
    EXPECT_LT(db, 6.0) << amplitude;
    EXPECT_LE(peak, 1.0) << amplitude;
  }
}

// Level 1000 makes the exponent slightly negative: exact zeros in the input
// must give 0, not 0 to a negative power and then NaN.
TEST(CDistortion, TopLevelWithZeroSamplesStaysFinite) {
  for (int32_t function : {0, 4, 5}) {
    TDirectRig rig(std::make_unique<CD>(), 44100, 4);
    rig.Set(CD::kLevel, 1000);
    rig.Set(CD::kFunction, function);
    rig.A->Fn = [](int64_t n) { return n % 3 == 0 ? 0.0 : 0.3; };
    std::vector<double> out;
    rig.Run(10, out);
    for (size_t i = 0; i < out.size(); ++i) {
      ASSERT_TRUE(std::isfinite(out[i])) << function << " " << i;
      if (i % 3 == 0) {
        ASSERT_EQ(out[i], 0.0);
      }
    }
  }
}

// The open gate counts Hold samples inside the on threshold, then fades out
// over Release samples and closes; more than 20 samples beyond the off
// threshold open it again, fading in by 1/Attack per sample. Thresholds are
// in 16-bit sample units.
TEST(CDistortion, GateClosesAfterHoldPlusReleaseAndReopens) {
  struct TCase {
    int32_t Hold, Release;
  };
  for (const TCase k : {TCase{512, 2000}, TCase{1, 1}, TCase{100, 7}, TCase{3, 40}}) {
    TDirectRig rig(std::make_unique<CD>(), 44100, 1);
    rig.Set(CD::kFunction, 5);
    rig.Set(CD::kLevel, 1000);
    rig.Set(CD::kHold, k.Hold);
    rig.Set(CD::kRelease, k.Release);
    rig.Set(CD::kAttack, 8);
    CD& card = dynamic_cast<CD&>(*rig.Card);
    const int32_t total = k.Hold + k.Release;
    std::vector<double> y;
    for (int32_t i = 0; i < total + 50; ++i) y.push_back(card.Step(0.001 / kRange));  // 0.128: inside ±0.32
    int32_t last = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(y.size()); ++i)
      if (y[static_cast<size_t>(i)] != 0.0) last = i;
    EXPECT_GE(last, total - 2) << k.Hold << " " << k.Release;
    EXPECT_LE(last, total - 1) << k.Hold << " " << k.Release;
    EXPECT_EQ(card.GateState, CD::kClosed);
    // Reopening: 21 samples beyond ±0.16 (1.28).
    for (int32_t i = 0; i < 20; ++i) ASSERT_EQ(card.Step(0.01 / kRange), 0.0) << i;
    EXPECT_NEAR(card.Step(0.01 / kRange), 1.28 / 8 / kRange, 1e-6 / kRange);
    EXPECT_EQ(card.GateState, CD::kFadingIn);
  }
}

// A block no source reported output in gives zeros and leaves the gate alone.
TEST(CDistortion, SourcelessBlockKeepsTheGate) {
  TFxRig rig(EffectInfo("FXCompressor1"), 44100, 4);
  rig.Set(0, 127);
  rig.Src->Level = 0.001;
  rig.RunMs(8);
  CD& card = dynamic_cast<CD&>(*rig.Card);
  const uint8_t state = card.GateState;
  const double gain = card.GateGain;
  const int32_t counter = card.GateCounter;
  rig.Src->Mode = TFxTestSource::TMode::Off;
  std::vector<double> out;
  rig.RunMs(40, nullptr, &out);
  for (double x : out) ASSERT_EQ(x, 0.0);
  EXPECT_EQ(card.GateState, state);
  EXPECT_EQ(card.GateGain, gain);
  EXPECT_EQ(card.GateCounter, counter);
}

// A request that maps to "Function" shows the function's name; others the
// frame's text; an unmapped one the value as "0.00".
TEST(CDistortion, FunctionValueTexts) {
  TDirectRig rig(std::make_unique<CD>(), 44100, 1);
  const struct {
    double Value;
    const char* Text;
  } names[] = {{0, "Sin"}, {1, "SinH"}, {2, "Tan"}, {3, "Arctan"}, {4, "Invert"}, {5, "None"}, {9, "None"}};
  std::string text;
  for (const auto& n : names) {
    ASSERT_TRUE(rig.Card->GetParamDisplay(2, CD::kFunction, n.Value, text));
    EXPECT_EQ(text, n.Text) << n.Value;
  }
  ASSERT_TRUE(rig.Card->GetParamDisplay(2, CD::kHold, 3, text));
  EXPECT_NE(text, "Tan");
  ASSERT_TRUE(rig.Card->GetParamDisplay(3, CD::kFunction, 1.5, text));
  EXPECT_EQ(text, "1.50");
}

}  // namespace
