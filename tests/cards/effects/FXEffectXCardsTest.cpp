// The wrapped-block cards (ReverbX, ChorusX, PhaserX) and their base: slices
// of one millisecond whatever the block, the channel mode, the silence rule.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "cards/effects/FFTCardRig.h"
#include "cards/effects/FXChorusX.h"
#include "cards/effects/FXPhaserX.h"
#include "cards/effects/FXReverbX.h"

namespace {

using FXChorusX::TFXChorusX;
using FXPhaserX::TFXPhaserX;
using FXReverbX::TFXReverbX;

double Tone(int64_t n) {
  return 0.3 * std::sin(2 * M_PI * 331.0 * n / 44100.0) + 0.2 * std::sin(2 * M_PI * 2911.0 * n / 44100.0 + 0.4);
}

// Runs blocks and returns both channels, interleaved.
std::vector<double> RunStereo(TDirectRig& rig, int64_t blocks) {
  std::vector<double> out;
  for (int64_t b = 0; b < blocks; ++b) {
    TAudioLockGuard lock;
    rig.A->Process();
    rig.B->Process();
    rig.Card->Process();
    const double* o = rig.Card->AudioOutputs[0]->OutputSum->OutputBlock();
    out.insert(out.end(), o, o + 2 * rig.Context.BlockSize);
  }
  return out;
}

struct TXCard {
  const char* Name;
  int32_t ChannelMode;  // -1: none
  std::function<std::unique_ptr<TSynthcardFX>()> Make;
  // Settings away from the defaults that make the two channels differ.
  std::vector<std::pair<int32_t, double>> Settings;
};

std::vector<TXCard> XCards() {
  return {
      {"ReverbX", -1, [] { return std::make_unique<TFXReverbX>(); },
       {{TFXReverbX::kMode, 2}, {TFXReverbX::kTime, 700}, {TFXReverbX::kPreDelay, 300}, {TFXReverbX::kFilter1On, 1},
        {TFXReverbX::kFilter1Type, 1}, {TFXReverbX::kFilter1Cutoff, 2500}, {TFXReverbX::kInvR, 1}}},
      {"PhaserX", TFXPhaserX::kChannelMode, [] { return std::make_unique<TFXPhaserX>(); },
       {{TFXPhaserX::kPhaseL, 700}, {TFXPhaserX::kPhaseR, 300}, {TFXPhaserX::kDepthL, 500}, {TFXPhaserX::kDepthR, 950},
        {TFXPhaserX::kFbL, 150}, {TFXPhaserX::kFbR, -100}, {TFXPhaserX::kFrqL, 10}, {TFXPhaserX::kFrqR, -40},
        {TFXPhaserX::kAmpR, 700}, {TFXPhaserX::kStagesL, 8}, {TFXPhaserX::kStagesR, 13}, {TFXPhaserX::kWaveR, 3}}},
      {"ChorusX", TFXChorusX::kChannelMode, [] { return std::make_unique<TFXChorusX>(); },
       {{TFXChorusX::kLenL, 12}, {TFXChorusX::kLenR, 40}, {TFXChorusX::kFbL, 80}, {TFXChorusX::kFbR, -60},
        {TFXChorusX::kLR, 30}, {TFXChorusX::kRL, 30}, {TFXChorusX::kFrq1L, 20}, {TFXChorusX::kFrq2R, 35},
        {TFXChorusX::kSizeL, 3}, {TFXChorusX::kSizeR, 9.5}}},
  };
}

// A 4-ms block runs four 1-ms slices through the block: the same samples
// as a 1-ms render (a block run once per card block would leave three
// quarters of every block stale).
TEST(EffectXCards, FourMillisecondBlocksMatchTheOneMillisecondRender) {
  for (const TXCard& x : XCards()) {
    for (int32_t rate : {44100, 48000}) {
      TDirectRig one(x.Make(), rate, 1), four(x.Make(), rate, 4);
      for (TDirectRig* r : {&one, &four}) {
        r->A->Fn = Tone;
        for (const auto& [i, v] : x.Settings) r->Set(i, v);
      }
      const std::vector<double> a = RunStereo(one, 400), b = RunStereo(four, 100);
      ASSERT_EQ(a.size(), b.size());
      double energy = 0;
      for (size_t t = 0; t < a.size(); ++t) {
        ASSERT_NEAR(a[t], b[t], 1e-9) << x.Name << " " << rate << " at " << t;
        energy += a[t] * a[t];
      }
      EXPECT_GT(energy, 1.0) << x.Name;
    }
  }
}

// Channel mode 1: the right side runs on the left settings, so a mono input
// comes out alike on both sides; mode 0 keeps the right side's own.
TEST(EffectXCards, ChannelModeOneAppliesTheLeftSettingsToTheRight) {
  for (const TXCard& x : XCards()) {
    if (x.ChannelMode < 0) continue;
    const int32_t mode = x.ChannelMode;
    double differ[2] = {};
    for (int32_t m : {0, 1}) {
      TDirectRig rig(x.Make(), 44100, 4);
      rig.A->Fn = Tone;
      for (const auto& [i, v] : x.Settings) rig.Set(i, v);
      rig.Set(mode, m);
      const std::vector<double> out = RunStereo(rig, 150);
      for (size_t t = 0; t < out.size(); t += 2) differ[m] = std::max(differ[m], std::abs(out[t] - out[t + 1]));
    }
    EXPECT_GT(differ[0], 0.01) << x.Name;
    EXPECT_LT(differ[1], 1e-12) << x.Name;
  }
}

// Output that stays below -90 dBFS is cleared; above it passes.
TEST(EffectXCards, OutputBelowTheAudibleLevelIsCleared) {
  for (const TXCard& x : XCards()) {
    for (double level : {0.00001, 0.0002, 0.3}) {
      TDirectRig rig(x.Make(), 44100, 1);
      rig.A->Fn = [level](int64_t n) { return level * std::sin(0.05 * n); };
      const std::vector<double> out = RunStereo(rig, 200);
      double peak = 0;
      for (double v : out) peak = std::max(peak, std::abs(v));
      if (level < TEffectXBase::kAudibleLevel)
        EXPECT_EQ(peak, 0.0) << x.Name;
      else
        EXPECT_GT(peak, level / 10) << x.Name;
    }
  }
}

// A new mode or size rebuilds the reverb's lines, which may allocate: asked
// on the audio thread (a controller), it waits for the rebuild off it.
TEST(EffectXCards, ReverbModeChangedOnTheAudioThreadIsBuiltOffIt) {
  TDirectRig rig(std::make_unique<TFXReverbX>(), 44100, 1);
  auto& card = dynamic_cast<TFXReverbX&>(*rig.Card);
  rig.A->Fn = Tone;
  std::vector<double> out = RunStereo(rig, 10);
  const uint64_t before = ThreadAllocationCount();
  {
    TAudioLockGuard lock;
    ZARVO_REALTIME_SCOPE();
    card.SetParamValue(TFXReverbX::kSize, 1270);
    card.SetParamValue(TFXReverbX::kMode, 1);
    card.SetParamValue(TFXReverbX::kFilter2Type, 3);
  }
  if (RealTimeChecksEnabled()) {
    EXPECT_EQ(ThreadAllocationCount(), before);
  }
  EXPECT_NE(card.Reverb->Mode, 1);
  DeliverPostsToGui();
  EXPECT_EQ(card.Reverb->Mode, 1);
  EXPECT_EQ(card.Reverb->SizeValue, 127.0);
  EXPECT_EQ(card.Reverb->Filter2->FilterTypeValue, 3.0);
  out = RunStereo(rig, 300);
  for (double v : out) ASSERT_TRUE(std::isfinite(v));
}

// The channel mode's value texts; "---" for a controller no parameter answers.
TEST(EffectXCards, ChannelModeTexts) {
  TDirectRig rig(std::make_unique<TFXChorusX>(), 44100, 1);
  const std::pair<double, const char*> cases[] = {{0, "LeftRight"}, {1, "Left"}, {2, ""}, {7, ""}};
  for (const auto& [v, want] : cases) {
    std::string text;
    rig.Card->GetParamDisplay(2, TFXChorusX::kChannelMode, v, text);
    EXPECT_EQ(text, want) << v;
  }
  std::string text;
  rig.Card->GetParamDisplay(0, 119, 5, text);
  EXPECT_EQ(text, "---");
}

}  // namespace
