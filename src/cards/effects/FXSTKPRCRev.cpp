#include "cards/effects/FXSTKPRCRev.h"

namespace FXSTKPRCRev {

TFXSTKPRCRev::TFXSTKPRCRev() : TIdentifiedCard(0) {
  SetEditorTitle(kIdentity.DisplayName);
  UsesBaseLine = false;
  for (auto& r : Reverb) r.ShareRateContext();
}

void TFXSTKPRCRev::DeclareParams() {
  // A quarter wet: at half the input went 6 dB down for a wet part that sits low.
  DeclareReverbParams("Dry/Wet mix", "Reverb Time in milliseconds", TParamKind::Number, 32);
}

}  // namespace FXSTKPRCRev
