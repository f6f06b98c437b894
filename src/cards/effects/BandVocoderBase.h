#pragma once
// What the two band vocoder cards share: a modulator (port 0) and a carrier
// (port 1), each channel of both through its own three-band equaliser, and
// the product of the two equalised samples times Gain at the output. No dry
// signal is mixed in: "Dry Out" and "Wet Out" are kept and shown only.
//
// Threads as TSynthcardFX; the equalisers never allocate.

#include <array>
#include <memory>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/effects/ThreeBandEQ.h"

class TBandVocoderBase : public TSynthcardFX {
 public:
  static constexpr int32_t kDry = 10, kWet = 11, kGain = 12;
  // The equalisers: modulator left, modulator right, carrier left, carrier right.
  enum { kModL, kModR, kCarL, kCarR };

  TBandVocoderBase();
  void SetRateContext(TDSPRateContext* given) override;
  void CtrlChanged(int32_t index) override;
  void ProcessAudio() override;

  std::array<TDSP3BandEQ, 4> Eq;
  double Gain = 1.0;

 protected:
  // Declares Dry Out, Wet Out and Gain (no controls); Gain's default in hundredths.
  void DeclareLevelParams(int32_t gainDefault = 100);
  // true: the carrier's magnitude multiplies the modulator; false: the carrier itself.
  bool CarrierMagnitude = false;
};
