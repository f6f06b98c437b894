#pragma once
// "EchoDelay": three cross-coupled stereo lines of one base length and two
// multiples of it, with a filter in the first line's loop. Values written
// back into the lines are clamped to ±88 so no feedback setting diverges.

#include <array>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXEchoDelay1 {

class TFXEchoDelay1 : public TIdentifiedCard<TFXEchoDelay1, TSynthCardDelay> {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kScale2 = 14, kScale3 = 15;
  static constexpr int32_t kFeedback = 16, kFbk2 = 17, kFbk3 = 18, kFilter = 19, kFilterType = 20;
  static constexpr int32_t kCutoff = 21, kQ = 22, kBandwidth = 23;
  static constexpr int32_t kParamCount = 24;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXEchoDelay1", .ClassName = "FXEchoDelay1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "EchoDelay",
      .Description = "Three delay lines where the output of each is fed into the others . Delay 2 and 3 is adjusted "
                     "by scale 1 and 2 .",
      .HelpContext = 1269, .UniqueId = "eCDl", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 186,
      .Family = TEffectFamily::Delay};
  static constexpr int32_t kMainPanel = 2, kFilterPanel = 3;
  static constexpr TFilterParams kFilterParams{kFilter, kFilterType, kCutoff, kQ, kBandwidth};
  TFXEchoDelay1();
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;
  void ResizeDelayBuffers() override;
  void ProcessAudio() override;

  double LengthScale2 = 2.0, LengthScale3 = 4.0;
  double EchoFeedback2 = 0.0, EchoFeedback3 = 0.0;
  std::array<uint32_t, 3> LinePos{}, LineLength{};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;

 private:
  std::array<uint32_t, 3> TargetLengths() const;
};

}  // namespace FXEchoDelay1
