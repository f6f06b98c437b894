/*
 * Sets up the shared two-input multiplier as a card with fixed equaliser settings and its own
 * parameters. Configure writes the same settings to the four equalisers, once at construction and
 * again after each change of rate context. The audio path itself is inherited.
 */
#include "cards/effects/FX16BandVocoder1.h"

#include <algorithm>
#include <string>

namespace FX16BandVocoder1 {

TFX16BandVocoder1::TFX16BandVocoder1() {
  Configure();
}

void TFX16BandVocoder1::SetRateContext(TDSPRateContext* given) {
  // The equalisers get the new context first, so that Configure sets frequency, Q and gains with
  // the new rate in place.
  TBandVocoderBase::SetRateContext(given);
  Configure();
}

void TFX16BandVocoder1::Configure() {
  for (TDSP3BandEQ& e : Eq) {
    e.SetFrequency(4000.0);
    e.SetQ(0.1);
    e.SetLowGain(6.0);
    e.SetHighGain(6.0);
    e.SetMidGain(6.0);
  }
}

void TFX16BandVocoder1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  DeclareLevelParams();
  const TParamRow rows[] = {
      {.Index = kModulatorQ, .Name = "ModulatorQ", .Description = "Modulator resonance",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 100, .Max = 1000, .Default = 200},
      {.Index = kCarrierQ, .Name = "CarrierQ", .Description = "Carrier resonance",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 100, .Max = 1000, .Default = 200},
      {.Index = kHardness, .Name = "Hardness", .Description = "Hardness",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 20000, .Default = 100},
      {.Index = kBands, .Name = "Bands", .Description = "Number of bands",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 4, .Max = 16, .Default = 8},
  };
  DeclareParamRows(rows, std::size(rows));
  // One row serves as the pattern for 16 parameters, at indices 16 to 31.
  DeclareNumberedRows(*this,
                      {.Index = kBand1, .Name = "Band", .Description = "Amount of band",
                       .Kind = TParamKind::SignedPercentOfMax, .Min = -300, .Max = 300, .Default = 75,
                       .Randomisable = true},
                      16);
  // kBands is 32, behind the sixteen band amounts, so the main page needs two ranges: 10 to 15,
  // and 32 alone.
  UseParamPages({ParamRangePage("Main", {{kDry, kHardness}, {kBands, kBands}}),
                 ParamRangePage("Bands", {{kBand1, kBand1 + 15}})});
  LoadDefaults();
}

void TFX16BandVocoder1::CtrlChanged(int32_t index) {
  TBandVocoderBase::CtrlChanged(index);
  // Index 16 fills slot 0 and 31 fills slot 15. Dividing by 300 maps the range to -1 .. 1, so the
  // default 75 is stored as 0.25.
  if (index >= kBand1 && index < kBand1 + 16)
    BandAmount[static_cast<size_t>(index - kBand1)] = GetParamInt(index) / 300.0;
  // Clamped before the cast because uint8_t wraps: 300 would become 44, but is held at 255.
  if (index == kBands) BandCount = static_cast<uint8_t>(std::clamp(GetParamInt(kBands), 0, 255));
}

}  // namespace FX16BandVocoder1
