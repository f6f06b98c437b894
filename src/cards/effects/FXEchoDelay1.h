#pragma once
// "EchoDelay": three cross-coupled stereo lines of one base length and two
// multiples of it, with a filter in the first line's loop. Values written
// back into the lines are clamped to ±88 so no feedback setting diverges.

#include <array>
#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXEchoDelay1 {

class TSynthCardEffect : public TSynthCardDelay {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kUnit = 12, kLength = 13, kScale2 = 14, kScale3 = 15;
  static constexpr int32_t kFeedback = 16, kFbk2 = 17, kFbk3 = 18, kFilter = 19, kFilterType = 20;
  static constexpr int32_t kCutoff = 21, kQ = 22, kBandwidth = 23;
  static constexpr int32_t kParamCount = 24;
  static constexpr int32_t kMainPanel = 2, kFilterPanel = 3;
  static constexpr TFilterParams kFilterParams{kFilter, kFilterType, kCutoff, kQ, kBandwidth};
  TSynthCardEffect();
  const char* ClassName() const override { return "FXEchoDelay1.TSynthCardEffect"; }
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

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXEchoDelay1
