#include "cards/effects/FXSTKPRCRev.h"

namespace FXSTKPRCRev {

TSynthCardEffect::TSynthCardEffect() : TIdentifiedCard(0) {
  SetEditorTitle(kIdentity.DisplayName);
  UsesBaseLine = false;
  for (auto& r : Reverb) r.ShareRateContext();
}

void TSynthCardEffect::DeclareParams() {
  DeclareReverbParams("Dry/Wet mix", "Reverb Time in milliseconds", TParamKind::Number);
}

}  // namespace FXSTKPRCRev
