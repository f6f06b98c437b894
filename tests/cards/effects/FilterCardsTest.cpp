// "MultiFilter", "MultiShaper", "AnalogFilter" and "BWFilter": the mix, the
// clamps of the shared filters, the analog model's level rule and guard, the
// Butterworth corner and its modulation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXButterworthFilter1.h"
#include "cards/effects/FXMultiFilter1.h"
#include "cards/effects/FXMultiShaper1.h"
#include "cards/effects/FXRKFilter1.h"

namespace {

double FilterCardsTone(int64_t n) { return 0.3 * std::sin(0.05 * n) + 0.2 * std::sin(0.9 * n + 1); }

using MF = FXMultiFilter1::TFXMultiFilter1;

// The output is wet × filter + dry × input: the default mix (65/35) is that
// combination of the bare filter (wet 100, dry 0) and the input; wet 0 with
// dry 100 passes the input unchanged.
TEST(MultiFilter, OutputMixesBareFilterAndInput) {
  for (int32_t type : {0, 7, 15}) {
    TDirectRig bare(std::make_unique<MF>(), 44100, 4), mixed(std::make_unique<MF>(), 44100, 4), dry(std::make_unique<MF>(), 44100, 4);
    for (TDirectRig* r : {&bare, &mixed, &dry}) {
      r->A->Fn = FilterCardsTone;
      r->Set(MF::kType, type);
      r->Set(MF::kCutoff, 900);
    }
    bare.Set(MF::kWet, 100);
    bare.Set(MF::kDry, 0);
    dry.Set(MF::kWet, 0);
    dry.Set(MF::kDry, 100);
    std::vector<double> b, m, d, in;
    bare.Run(10, b);
    mixed.Run(10, m, &in);
    dry.Run(10, d);
    double diff = 0;
    for (size_t i = 0; i < m.size(); ++i) {
      ASSERT_NEAR(m[i], 0.65 * b[i] + 0.35 * in[i], 1e-12) << type << " " << i;
      ASSERT_EQ(d[i], in[i]);
      diff = std::max(diff, std::fabs(b[i] - in[i]));
    }
    EXPECT_GT(diff, 0.05) << "type " << type << " did not filter";
  }
}

// Q and Bandwidth at 1000 act exactly like 999 (the filters hold them to 0.999).
TEST(MultiFilter, TopQAndBandwidthActLike999) {
  for (int32_t type : {7, 13, 15, 17}) {
    for (int32_t param : {MF::kQ, MF::kBandwidth}) {
      TDirectRig a(std::make_unique<MF>(), 48000, 4), b(std::make_unique<MF>(), 48000, 4);
      for (TDirectRig* r : {&a, &b}) {
        r->A->Fn = FilterCardsTone;
        r->Set(MF::kType, type);
      }
      a.Set(param, 1000);
      b.Set(param, 999);
      std::vector<double> x, y;
      a.Run(20, x);
      b.Run(20, y);
      EXPECT_TRUE(x == y) << type << " " << param;
      EXPECT_TRUE(AllFinite(x));
    }
  }
}

using MS = FXMultiShaper1::TFXMultiShaper1;

// The card sounds exactly when its output block holds a value other than 0
// (a shaper may turn silence into a constant).
TEST(MultiShaper, SoundingFollowsTheOutputBlock) {
  for (int32_t type : {0, 3, 20}) {
    TDirectRig rig(std::make_unique<MS>(), 44100, 1);
    rig.Set(MS::kType, type);
    for (bool quiet : {true, false, true}) {
      rig.A->Fn = quiet ? [](int64_t) { return 0.0; } : FilterCardsTone;
      std::vector<double> out;
      rig.Run(1, out);
      const double* block = rig.Card->AudioOutputs[0]->OutputSum->OutputBlock();
      bool any = false;
      for (int32_t i = 0; i < 2 * rig.Context.BlockSize; ++i) any = any || block[i] != 0.0;
      EXPECT_EQ(rig.Card->OutputSounding, any) << type << " " << quiet;
      if (!quiet || type == 0) {
        EXPECT_EQ(any, !quiet) << type;
      }
    }
  }
  // Type 0 passes the input: at the default mix the output is the input.
  TDirectRig rig(std::make_unique<MS>(), 44100, 1);
  rig.A->Fn = FilterCardsTone;
  std::vector<double> o, in;
  rig.Run(2, o, &in);
  for (size_t i = 0; i < o.size(); ++i) ASSERT_NEAR(o[i], in[i], 1e-15);
}

using RK = FXRKFilter1::TFXRKFilter1;

// The stage coefficient w = 0.125 · cutoff · 12 · 44100 / rate: 24 at 44.1 kHz
// for the default cutoff.
TEST(AnalogFilter, StageCoefficientFollowsTheRate) {
  for (int32_t rate : {44100, 48000, 96000}) {
    TDirectRig rig(std::make_unique<RK>(), rate, 1);
    rig.A->Fn = FilterCardsTone;
    std::vector<double> out;
    rig.Run(1, out);
    EXPECT_DOUBLE_EQ(dynamic_cast<RK&>(*rig.Card).W, 24.0 * 44100 / rate) << rate;
  }
}

// The level measure keeps 1/N of the last block's: a loud input ends, and a
// few blocks later the state is cleared once and the output is zeros.
TEST(AnalogFilter, SilenceClearsTheStateAndZeroesTheOutput) {
  TDirectRig rig(std::make_unique<RK>(), 44100, 1);
  auto& card = dynamic_cast<RK&>(*rig.Card);
  rig.A->Fn = FilterCardsTone;
  std::vector<double> out;
  rig.Run(50, out);
  ASSERT_NE(card.Ch[0].Y4, 0.0);
  rig.A->Fn = [](int64_t) { return 0.0; };
  out.clear();
  rig.Run(1, out);
  EXPECT_FALSE(card.Silent) << "the previous block's level still counts";
  rig.Run(4, out);
  EXPECT_TRUE(card.Silent);
  EXPECT_EQ(card.Ch[0].Y4, 0.0);
  EXPECT_EQ(card.Ch[1].Y1, 0.0);
  for (size_t i = out.size() - 44; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0);
}

// The input is clipped to ±Clip before the filter, and the dry path carries
// the clipped sample.
TEST(AnalogFilter, DryPathCarriesTheClippedInput) {
  TDirectRig rig(std::make_unique<RK>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return 0.5 * std::sin(0.02 * n); };
  rig.Set(RK::kWet, 0);
  rig.Set(RK::kDry, 100);
  rig.Set(RK::kClip, 100);
  std::vector<double> out, in;
  rig.Run(10, out, &in);
  const double clip = 100 * static_cast<double>(0.001f);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_DOUBLE_EQ(out[i], std::clamp(in[i], -clip, clip));
}

// The wildest corner of the model (most resonance, bounce and asymmetry,
// shortest step) on a loud input: finite and bounded.
TEST(AnalogFilter, ExtremeSettingsStayFiniteAndBounded) {
  TDirectRig rig(std::make_unique<RK>(), 44100, 4);
  rig.A->Fn = [](int64_t n) { return 2.0 * std::sin(0.004 * n) + std::sin(0.3 * n); };
  for (auto [index, value] : {std::pair{RK::kQ, 4096}, {RK::kBounceFreq, 1}, {RK::kBounceAmt, 127},
                              {RK::kAsymAmt, 127}, {RK::kAsymSep, 127}, {RK::kTone1, 600}, {RK::kTone2, 275},
                              {RK::kTone3, 2000}, {RK::kClip, 2000}, {RK::kWet, 200}})
    rig.Set(index, value);
  std::vector<double> out;
  rig.Run(500, out);
  for (double x : out) {
    ASSERT_TRUE(std::isfinite(x));
    ASSERT_LT(std::fabs(x), 2 * RK::kRunaway + 10);
  }
}

using BW = FXButterworthFilter1::TFXButterworthFilter1;

// Gain at the corner is 1 / d (d = 1.3 − Q · 0.001); a low-pass cutoff of
// 10 Hz is designed at 880 Hz at 44.1 kHz (20 ms of samples below half the rate).
TEST(BWFilter, CornerGainAndLowPassFloor) {
  struct TCase {
    int32_t Mode, Cutoff, Q;
    double Frequency;
  };
  const double thousandth = static_cast<double>(0.001f);
  for (const TCase c : {TCase{0, 1000, 100, 1000}, TCase{0, 10, 100, 880}, TCase{1, 2000, 100, 2000},
                        TCase{0, 3000, 900, 3000}}) {
    TDirectRig rig(std::make_unique<BW>(), 44100, 4);
    rig.Set(BW::kWet, 100);
    rig.Set(BW::kDry, 0);
    rig.Set(BW::kType, c.Mode);
    rig.Set(BW::kCutoff, c.Cutoff);
    rig.Set(BW::kQ, c.Q);
    const double w = 2 * M_PI * c.Frequency / 44100;
    rig.A->Fn = [w](int64_t n) { return 0.2 * std::sin(w * static_cast<double>(n)); };
    std::vector<double> out;
    rig.Run(250, out);
    double s = 0, co = 0;
    const size_t from = out.size() / 2;
    for (size_t i = from; i < out.size(); ++i) {
      s += out[i] * std::sin(w * static_cast<double>(i));
      co += out[i] * std::cos(w * static_cast<double>(i));
    }
    const double amp = 2 * std::hypot(s, co) / static_cast<double>(out.size() - from);
    EXPECT_NEAR(amp / 0.2, 1.0 / (1.3 - c.Q * thousandth), 0.01) << c.Mode << " " << c.Cutoff;
  }
}

// Q 1300 would make the damping slightly negative (a pole radius above 1);
// it is held at 0, and the output stays finite and bounded.
TEST(BWFilter, TopQIsNeverUnstable) {
  for (int32_t mode : {0, 1}) {
    TDirectRig rig(std::make_unique<BW>(), 44100, 4);
    rig.Set(BW::kQ, 1300);
    rig.Set(BW::kType, mode);
    rig.Set(BW::kCutoff, mode ? 10 : 5000);
    rig.A->Fn = [](int64_t n) { return n < 100 ? 0.5 : 0.0; };
    std::vector<double> out;
    rig.Run(50, out);
    auto& card = dynamic_cast<BW&>(*rig.Card);
    EXPECT_GE(card.Damping, 0.0);
    EXPECT_LE(card.A2, 1.0) << mode;
    for (double x : out) ASSERT_TRUE(std::isfinite(x) && std::fabs(x) < 1e3);
  }
}

// The modulation's sine never jumps: successive offsets differ by at most
// A · Δφ, through many wraps of the phase.
TEST(BWFilter, ModulationPhaseWrapsWithoutAJump) {
  TDirectRig rig(std::make_unique<BW>(), 48000, 1);
  rig.Set(BW::kModAmt, 1000);
  rig.Set(BW::kModSpd, 212);
  auto& card = dynamic_cast<BW&>(*rig.Card);
  rig.A->Fn = FilterCardsTone;
  std::vector<double> out, offsets;
  for (int b = 0; b < 3000; ++b) {
    rig.Run(1, out);
    offsets.push_back(card.Offset);
  }
  ASSERT_GT(card.PhaseStep * 3000, 4 * 2 * M_PI) << "too few wraps";
  double step = 0;
  for (size_t i = 1; i < offsets.size(); ++i) step = std::max(step, std::fabs(offsets[i] - offsets[i - 1]));
  EXPECT_LE(step, card.ModAmount * card.PhaseStep * 1.001);
  EXPECT_TRUE(AllFinite(out));
}

}  // namespace

