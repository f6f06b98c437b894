/*
 * Sets up the parameters of a vocoder whose audio work is inherited from TBandVocoderBase. Fifteen
 * numbered parameters form five groups of three bands, and the editor pages regroup them by band.
 * CtrlChanged passes the first band's values to every equaliser in Eq.
 */
#include "cards/effects/FXEQVocoder1.h"

#include <string>

namespace FXEQVocoder1 {

TFXEQVocoder1::TFXEQVocoder1() {
  CarrierMagnitude = true;
}

void TFXEQVocoder1::DeclareParams() {
  TSynthcardFX::DeclareParams();
  // The carrier's magnitude scales the modulator: at 1 an ordinary carrier
  // (-12 dBFS) left the modulator 12 dB down.
  DeclareLevelParams(300);
  static constexpr TParamRow kGroups[] = {
      {.Index = kFrq1, .Name = "FRQ", .Kind = TParamKind::Number, .Min = 1, .Max = 32767, .Default = 1000,
       .Randomisable = true},
      {.Index = kQ1, .Name = "Q", .Kind = TParamKind::Number, .Min = 1, .Max = 1000, .Default = 100,
       .Randomisable = true},
      {.Index = kLow1, .Name = "Low", .Kind = TParamKind::Number, .Min = -1024, .Max = 1024, .Default = 124,
       .Randomisable = true},
      {.Index = kMid1, .Name = "MID", .Kind = TParamKind::Number, .Min = -1024, .Max = 1024, .Default = 124,
       .Randomisable = true},
      {.Index = kHigh1, .Name = "HIGH", .Kind = TParamKind::Number, .Min = -1024, .Max = 1024, .Default = 124,
       .Randomisable = true}};
  // Each group takes three consecutive indices, so the group constants must stay three apart:
  // kFrq1 covers 13 to 15 and kQ1 begins at 16.
  for (const TParamRow& g : kGroups) DeclareNumberedRows(*this, g, 3);
  std::vector<TParamPage> pages = {ParamRangePage("Main", {{kDry, kGain}})};
  // A page picks the same offset from each group: Band 2 shows 14, 17, 20, 23 and 26.
  for (int32_t b = 0; b < 3; ++b)
    pages.push_back(ParamRangePage("Band " + std::to_string(b + 1),
                                   {{kFrq1 + b, kFrq1 + b}, {kQ1 + b, kQ1 + b}, {kLow1 + b, kLow1 + b},
                                    {kMid1 + b, kMid1 + b}, {kHigh1 + b, kHigh1 + b}}));
  UseParamPages(std::move(pages));
  LoadDefaults();
}

void TFXEQVocoder1::CtrlChanged(int32_t index) {
  TBandVocoderBase::CtrlChanged(index);
  if (!IsParamIndex(index)) return;
  // Band 1 of each parameter group sets the equalisers in the signal path.
  const int32_t v = GetParamInt(index);
  // Q becomes thousandths and the gains hundredths: the defaults 100 and 124 give 0.1 and 1.24.
  // Other indices, bands 2 and 3 included, return on the first pass.
  for (TDSP3BandEQ& e : Eq) {
    switch (index) {
      case kFrq1: e.SetFrequency(v); break;
      case kQ1: e.SetQ(v * 0.001); break;
      case kLow1: e.SetLowGain(v * 0.01); break;
      case kMid1: e.SetMidGain(v * 0.01); break;
      case kHigh1: e.SetHighGain(v * 0.01); break;
      default: return;
    }
  }
}

}  // namespace FXEQVocoder1
