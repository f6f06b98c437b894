#pragma once
// Effect cards (the spectral ones first) driven directly (any block length) by function sources:
// source A on input port 0, source B on port 1 when the card has it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXFFTEffectBase.h"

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

struct TDirectRig : private TFxServices {
  TDirectRig(std::unique_ptr<TSynthcardFX> card, int32_t rate, int32_t blockMs) : Card(std::move(card)) {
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
  // Takes away the wire into input port 0 (from A) or 1 (from B).
  void Unwire(int32_t port) {
    TAudioLockGuard lock;
    TFnSource& s = port == 0 ? *A : *B;
    EXPECT_TRUE(Card->DisconnectInput(port, 0, false, s.RackId));
    EXPECT_TRUE(s.DisconnectOutput(0, port, false, Card->RackId));
    EXPECT_EQ(Card->AudioInputs[static_cast<size_t>(port)]->InputSum->SourceCount(), 0);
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
  std::unique_ptr<TSynthcardFX> Card;
  TFX_FFTEffectBase& Fft() { return dynamic_cast<TFX_FFTEffectBase&>(*Card); }
};

