#include "cards/effects/FXSTKNrev.h"

namespace FXSTKNrev {

TSynthCardEffect::TSynthCardEffect() {
  Describe("NRev", "CCRMA's NRev reverberator class . Derived from CLM NRev function .", 1212);
  SetUniqueId('s', 't', 'K', 'R');
  SetParameterCount(kParamCount);

  for (auto& r : Reverb) r.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  DeclareReverbParams("Dry/Wet Mix", "Reverb time in milliseconds", TParamKind::Milliseconds);
}

std::unique_ptr<TDSPPLuginX> CreateCard() { return std::make_unique<TSynthCardEffect>(); }

}  // namespace FXSTKNrev
