/*
 * Gives the NRev card its editor title, shares its rate context and declares its parameters.
 */
#include "cards/effects/FXSTKNrev.h"

namespace FXSTKNrev {

TFXSTKNrev::TFXSTKNrev() {
  SetEditorTitle(kIdentity.DisplayName);

  for (auto& r : Reverb) r.ShareRateContext();
}

void TFXSTKNrev::DeclareParams() {
  DeclareReverbParams("Dry/Wet Mix", "Reverb time in milliseconds", TParamKind::Milliseconds);
}

}  // namespace FXSTKNrev
