#pragma once
// "MultiPlexer": the sum of every source wired into the card, passed on
// unchanged, so its volume, pan, mute and solo act on the mix. It runs only
// in blocks in which a source delivered output (no time-out).

#include <memory>

#include "base/RealTime.h"
#include "cards/base/SynthcardEffectBase1.h"

namespace FXMultiPlexer1 {

class TFXMultiPlexer1 : public TIdentifiedCard<TFXMultiPlexer1, TSynthcardFX> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXMultiPlexer1", .ClassName = "FXMultiPlexer1.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "MultiPlexer",
      .Description = "Combine multiple signals.",
      .HelpContext = 1217, .UniqueId = "MplX", .ParamCount = 10, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Other};
  // Processed only when fed; the gain only after a block that sounded.
  bool Process() override {
    ZARVO_REALTIME_SCOPE();
    return ProcessWhenFed();
  }
  // The summed block, padding included, to the output.
  void ProcessAudio() override;

 protected:
  void ArrangeEditor(TEffectEditorLayout& layout) override;
};

}  // namespace FXMultiPlexer1
