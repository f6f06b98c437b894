// The spectral effect base: frames, overlap-add, latency, mix and the
// per-millisecond tick, on small test cards driven directly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "base/RealTime.h"
#include "cards/EffectCardHarness.h"
#include "cards/FXFFTEffectBase.h"

namespace {

// A source card playing a function of the frame index on both channels.
class TFnSource : public TDSPPLuginX {
 public:
  explicit TFnSource(std::function<double(int64_t)> fn) : Fn(std::move(fn)) {
    DisplayName = "FnSource";
    Category = kCategoryInstrument;
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
  bool Process() override {
    BeginProcess();
    double* out = AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t i = 0; i < BlockFrames(); ++i, ++Frame) out[2 * i] = out[2 * i + 1] = Fn(Frame);
    Sounding = OutputSounding = true;
    EndProcess();
    return true;
  }
  std::function<double(int64_t)> Fn;
  int64_t Frame = 0;
};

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

struct TDirectRig : private TFxServices {
  TDirectRig(std::unique_ptr<TFX_FFTEffectBase> card, int32_t rate, int32_t blockMs) : Card(std::move(card)) {
    UpdateRateContext(Context, rate, blockMs * (rate / 1000));
    for (auto* s : {&A, &B}) {
      (*s)->RackId = s == &A ? 1 : 3;
      (*s)->SetRateContext(&Context);
    }
    Card->RackId = 2;
    Card->SetRateContext(&Context);
    Card->Initialize();
    Card->Suspend(true);
    Card->ApplyParams(false);
    Card->Resume(true);
    Set(0, 127);  // Volume 127: output gain 1
    TAudioLockGuard lock;
    A->ConnectOutput(0, 0, false, 1.0, Card->GetCardHandle());
    Card->ConnectInput(0, 0, false, 1.0, A->GetCardHandle());
    if (Card->AudioInputs.size() > 1) {
      B->ConnectOutput(0, 1, false, 1.0, Card->GetCardHandle());
      Card->ConnectInput(0, 1, false, 1.0, B->GetCardHandle());
    }
  }
  ~TDirectRig() {
    TAudioLockGuard lock;
    Card.reset();
  }
  void Set(int32_t index, double value) {
    TAudioLockGuard lock;
    Card->SetParamValue(index, value);
  }
  // Runs blocks; returns the left output and (in) the left source A.
  void Run(int64_t blocks, std::vector<double>& out, std::vector<double>* inA = nullptr) {
    for (int64_t b = 0; b < blocks; ++b) {
      TAudioLockGuard lock;
      A->Process();
      B->Process();
      Card->Process();
      const double* o = Card->AudioOutputs[0]->OutputSum->OutputBlock();
      const double* a = A->AudioOutputs[0]->OutputSum->OutputBlock();
      for (int32_t i = 0; i < Context.BlockSize; ++i) {
        out.push_back(o[2 * i]);
        if (inA) inA->push_back(a[2 * i]);
      }
    }
  }

  ScopedHeadlessUi Ui;
  TDSPRateContext Context{};
  // A tone with no content at the frame's Nyquist bin for any frame size: a
  // period of 8 samples (bin N/8) over an offset.
  std::unique_ptr<TFnSource> A =
      std::make_unique<TFnSource>([](int64_t n) { return 0.25 + 0.5 * std::sin(2 * M_PI * n / 8.0 + 0.3); });
  std::unique_ptr<TFnSource> B =
      std::make_unique<TFnSource>([](int64_t n) { return 0.4 * std::cos(2 * M_PI * n / 16.0) - 0.1; });
  std::unique_ptr<TFX_FFTEffectBase> Card;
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
