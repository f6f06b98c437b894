#include "cards/effects/FXSTKNrev.h"

namespace FXSTKNrev {

TSynthCardEffect::TSynthCardEffect() {
  SetEditorTitle(kIdentity.DisplayName);

  for (auto& r : Reverb) r.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  DeclareReverbParams("Dry/Wet Mix", "Reverb time in milliseconds", TParamKind::Milliseconds);
}

}  // namespace FXSTKNrev
