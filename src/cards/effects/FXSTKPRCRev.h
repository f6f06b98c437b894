#pragma once
// "PRCRev": one physical-model PRCRev reverb per channel, with its mix and
// reverb time, on the reverb base (its resize flag carries the time).

#include <memory>

#include "cards/effects/FXSTKReverbCard.h"
#include "dsp/physical/DSPSTKReverb.h"

namespace FXSTKPRCRev {

class TSynthCardEffect : public TSTKReverbCard<TSynthcardReverb, TDSPSTK_PRCRev> {
 public:
  TSynthCardEffect();
  const char* ClassName() const override { return "FXSTKPRCRev.TSynthCardEffect"; }
  void DeclareParams() override;
  void ResizeDelayBuffers() override { ApplyReverbTime(); }
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXSTKPRCRev
