// The spectral effect base: frames, overlap-add, latency, mix and the
// per-millisecond tick, on small test cards driven directly.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/RealTime.h"
#include "cards/effects/FFTCardRig.h"

namespace {

class TCountingCard : public TFX_FFTEffectBase {
 public:
  TCountingCard() { EditorWidth = 522, EditorHeight = 229; }
  void DeclareParams() override {
    TFX_FFTEffectBase::DeclareParams();
    LoadDefaults();
  }
  void SpectrumHook() override { ++Hooks; }
  void FrameTick() override { ++Ticks; }
  int64_t Hooks = 0, Ticks = 0;
};

// The hook puts the carrier's spectra (port 1) in place of the modulator's.
class TCarrierCard : public TFX_FFTEffect2In {
 public:
  void DeclareParams() override {
    TFX_FFTEffect2In::DeclareParams();
    LoadDefaults();
  }
  void SpectrumHook() override {
    if (!TakeCarrier) return;
    for (int32_t k = 0; k < FrameSize; ++k) {
      ReL[k] = CSrcReL[k], ImL[k] = CSrcImL[k];
      ReR[k] = CSrcReR[k], ImR[k] = CSrcImR[k];
    }
  }
  bool TakeCarrier = false;
};

class FFTFrameSize : public ::testing::TestWithParam<int32_t> {};

// At defaults the output is the input exactly one frame late: silent for the
// first frame, the window's ramp for half a frame, then unity (the inverse of
// the one-sided spectrum keeps the level).
TEST_P(FFTFrameSize, DefaultsReturnTheInputOneFrameLate) {
  const int32_t bits = GetParam(), n = 1 << bits;
  TDirectRig rig(std::make_unique<TCountingCard>(), 44100, 4);
  rig.Set(TFX_FFTEffectBase::kFFTSize, bits);
  std::vector<double> out, in;
  rig.Run((3 * n) / rig.Context.BlockSize + 4, out, &in);
  ASSERT_GT(out.size(), static_cast<size_t>(3 * n));
  for (int32_t t = 0; t < n; ++t) ASSERT_EQ(out[t], 0.0) << t;
  double worst = 0;
  for (size_t t = n + n / 2; t < out.size(); ++t) worst = std::max(worst, std::abs(out[t] - in[t - n]));
  EXPECT_LT(worst, 1e-9);
  // Frames: the first after n inputs, then one per hop.
  auto& c = static_cast<TCountingCard&>(*rig.Card);
  EXPECT_EQ(c.Hooks, static_cast<int64_t>(out.size() - n) / (n / 2) + 1);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FFTFrameSize, ::testing::Values(3, 8, 13));

TEST(FFTEffectBase, DryPathCarriesTheUntouchedInputAndWetScales) {
  TDirectRig rig(std::make_unique<TCountingCard>(), 48000, 1);
  rig.Set(TFX_FFTEffectBase::kFFTSize, 6);
  rig.Set(TFX_FFTEffectBase::kWet, -300);
  rig.Set(TFX_FFTEffectBase::kDry, 100);
  std::vector<double> out, in;
  rig.Run(20, out, &in);
  for (size_t t = 96; t < out.size(); ++t) ASSERT_NEAR(out[t], in[t] - 3.0 * in[t - 64], 1e-9) << t;
}

TEST(FFTEffectBase, FrameTickRunsOncePerMillisecondInAnyBlockLength) {
  for (int32_t blockMs : {1, 4}) {
    TDirectRig rig(std::make_unique<TCountingCard>(), 96000, blockMs);
    std::vector<double> out;
    rig.Run(40 / blockMs, out);
    EXPECT_EQ(static_cast<TCountingCard&>(*rig.Card).Ticks, 40) << blockMs;
  }
}

TEST(FFTEffectBase, ProcessingAndFrameSizeChangesAllocateNothing) {
  TDirectRig rig(std::make_unique<TCountingCard>(), 44100, 4);
  std::vector<double> out;
  out.reserve(1 << 20);
  rig.Run(2, out);
  const uint64_t before = ThreadAllocationCount();
  for (int32_t bits : {13, 3, 10}) {
    {
      TAudioLockGuard lock;
      rig.Card->SetParamValue(TFX_FFTEffectBase::kFFTSize, bits);
    }
    rig.Run(60, out);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

// The two-input base resynthesises whatever the hook leaves in the first
// input's spectra: the modulator itself, or the carrier put there.
TEST(FFTEffect2In, ResynthesisesTheFirstInputsSpectraOneFrameLate) {
  for (bool takeCarrier : {false, true}) {
    auto card = std::make_unique<TCarrierCard>();
    card->TakeCarrier = takeCarrier;
    TDirectRig rig(std::move(card), 44100, 4);
    ASSERT_EQ(rig.Card->AudioInputs.size(), 2u);
    EXPECT_EQ(rig.Card->AudioInputs[1]->Name, "Input signal for carrier");
    rig.Set(TFX_FFTEffectBase::kFFTSize, 9);
    std::vector<double> out;
    rig.Run(200, out);
    const auto& src = takeCarrier ? rig.B->Fn : rig.A->Fn;
    double worst = 0;
    for (size_t t = 768; t < out.size(); ++t)
      worst = std::max(worst, std::abs(out[t] - src(static_cast<int64_t>(t) - 512)));
    EXPECT_LT(worst, 1e-9) << takeCarrier;
  }
}

}  // namespace