namespace {

std::unique_ptr<TSynthcardFX> MakeCard(const char* unit) {
  return std::unique_ptr<TSynthcardFX>(static_cast<TSynthcardFX*>(EffectInfo(unit).Factory().release()));
}

// A tone with a silent stretch in the middle: 4-ms blocks give what 1-ms
// blocks give (the level and silence rules run per millisecond).
TEST(FilterCards, FourMsBlocksSoundLikeOneMsBlocks) {
  auto signal = [](int64_t n) { return n >= 2000 && n < 6100 ? 0.0 : FilterCardsTone(n) * (1 + 0.5 * std::sin(0.001 * n)); };
  for (const char* unit : {"FXMultiFilter1", "FXMultiShaper1", "FXDistortion1", "FXDistortionFilterClip",
                           "FXRKFilter1", "FXEqualizer1", "FX5BandGraphicEQ1", "FXButterworthFilter1", "FXVuskFilter1",
                           "FXVuskFilter2", "FXXScreamer1", "FXCompressor1"}) {
    TDirectRig one(MakeCard(unit), 48000, 1), four(MakeCard(unit), 48000, 4);
    one.A->Fn = four.A->Fn = signal;
    if (std::string(unit) == "FXButterworthFilter1")
      for (TDirectRig* r : {&one, &four}) r->Set(FXButterworthFilter1::TFXButterworthFilter1::kModAmt, 500);
    std::vector<double> a, b;
    one.Run(400, a);
    four.Run(100, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) ASSERT_NEAR(a[i], b[i], 1e-9) << unit << " " << i;
  }
}

}  // namespace
