#pragma once
// "Shift": delays the left or the right channel by up to 64 ms against the
// other (the delay base's two lines as plain delays, 65 ms long). The delays
// are recomputed for a new rate, and a read index is kept inside the line
// by one modulo.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXShift1 {

class TFXShift1 : public TIdentifiedCard<TFXShift1, TSynthCardDelay> {
 public:
  static constexpr int32_t kWet = 10, kDry = 11, kShift = 12, kAmt = 13;
  static constexpr int32_t kParamCount = 14;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXShift1", .ClassName = "FXShift1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Shift",
      .Description = "Stereo shifter - delays either left channel or right channel slightly to create a \"phase "
                     "shift\" in the signal . ",
      .HelpContext = 1046, .UniqueId = "sHFt", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Modulation};
  static constexpr int32_t kPanel = 2;
  TFXShift1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ProcessAudio() override;

  int64_t LeftDelay = 0, RightDelay = 0;  // samples; at most one is not 0
  double Scale = 1.0;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  void ComputeDelays();
};

}  // namespace FXShift1
