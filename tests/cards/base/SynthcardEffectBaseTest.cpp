// The effect card frame: host messages and the time-out, the delay base's
// lines across rate changes, requests from the audio thread, failed builds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/RealTime.h"
#include "cards/support/EffectCardHarness.h"
#include "cards/base/SynthCardDelayBase1.h"
#include "plugin/TailFloor.h"

namespace {

struct THostCase {
  int32_t Setting;
  int32_t Message;
  int32_t WantLimit;
  int32_t WantSetting;
};

class EffectHostMessages : public ::testing::TestWithParam<THostCase> {};

TEST_P(EffectHostMessages, SettingBecomesTheActiveLimit) {
  const THostCase& c = GetParam();
  TFxRig rig(EffectInfo("FXDelay2"), 44100, 1);
  TSynthcardFX& fx = *rig.Fx;
  EXPECT_EQ(fx.ActiveTimeout(), kDelayTimeout);
  fx.SetTimeoutSetting(c.Setting);
  EXPECT_EQ(fx.HostMessage(c.Message, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(fx.ActiveTimeout(), c.WantLimit);
  EXPECT_EQ(fx.TimeoutSetting(), c.WantSetting);
}

INSTANTIATE_TEST_SUITE_P(Frame, EffectHostMessages,
                         ::testing::Values(THostCase{-5, kHostSettingsChanged, 1, 1},
                                           THostCase{300, kHostSettingsChanged, 300, 300},
                                           THostCase{-5, kHostConfigRead, -5, -5},
                                           THostCase{700, kHostConfigRead, 700, 700}));

TEST(EffectFrame, DefaultTimeoutsFollowTheBase) {
  TFxRig delay(EffectInfo("FXEchoDelay1"), 44100, 1);
  EXPECT_EQ(delay.Fx->FindSetting("Timeout")->Value, kDelayTimeout);
  EXPECT_EQ(delay.Fx->FindSetting("Timeout")->Kind, 2);
  EXPECT_EQ(delay.Fx->MixValues[2], 64 / 127.0);  // the card's feedback lives in the third mix value
}

TEST(EffectFrame, ReverbBaseTimesOutLaterAndFreesItsLines) {
  InitFxTestServices();
  TDSPRateContext r44{};
  UpdateRateContext(r44, 44100, 44);
  auto reverb = std::make_unique<TSynthcardReverb>();
  EXPECT_EQ(reverb->ActiveTimeout(), kReverbTimeout);
  EXPECT_EQ(reverb->TimeoutSetting(), kReverbTimeout);
  EXPECT_EQ(reverb->GetCategory(), kCategoryEffect);
  EXPECT_EQ(reverb->MixValues, (std::array<double, 3>{0.5, 0.5, 0.0}));
  reverb->SetRateContext(&r44);
  reverb->ResizeDelayBuffers();
  EXPECT_EQ(reverb->LineLength, 512u * 44);
  reverb->FreeDelayBuffers();
  EXPECT_EQ(reverb->LineLength, 0u);
  EXPECT_EQ(reverb->DelayL(), nullptr);
}

// A new card idles until a source delivers; after the input stops it runs
// until the silence counter reaches the limit, then reports nothing.
TEST(EffectFrame, IdlesUntilFedAndStopsAtTheLimit) {
  TFxRig rig(EffectInfo("FXDelay2"), 44100, 1);
  TSynthcardFX& fx = *rig.Fx;
  rig.Src->Mode = TFxTestSource::TMode::Off;
  std::vector<double> out;
  rig.RunMs(20, nullptr, &out);
  EXPECT_FALSE(fx.Sounding);
  EXPECT_EQ(Energy(out, 0, out.size()), 0.0);
  fx.SetTimeoutSetting(-3);
  fx.HostMessage(kHostSettingsChanged, nullptr, 0, 0, 0);
  fx.SetTimeoutSetting(40);
  fx.HostMessage(kHostConfigRead, nullptr, 0, 0, 0);
  rig.Set(11, 0);  // no echo: the output falls silent with the input
  rig.Src->Mode = TFxTestSource::TMode::Noise;
  rig.RunMs(5);
  EXPECT_TRUE(fx.Sounding);
  rig.Src->Mode = TFxTestSource::TMode::Off;
  int reported = 0;
  for (int b = 0; b < 100; ++b) {
    rig.Run(1);
    reported += fx.Sounding ? 1 : 0;
  }
  EXPECT_EQ(reported, 39);
  fx.HostMessage(kHostIdle, nullptr, 0, 0, 0);
  EXPECT_EQ(fx.SilentBlocks, 40);
}

// A reverb tail is never cut while it sounds: the time-out counts only blocks
// whose output stayed below -90 dBFS (a limit of 3 s cut these tails at once).
TEST(EffectFrame, TimeOutWaitsForTheTailToFallBelowTheFloor) {
  for (const char* unit : {"FXReverb2", "FXReverb3", "FXReverb4", "FXReverbX"}) {
    TFxRig rig(EffectInfo(unit), 44100, 1);
    TSynthcardFX& fx = *rig.Fx;
    fx.SetTimeoutSetting(3000);
    fx.HostMessage(kHostConfigRead, nullptr, 0, 0, 0);
    rig.RunMs(200);
    rig.Src->Mode = TFxTestSource::TMode::Off;
    double before = 0, loudest = 0;  // the last block's peak; the tail's
    for (int64_t b = 0; b < 6000; ++b) {
      std::vector<double> out;
      rig.Run(1, nullptr, &out);
      double peak = 0;
      for (double v : out) peak = std::max(peak, std::fabs(v));
      if (peak == 0 && before >= kTailFloor) {
        ADD_FAILURE() << unit << " cut at " << 20 * std::log10(before) << " dBFS, " << b << " ms after the input";
        break;
      }
      before = peak;
      loudest = std::max(loudest, peak);
    }
    EXPECT_GT(loudest, 0.001) << unit << " left no tail";
  }
}

// A card on the delay base that only keeps its line.
class TSpanCard : public TSynthCardDelay {
 public:
  TSpanCard() { SetParameterCount(kBaseParamCount); }
  using TSynthCardDelay::Lines;
  using TSynthCardDelay::RequestLength;
};

TEST(DelayBase, RateChangeResizesTheLinesKeepingWhatFits) {
  InitFxTestServices();
  TDSPRateContext r44{}, r96{};
  UpdateRateContext(r44, 44100, 44);
  UpdateRateContext(r96, 96000, 96);
  TSpanCard card;
  card.SetRateContext(&r44);
  card.ResizeDelayBuffers();
  ASSERT_EQ(card.LineLength, 512u * 44);
  EXPECT_TRUE(card.Resized);
  for (uint32_t i = 0; i < card.LineLength; ++i) card.DelayL()[i] = card.DelayR()[i] = i + 1.0;
  card.SetRateContext(&r96);
  EXPECT_EQ(card.LineLength, 512u * 44) << "a new length waits for the block start";
  card.ResizeDelayBuffers();
  ASSERT_EQ(card.LineLength, 512u * 96);
  EXPECT_EQ(card.Mask, 512u * 96 - 1);
  EXPECT_EQ(card.Half, 512u * 48);
  EXPECT_EQ(card.DelayL()[22527], 22528.0);
  EXPECT_EQ(card.DelayR()[0], 1.0);
  EXPECT_EQ(card.DelayL()[22528], 0.0);
  // Back down: the first values stay, the write position comes inside.
  card.WritePos = 40000;
  card.SetRateContext(&r44);
  card.ResizeDelayBuffers();
  EXPECT_EQ(card.LineLength, 22528u);
  EXPECT_EQ(card.WritePos, 0);
  EXPECT_EQ(card.DelayL()[100], 101.0);
}

TEST(DelayBase, ShortRequestsGetOneMillisecond) {
  InitFxTestServices();
  TDSPRateContext r48{};
  UpdateRateContext(r48, 48000, 48);
  TSpanCard card;
  card.SetRateContext(&r48);
  card.RequestLength(3);
  card.ResizeDelayBuffers();
  EXPECT_EQ(card.LineLength, 48u);
  card.RequestLength(-20);
  card.ResizeDelayBuffers();
  EXPECT_EQ(card.LineLength, 48u);
}

TEST(DelayBase, LongerLineAskedOnTheAudioThreadArrivesByPost) {
  InitFxTestServices();
  TDSPRateContext r48{};
  UpdateRateContext(r48, 48000, 48);
  TSpanCard card;
  card.SetRateContext(&r48);
  card.ResizeDelayBuffers();
  ASSERT_EQ(card.LineLength, 512u * 48);
  uint64_t allocations = 0;
  {
    TRealTimeScope audio("test audio block");
    const uint64_t before = ThreadAllocationCount();
    card.RequestLength(4 * 512 * 48);
    card.ResizeDelayBuffers();
    allocations = ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(card.LineLength, 512u * 48) << "the old line plays on until the new one is built";
  EXPECT_GE(DeliverPostsToGui(), 1);
  {
    TRealTimeScope audio("test audio block");
    card.ResizeDelayBuffers();
  }
  EXPECT_EQ(card.LineLength, 4u * 512 * 48);
}

TEST(DelayBase, FailedBuildKeepsTheOldLines) {
  InitFxTestServices();
  TDSPRateContext r48{};
  UpdateRateContext(r48, 48000, 48);
  TSpanCard card;
  card.SetRateContext(&r48);
  card.ResizeDelayBuffers();
  card.DelayL()[5] = 0.25;
  card.Lines.MaxSamples = 100000;
  card.RequestLength(200000);
  card.ResizeDelayBuffers();
  EXPECT_EQ(card.Lines.Failures(), 1);
  EXPECT_EQ(card.LineLength, 512u * 48);
  EXPECT_EQ(card.DelayL()[5], 0.25);
  // A length that fits is taken as usual.
  card.RequestLength(90000);
  card.ResizeDelayBuffers();
  EXPECT_EQ(card.LineLength, 90000u);
  EXPECT_EQ(card.DelayL()[5], 0.25);
}

// A shorter length leaves samples past its end; block starts zero them a
// stretch at a time, and a longer length later reads zero past the shortest
// end it had, however much of that was zeroed by then.
TEST(DelayBase, LongerLengthReadsZeroPastTheShortestEndBefore) {
  InitFxTestServices();
  TDSPRateContext r48{};
  UpdateRateContext(r48, 48000, 48);
  struct TStep {
    uint32_t Length, BlocksAfter;
  };
  const std::vector<std::vector<TStep>> cases = {
      {{1000, 0}, {24576, 0}},        {{1000, 1}, {24576, 0}},   {{1000, 3}, {20000, 0}},
      {{1000, 50}, {24576, 0}},       {{10000, 2}, {12000, 0}},  {{5000, 1}, {2000, 0}, {24576, 0}},
      {{2000, 2}, {9000, 1}, {4000, 0}, {24576, 0}},
  };
  for (const auto& steps : cases) {
    TSpanCard card;
    card.SetRateContext(&r48);
    card.ResizeDelayBuffers();
    ASSERT_EQ(card.LineLength, 24576u);
    for (uint32_t i = 0; i < 24576; ++i) card.DelayL()[i] = card.DelayR()[i] = i + 1.0;
    uint32_t shortest = 24576;
    for (const TStep& s : steps) {
      card.RequestLength(s.Length);
      card.ResizeDelayBuffers();
      ASSERT_EQ(card.LineLength, s.Length);
      shortest = std::min(shortest, s.Length);
      for (uint32_t b = 0; b < s.BlocksAfter; ++b) card.ResizeDelayBuffers();
    }
    for (uint32_t i = 0; i < card.LineLength; ++i) {
      const double want = i < shortest ? i + 1.0 : 0.0;
      ASSERT_EQ(card.DelayL()[i], want) << "case of " << steps.size() << " lengths, first " << steps[0].Length << ", at " << i;
      ASSERT_EQ(card.DelayR()[i], want) << i;
    }
  }
}

}  // namespace
