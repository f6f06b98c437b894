/*
 * Runs two reverb cards through the same checks: decay time, dry/wet mix, clearing of the tail and
 * allocations while rendering. Every case builds its own rig, sets parameters by index and then
 * renders; successive runs on one rig continue from the same reverb state, which the tail test
 * relies on. The output is interleaved stereo, and the decay measurement reads just the left
 * samples.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/RealTime.h"
#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXSTKNrev.h"
#include "cards/effects/FXSTKPRCRev.h"

namespace {

constexpr int32_t kMix = 10, kRTime = 11;
const char* const kUnits[] = {"FXSTKPRCRev", "FXSTKNrev"};

// Looks at a different channel's reverb for each card. The second cast is not checked for null, so
// pass only these two card types.
double EffectMix(TSynthcardFX* fx) {
  if (auto* p = dynamic_cast<FXSTKPRCRev::TFXSTKPRCRev*>(fx)) return p->Reverb[0].EffectMix;
  return dynamic_cast<FXSTKNrev::TFXSTKNrev*>(fx)->Reverb[1].EffectMix;
}

// RT60 from the backward-integrated energy of the left channel (-5 to -35 dB, times 2).
double MeasuredT60(const std::vector<double>& v, int32_t rate) {
  // The extra last element stays 0, so the backward sum can read tail[i + 1] at the final frame.
  std::vector<double> tail(v.size() / 2 + 1, 0.0);
  for (size_t i = v.size() / 2; i-- > 0;) tail[i] = tail[i + 1] + v[2 * i] * v[2 * i];
  size_t t5 = 0, t25 = 0;
  for (size_t i = 0; i < tail.size(); ++i) {
    // The tiny offset keeps the logarithm finite where the remaining energy is 0, giving -3000 dB
    // there.
    const double db = 10.0 * std::log10(tail[i] / tail[0] + 1e-300);
    // Index 0 can stand for "not found yet" because the curve starts at 0 dB there.
    if (!t5 && db <= -5.0) t5 = i;
    if (!t25 && db <= -35.0) t25 = i;
  }
  // The 30 dB span is doubled to 60 dB: points 0.5 s apart mean 1 s.
  return 2.0 * static_cast<double>(t25 - t5) / rate;
}

}  // namespace

TEST(FXSTKReverbCards, ReverbTimeMatchesRTime) {
  // PRCRev's allpasses (gain 0.7 per 25 ms) decay slower than its combs below
  // about 0.6 s, so its shortest case here is 1 s.
  const struct {
    const char* Unit;
    int32_t RTime;
  } cases[] = {{"FXSTKPRCRev", 1000}, {"FXSTKPRCRev", 3000}, {"FXSTKNrev", 500}, {"FXSTKNrev", 3000}};
  for (const auto& [unit, rtime] : cases) {
    {
      TFxRig rig(EffectInfo(unit), 48000, 4);
      rig.Set(kMix, 127);
      rig.Set(kRTime, rtime);
      rig.Src->Mode = TFxTestSource::TMode::Impulse;
      rig.Src->BurstFrames = 1;
      std::vector<double> out;
      // At 60 dB per RTime, 2.5 times RTime covers about 150 dB, so cutting off the end hardly
      // bends the curve at -35 dB.
      rig.RunMs(rtime * 2.5, nullptr, &out);
      EXPECT_NEAR(MeasuredT60(out, 48000), rtime * 0.001, rtime * 0.001 * 0.15) << unit << " " << rtime;
    }
  }
}

TEST(FXSTKReverbCards, MixZeroPassesInputAndMixSurvivesRebuilds) {
  for (const char* unit : kUnits) {
    TFxRig rig(EffectInfo(unit), 44100, 4);
    rig.Set(0, 127);  // Volume 127: output gain 1
    rig.Set(kMix, 0);
    std::vector<double> in, out;
    rig.RunMs(200, &in, &out);
    EXPECT_EQ(in, out) << unit;
    rig.Set(kMix, 30);
    rig.Set(kRTime, 900);
    rig.RunMs(8);
    // Mix was set before RTime, so the value must outlast that change, and the rate change below
    // as well.
    EXPECT_DOUBLE_EQ(EffectMix(rig.Fx), 30.0 / 127.0) << unit;
    rig.SetRate(48000);
    rig.RunMs(8);
    EXPECT_DOUBLE_EQ(EffectMix(rig.Fx), 30.0 / 127.0) << unit;
  }
}

TEST(FXSTKReverbCards, RTimeChangeCutsTheTail) {
  for (const char* unit : kUnits) {
    TFxRig rig(EffectInfo(unit), 48000, 4);
    rig.Set(kMix, 127);
    rig.Set(kRTime, 5000);
    rig.RunMs(500);
    rig.Src->Mode = TFxTestSource::TMode::Silence;
    std::vector<double> out;
    rig.RunMs(100, nullptr, &out);
    // Without a tail still sounding here, the zero energy checked below would prove nothing.
    ASSERT_GT(Energy(out, 0, out.size()), 0.0) << unit;
    rig.Set(kRTime, 5);
    out.clear();
    rig.RunMs(100, nullptr, &out);
    // Exactly 0 is required: a faster decay alone could still leave tiny values.
    EXPECT_EQ(Energy(out, 0, out.size()), 0.0) << unit;
  }
}

TEST(FXSTKReverbCards, RTimeChangesAllocateNothingWhileRendering) {
  for (const char* unit : kUnits) {
    TFxRig rig(EffectInfo(unit), 48000, 1);
    // Allocations made by the first blocks happen before the count is taken.
    rig.RunMs(20);
    const uint64_t before = ThreadAllocationCount();
    for (int step = 0; step < 100; ++step) {
      // Steps of 997 modulo 5120 give 100 different times from 5 to 5124 ms (5, 1002, 1999 and so
      // on), so every Set is a real change.
      rig.Set(kRTime, 5 + (step * 997) % 5120);
      rig.RunMs(10);
    }
    EXPECT_EQ(ThreadAllocationCount(), before) << unit;
  }
}
