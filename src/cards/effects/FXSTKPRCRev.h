#pragma once
// "PRCRev": one physical-model PRCRev reverb per channel, with its mix and
// reverb time, on the reverb base (its resize flag carries the time).

#include <memory>

#include "cards/effects/FXSTKReverbCard.h"
#include "dsp/physical/DSPSTKReverb.h"

namespace FXSTKPRCRev {

class TFXSTKPRCRev : public TIdentifiedCard<TFXSTKPRCRev, TSTKReverbCard<TSynthcardReverb, TDSPSTK_PRCRev>> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXSTKPRCRev", .ClassName = "FXSTKPRCRev.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "PRCRev",
      .Description = "Perry R. Cook's reverberator: two allpasses into two combs.",
      .HelpContext = 1330, .UniqueId = "stKp", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Reverb};
  TFXSTKPRCRev();
  void DeclareParams() override;
  void ResizeDelayBuffers() override { ApplyReverbTime(); }
};

}  // namespace FXSTKPRCRev
