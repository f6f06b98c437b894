#pragma once
// "NRev": one physical-model NRev reverb per channel, with its mix and reverb
// time. A new time rebuilds both reverbs at the next block start; their lines
// were reserved for every rate when the card was made, so that allocates nothing.

#include <atomic>
#include <memory>

#include "cards/SynthCardDelayBase1.h"
#include "dsp/physical/DSPSTKReverb.h"

namespace FXSTKNrev {

class TSynthCardEffect : public TSynthcardFX {
 public:
  static constexpr int32_t kParamCount = 12;
  static constexpr int32_t kMix = 10, kRTime = 11;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXSTKNrev.TSynthCardEffect"; }
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void SetRateContext(TDSPRateContext* given) override;
  void UpdateTimedParams() override;
  void ProcessAudio() override;
  // Block start: a pending reverb time rebuilds both reverbs, then the card's mix again.
  void ApplyReverbTime();

  TDSPSTK_NRev Reverb[2];
  double Mix = 64.0 / 127.0;
  std::atomic<double> RequestedTime{0.512};
  double CurrentTime = 0.05;
  std::atomic<bool> TimePending{true};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXSTKNrev
