#include "cards/effects/FXSTKPRCRev.h"

namespace FXSTKPRCRev {

TSynthCardEffect::TSynthCardEffect() : TSTKReverbCard(0) {
  Describe("PRCRev", "Perry R. Cook's reverberator: two allpasses into two combs.", 1330);
  SetUniqueId('s', 't', 'K', 'p');
  SetParameterCount(kParamCount);
  UsesBaseLine = false;
  for (auto& r : Reverb) r.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  DeclareReverbParams("Dry/Wet mix", "Reverb Time in milliseconds", TParamKind::Number);
}

std::unique_ptr<TDSPPLuginX> CreateCard() { return std::make_unique<TSynthCardEffect>(); }

}  // namespace FXSTKPRCRev
