#pragma once
// "PanMod": an LFO swings the stereo balance around a centre (linear law).

#include <memory>

#include "cards/base/ModLfo.h"
#include "cards/base/SynthcardEffectBase1.h"

namespace FXPan1 {

class TSynthCardEffect : public TSynthcardFX {
 public:
  static constexpr int32_t kWave = 10, kFreq = 11, kAmt = 12, kPos = 13;
  static constexpr int32_t kParamCount = 14;
  static constexpr int32_t kPanel = 2;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXPan1.TSynthCardEffect"; }
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  TModLfo Lfo{0.0};
  double Amount = 0.0, Centre = 0.5;
  double Balance = 0.5;  // in force between blocks
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  double Step();
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXPan1
