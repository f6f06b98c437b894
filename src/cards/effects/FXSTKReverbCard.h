#pragma once
// TSTKReverbCard: what the two physical-model reverb cards share — one reverb
// per channel, a mix and a reverb time. A new time rebuilds both reverbs at
// the next block start; their lines were reserved for every rate when the
// card was made, so that allocates nothing. On the delay base the pending
// flag is the base's resize flag, so a rate change re-applies the time too.

#include <atomic>
#include <iterator>
#include <type_traits>

#include "base/RealTime.h"
#include "cards/base/SynthCardDelayBase1.h"

template <class TBase, class TReverb>
class TSTKReverbCard : public TBase {
 public:
  static constexpr int32_t kParamCount = 12;
  static constexpr int32_t kMix = 10, kRTime = 11;
  static constexpr bool kOnDelayBase = std::is_base_of_v<TSynthCardDelay, TBase>;

  using TBase::TBase;

  void CtrlChanged(int32_t index) override {
    TBase::CtrlChanged(index);
    switch (index) {
      case kMix:
        Mix = this->GetParamInt(kMix) / 127.0;
        for (auto& r : Reverb) r.SetEffectMix(Mix);
        break;
      case kRTime: UpdateTimedParams(); break;
      default: break;
    }
  }

  void UpdateTimedParams() override {
    RequestedTime.store(this->GetParamInt(kRTime) * 0.001);
    Pending().store(true);
  }

  void SetRateContext(TDSPRateContext* given) override {
    TBase::SetRateContext(given);
    if constexpr (kOnDelayBase) Pending().store(true);
    // Within the lines' reserved room: re-lengths and clears without allocating.
    for (auto& r : Reverb) {
      r.SetRateContext(this->Context);
      r.SetEffectMix(Mix);
    }
  }

  // Block start: a pending reverb time rebuilds both reverbs, then the card's mix again.
  void ApplyReverbTime() {
    if (!Pending().exchange(false)) return;
    CurrentTime = RequestedTime.load();
    for (auto& r : Reverb) {
      r.SetT60(CurrentTime);
      r.SetEffectMix(Mix);
    }
  }

  void ProcessAudio() override {
    ZARVO_REALTIME_SCOPE();
    ApplyReverbTime();
    this->OutputSounding = true;
    const double* in = this->AudioInputs[0]->InputSum->MixBlock();
    double* out = this->AudioOutputs[0]->OutputSum->OutputBlock();
    const int32_t frames = this->BlockFrames();
    for (int32_t i = 0; i < 2 * frames; ++i) {
      TReverb& r = Reverb[i & 1];
      r.Input = in[i];
      r.ProcessSample();
      out[i] = r.Output;
    }
    this->CheckSilence(out);
  }

  TReverb Reverb[2];
  double Mix = 64.0 / 127.0;
  std::atomic<double> RequestedTime{0.512};
  double CurrentTime = 0.05;
  std::atomic<bool> TimePending{true};  // the plain base's pending flag

 protected:
  // The editor's title: the card's own name, not one the rack gave it.
  void SetEditorTitle(const char* title) { Title_ = title; }

  void DeclareReverbParams(const char* mixHint, const char* timeHint, TParamKind timeKind, int32_t mixDefault = 64) {
    TBase::DeclareParams();
    const int32_t p = 2;
    const TParamRow rows[] = {
        {.Index = kMix, .Name = "Mix", .Description = mixHint,
         .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = mixDefault,
         .Control = 1, .Panel = p, .X = 52, .Y = 36, .Caption = "Mix"},
        {.Index = kRTime, .Name = "RTime", .Description = timeHint,
         .Kind = timeKind, .Unit = TParamUnit::Ms, .Min = 5, .Max = 5124, .Default = 512,
         .Control = 1, .Panel = p, .X = 8, .Y = 36, .Caption = "Time"},
    };
    this->DeclareParamRows(rows, std::size(rows));
    this->LoadDefaults();
  }

  void ArrangeEditor(TEffectEditorLayout& layout) override {
    this->ArrangeOnePanel(layout, Title_, 80);
  }

  std::atomic<bool>& Pending() {
    if constexpr (kOnDelayBase) {
      return this->ResizePending;
    } else {
      return TimePending;
    }
  }

 private:
  const char* Title_ = "";
};
