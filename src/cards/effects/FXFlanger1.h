#pragma once
// "Flanger": one interpolated tap per channel a few ms behind the write
// position, moved by an LFO or glided to a manual position, fed back.

#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthCardDelayBase1.h"

namespace FXFlanger1 {

class TSynthCardEffect : public TSynthCardDelay {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kMinDelay = 12, kFeedback = 13, kWave = 14, kFreq = 15,
                           kAmount = 16, kAuto = 17, kPosition = 18;
  static constexpr int32_t kParamCount = 19;
  static constexpr int32_t kPanelMain = 2, kPanelLfo = 3;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXFlanger1.TSynthCardEffect"; }
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ProcessAudio() override;

  TModLfo Lfo{1.0};
  int32_t MinDelay = 0;
  double Depth = 16.0, Glide = 0.0, Target = 256.0, Offset = 0.0;
  bool Auto = true;
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void StepLfo();
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXFlanger1
