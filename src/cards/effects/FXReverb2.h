#pragma once
// "Reverb2": one filtered recirculating stereo line read at six taps placed at
// fractions of its length, summed into the output.

#include <atomic>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXReverb2 {

class TSCReverb2 : public TSynthcardReverb {
 public:
  static constexpr int32_t kParamCount = 26;
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kFeedback = 14, kFilter = 15,
                           kFilterType = 16, kCutoff = 17, kQ = 18, kBandwidth = 19, kPos1 = 20;
  static constexpr TFilterParams kFilterParams{kFilter, kFilterType, kCutoff, kQ, kBandwidth};
  TSCReverb2();
  const char* ClassName() const override { return "FXReverb2.TSCReverb2"; }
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

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXReverb2
