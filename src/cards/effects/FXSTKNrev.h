#pragma once
// "NRev": one physical-model NRev reverb per channel, with its mix and reverb
// time, on the plain effect base.

#include <memory>

#include "cards/effects/FXSTKReverbCard.h"
#include "dsp/physical/DSPSTKReverb.h"

namespace FXSTKNrev {

class TSynthCardEffect : public TSTKReverbCard<TSynthcardFX, TDSPSTK_NRev> {
 public:
  TSynthCardEffect();
  const char* ClassName() const override { return "FXSTKNrev.TSynthCardEffect"; }
  void DeclareParams() override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXSTKNrev
