#pragma once
// "Delay": a plain feedback delay on the delay base's one stereo line; the
// first echo has gain 1, later ones the feedback.

#include <memory>

#include "cards/base/SynthCardDelayBase1.h"

namespace FXDelay2 {

class TFXDelay2 : public TIdentifiedCard<TFXDelay2, TSingleLineDelayBase> {
 public:
  static constexpr int32_t kParamCount = 15;
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXDelay2", .ClassName = "FXDelay2.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "Delay",
      .Description = "Straightforward delay with adjustable wet/dry mix",
      .HelpContext = 1238, .UniqueId = "DlY1", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Delay};
  static constexpr int32_t kPanel = 2;
  void DeclareParams() override;
  void ProcessAudio() override;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXDelay2
