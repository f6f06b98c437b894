#pragma once
// "Reverb2": one filtered recirculating stereo line read at six taps placed at
// fractions of its length, summed into the output.

#include <atomic>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXReverb2 {

class TFXReverb2 : public TIdentifiedCard<TFXReverb2, TSynthcardReverb> {
 public:
  static constexpr int32_t kParamCount = 26;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXReverb2", .ClassName = "FXReverb2.TSCReverb2", .Kind = TCardKind::Effect,
      .DisplayName = "Reverb2",
      .Description = "A multi-tap filtered delay line that reverberates.",
      .HelpContext = 1245, .UniqueId = "rvb2", .ParamCount = kParamCount, .EditorWidth = 510, .EditorHeight = 200,
      .Family = TEffectFamily::Reverb};
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14, kFilter = 15,
                           kFilterType = 16, kCutoff = 17, kQ = 18, kBandwidth = 19, kPos1 = 20;
  static constexpr TFilterParams kFilterParams{kFilter, kFilterType, kCutoff, kQ, kBandwidth};
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
  void UpdateTimedParams() override;
  void ConvertProgram(int32_t program, int32_t version) override;
  // The base's resize, then tap indices recomputed after a resize or a new fraction.
  void ResizeDelayBuffers() override;
  void ProcessAudio() override;

  double Fractions[6] = {0.056, 0.194, 0.356, 0.544, 0.719, 0.925};
  int32_t Taps[6] = {};

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXReverb2
