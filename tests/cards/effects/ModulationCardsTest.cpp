// PanMod and AmpMod: the LFO completes NoteToFreq(Freq) cycles per second,
// the pan law and its clamp, AmpMod at unity; and every LFO card of this
// family renders clean while a second thread switches its LFO wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "base/NumberHelpers.h"
#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXAmpMod1.h"
#include "cards/effects/FXChlanger1.h"
#include "cards/effects/FXChorus1.h"
#include "cards/effects/FXFlanger1.h"
#include "cards/effects/FXFlanger2.h"
#include "cards/effects/FXPan1.h"

namespace {

// The gain the card applied to one channel, sample by sample (noise in, so
// samples near 0 are skipped), and the rate of its swings from the rising
// crossings of its mean.
double GainRate(const std::vector<double>& in, const std::vector<double>& out, int ch, int32_t rate) {
  std::vector<std::pair<double, double>> g;  // (time s, gain)
  for (size_t i = static_cast<size_t>(ch); i < in.size(); i += 2)
    if (std::fabs(in[i]) > 0.05) g.emplace_back(static_cast<double>(i / 2) / rate, out[i] / in[i]);
  double mean = 0;
  for (auto& p : g) mean += p.second;
  mean /= static_cast<double>(g.size());
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t k = 1; k < g.size(); ++k) {
    if (g[k - 1].second < mean && g[k].second >= mean) {
      if (first < 0) first = g[k].first;
      last = g[k].first;
      ++crossings;
    }
  }
  return crossings > 1 ? (crossings - 1) / (last - first) : 0.0;
}

struct TRateCase {
  const char* Unit;
  int32_t FreqParam;
  double Freq;
  int32_t Rate;
};

class LfoRate : public ::testing::TestWithParam<TRateCase> {};

TEST_P(LfoRate, IsNoteToFreqOfFreqWithinTwoPercent) {
  const TRateCase& c = GetParam();
  TFxRig rig(EffectInfo(c.Unit), c.Rate, 1);
  rig.Set(0, 127);
  rig.Set(c.FreqParam, c.Freq);
  if (std::string(c.Unit) == "FXPan1") rig.Set(FXPan1::TFXPan1::kAmt, 40);
  std::vector<double> in, out;
  rig.RunMs(4000, &in, &out);
  const double want = NoteToFreq(c.Freq);
  EXPECT_NEAR(GainRate(in, out, 1, c.Rate), want, 0.02 * want) << c.Unit << " " << c.Freq;
}

INSTANTIATE_TEST_SUITE_P(Cards, LfoRate,
                         ::testing::Values(TRateCase{"FXPan1", FXPan1::TFXPan1::kFreq, -14, 44100},
                                           TRateCase{"FXPan1", FXPan1::TFXPan1::kFreq, 0, 48000},
                                           TRateCase{"FXPan1", FXPan1::TFXPan1::kFreq, 20, 96000},
                                           TRateCase{"FXAmpMod1", FXAmpMod1::TFXAmpMod1::kFreq, -14, 48000},
                                           TRateCase{"FXAmpMod1", FXAmpMod1::TFXAmpMod1::kFreq, 12, 44100},
                                           TRateCase{"FXAmpMod1", FXAmpMod1::TFXAmpMod1::kFreq, 24, 96000}));

// The centre passes both channels whole; towards a side the other channel
// falls linearly to nothing.
TEST(ModulationCards, PanWithoutModulationIsABalanceWholeAtTheCentre) {
  using C = FXPan1::TFXPan1;
  for (double pos : {0.0, 32.0, 64.0, 100.0, 127.0}) {
    TFxRig rig(EffectInfo("FXPan1"), 48000, 4);
    rig.Set(0, 127);
    rig.Set(C::kAmt, 0);
    rig.Set(C::kPos, pos);
    std::vector<double> in, out;
    rig.RunMs(40, &in, &out);
    const double p = pos * static_cast<double>(1.0f / 127);
    for (size_t i = 0; i < in.size(); i += 2) {
      ASSERT_NEAR(out[i], in[i] * std::min(1.0, 2 * (1 - p)), 1e-12) << pos;
      ASSERT_NEAR(out[i + 1], in[i + 1] * std::min(1.0, 2 * p), 1e-12) << pos;
    }
  }
}

TEST(ModulationCards, PanNearAnEndStaysClampedForPartOfEachCycle) {
  using C = FXPan1::TFXPan1;
  TFxRig rig(EffectInfo("FXPan1"), 48000, 4);
  rig.Set(0, 127);
  rig.Set(C::kAmt, 127);
  rig.Set(C::kPos, 120);
  std::vector<double> in, out;
  rig.RunMs(1000, &in, &out);
  int hardRight = 0;
  for (size_t i = 0; i < in.size(); i += 2) {
    ASSERT_LE(std::fabs(out[i + 1]), std::fabs(in[i + 1]) + 1e-12);
    if (out[i] == 0.0 && in[i] != 0.0) ++hardRight;
  }
  EXPECT_GT(hardRight, 48000 / 10);
}

TEST(ModulationCards, AmpModWithoutLfoPassesAtItsBaseGain) {
  using C = FXAmpMod1::TFXAmpMod1;
  for (double base : {100.0, 250.0}) {
    TFxRig rig(EffectInfo("FXAmpMod1"), 44100, 4);
    rig.Set(0, 127);
    rig.Set(C::kLfoAmp, 0);
    rig.Set(C::kBase, base);
    std::vector<double> in, out;
    rig.RunMs(40, &in, &out);
    for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i] * base * 0.01, 1e-12);
  }
}

// The LFO wave rebuilt from another thread while blocks render: the swap
// waits for the audio lock, so no block sees a half-built oscillator.
class WaveSwitch : public ::testing::TestWithParam<std::pair<const char*, int32_t>> {};

TEST_P(WaveSwitch, FromASecondThreadWhileRenderingRunsClean) {
  const auto [unit, waveParam] = GetParam();
  TFxRig rig(EffectInfo(unit), 48000, 1);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  std::vector<double> out;
  out.reserve(2 * 48 * 3000);
  std::thread render([&] {
    while (!stop.load()) {
      rig.Run(1, nullptr, out.size() + 96 <= out.capacity() ? &out : nullptr);
      ++blocks;
    }
  });
  for (int k = 0; k < 400 || blocks.load() < 500; ++k) {
    rig.Set(waveParam, (k * 37) % 128);
    std::this_thread::yield();
  }
  stop = true;
  render.join();
  EXPECT_TRUE(AllFinite(out));
  EXPECT_FALSE(out.empty());
}

INSTANTIATE_TEST_SUITE_P(Cards, WaveSwitch,
                         ::testing::Values(std::pair{"FXFlanger1", FXFlanger1::TFXFlanger1::kWave},
                                           std::pair{"FXFlanger2", FXFlanger2::TFXFlanger2::kWave},
                                           std::pair{"FXChlanger1", FXChlanger1::TFXChlanger1::kWave},
                                           std::pair{"FXChorus1", FXChorus1::TFXChorus1::kWave},
                                           std::pair{"FXPan1", FXPan1::TFXPan1::kWave},
                                           std::pair{"FXAmpMod1", FXAmpMod1::TFXAmpMod1::kWave}),
                         [](const auto& p) { return std::string(p.param.first); });

}  // namespace
