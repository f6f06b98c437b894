#pragma once
// "NRev": one physical-model NRev reverb per channel, with its mix and reverb
// time, on the plain effect base.

#include <memory>

#include "cards/effects/FXSTKReverbCard.h"
#include "dsp/physical/DSPSTKReverb.h"

namespace FXSTKNrev {

class TFXSTKNrev : public TIdentifiedCard<TFXSTKNrev, TSTKReverbCard<TSynthcardFX, TDSPSTK_NRev>> {
 public:
  static constexpr TCardIdentity kIdentity{
      .Unit = "FXSTKNrev", .ClassName = "FXSTKNrev.TSynthCardEffect", .Kind = TCardKind::Effect,
      .DisplayName = "NRev",
      .Description = "CCRMA's NRev reverberator class . Derived from CLM NRev function .",
      .HelpContext = 1212, .UniqueId = "stKR", .ParamCount = kParamCount, .EditorWidth = 467, .EditorHeight = 116,
      .Family = TEffectFamily::Reverb};
  TFXSTKNrev();
  void DeclareParams() override;
};

}  // namespace FXSTKNrev
