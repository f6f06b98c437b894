#include "cards/effects/FX16BandVocoder1.h"

#include <algorithm>
#include <string>

namespace FX16BandVocoder1 {

TSynthCardEffect::TSynthCardEffect() {
  Configure();
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TBandVocoderBase::SetRateContext(given);
  Configure();
}

void TSynthCardEffect::Configure() {
  for (TDSP3BandEQ& e : Eq) {
    e.SetFrequency(4000.0);
    e.SetQ(0.1);
    e.SetLowGain(6.0);
    e.SetHighGain(6.0);
    e.SetMidGain(6.0);
  }
}

void TSynthCardEffect::DeclareParams() {
  TSynthcardFX::DeclareParams();
  DeclareLevelParams();
  const TEffectParamRow rows[] = {
      {kModulatorQ, "ModulatorQ", "Modulator resonance", 34, 100, 1000, 200, 0, -1, 0, 0, 0, "", 0},
      {kCarrierQ, "CarrierQ", "Carrier resonance", 34, 100, 1000, 200, 0, -1, 0, 0, 0, "", 0},
      {kHardness, "Hardness", "Hardness", 8, 0, 20000, 100, 0, -1, 0, 0, 0, "", 0},
      {kBands, "Bands", "Number of bands", 8, 4, 16, 8, 0, -1, 0, 0, 0, "", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  for (int32_t b = 0; b < 16; ++b) {
    if (!IsParamIndex(kBand1 + b)) continue;
    DeclareParam(53, Descriptor(kBand1 + b), "Band" + std::to_string(b + 1), 1, 75, -300, 300, "Amount of band");
  }
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TBandVocoderBase::CtrlChanged(index);
  if (index >= kBand1 && index < kBand1 + 16)
    BandAmount[static_cast<size_t>(index - kBand1)] = GetParamInt(index) / 300.0;
  if (index == kBands) BandCount = static_cast<uint8_t>(std::clamp(GetParamInt(kBands), 0, 255));
}

}  // namespace FX16BandVocoder1
