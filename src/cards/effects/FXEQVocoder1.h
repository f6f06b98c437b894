#pragma once
// "Vocoder": the equalised modulator times the magnitude of the equalised
// carrier, times Gain. Each of the three equaliser bands has its parameters
// (frequency, Q, low, mid, high); band 1 is the equaliser in the signal
// path, bands 2 and 3 are kept and shown but reach no signal.

#include <memory>

#include "cards/effects/BandVocoderBase.h"

namespace FXEQVocoder1 {

class TSynthCardEffect : public TBandVocoderBase {
 public:
  static constexpr int32_t kFrq1 = 13, kQ1 = 16, kLow1 = 19, kMid1 = 22, kHigh1 = 25, kParamCount = 28;

  TSynthCardEffect();
  const char* ClassName() const override { return "FXEQVocoder1.TSynthCardEffect"; }
  void DeclareParams() override;
  void CtrlChanged(int32_t index) override;
};

std::unique_ptr<TDSPPLuginX> CreateCard();

}  // namespace FXEQVocoder1
