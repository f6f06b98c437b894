#pragma once
// "BWFilter": a second-order Butterworth low- or high-pass per channel whose
// cutoff a sine can sweep (redesigned once per millisecond while it does).

#include <memory>

#include "cards/base/SynthcardEffectBase1.h"

namespace FXButterworthFilter1 {

class TFXButterworthFilter1 : public TIdentifiedCard<TFXButterworthFilter1, TSynthcardFX> {
 public:
  static constexpr int32_t kParamCount = 17;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXButterworthFilter1", .ClassName = "FXButterworthFilter1.TSCReverb3", .Kind = TCardKind::Effect,
      .DisplayName = "BWFilter",
      .Description = "Butterworth filter with lowpass or highpass output and modulated cutoff level .",
      .HelpContext = 1237, .UniqueId = "BwfL", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Filter};
  static constexpr int32_t kDry = 10, kWet = 11, kType = 12, kCutoff = 13, kQ = 14, kModAmt = 15, kModSpd = 16;
  static constexpr int32_t kPanel = 2;
  void SetRateContext(TDSPRateContext* given) override;
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;
  void ModulationTick();
  void UpdateFilterCoefficients();

  double Fc = 0, Phase = 0.001, PhaseStep = 0, ModAmount = 0;
  uint8_t Mode = 0;
  double Cutoff = 0;
  // Damping; held at 0 or above (Q 1300 would make it slightly negative: an
  // unstable design).
  double Damping = 0;
  double B0 = 0, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
  double X1[2] = {0, 0}, X2[2] = {0, 0}, Y1[2] = {0, 0}, Y2[2] = {0, 0};
  bool Dirty = false, ModOn = false;
  double Offset = 0;  // of the latest tick
  int32_t Counter = -1;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXButterworthFilter1
