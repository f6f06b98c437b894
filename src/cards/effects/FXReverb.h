/*
 * Declares the tapped reverb card: the delay line, mix values and filters come from
 * TSynthcardReverb, and the class adds a tap count and the overrides that tie its parameters to
 * them.
 */
#pragma once
// "Reverb": one filtered recirculating stereo line that feeds taps taken a few
// samples behind the write position back into itself.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXReverb {

class TFXReverb : public TIdentifiedCard<TFXReverb, TSynthcardReverb> {
 public:
  static constexpr int32_t kParamCount = 28;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXReverb", .ClassName = "FXReverb.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Reverb",
      .Description = "Reverberation by extracting different points from a single delay line",
      .HelpContext = 1246, .UniqueId = "rvTr", .ParamCount = kParamCount, .EditorWidth = 510, .EditorHeight = 200,
      .Family = TEffectFamily::Reverb};
  // kPos1 is the first of seven consecutive tap positions, 21 to 27, which is why kParamCount is
  // 28. A new index placed right after kPos1 would collide with them.
  static constexpr int32_t kUnit = 10, kLength = 11, kFeedback = 12, kDry = 13, kWet = 14, kFilter = 15,
                           kFilterType = 16, kCutoff = 17, kQ = 18, kBandwidth = 19, kTaps = 20, kPos1 = 21;
  static constexpr TFilterParams kFilterParams{kFilter, kFilterType, kCutoff, kQ, kBandwidth};
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;
  void ProcessAudio() override;

  // CtrlChanged keeps it within 0 to 7; the initial 4 matches the default of the Taps parameter.
  int16_t TapCount = 4;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXReverb
