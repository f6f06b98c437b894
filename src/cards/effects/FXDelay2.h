#pragma once
// "Delay": a plain feedback delay on the delay base's one stereo line; the
// first echo has gain 1, later ones the feedback.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXDelay2 {

class TSynthCardEffect : public TSingleLineDelayBase {
 public:
  static constexpr int32_t kParamCount = 15;
  static constexpr int32_t kPanel = 2;
  TSynthCardEffect();
  const char* ClassName() const override { return "FXDelay2.TSynthCardEffect"; }
  void DeclareParams() override;
  void ProcessAudio() override;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXDelay2
