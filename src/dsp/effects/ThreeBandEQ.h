#pragma once
// TDSP3BandEQ: one second-order section that acts as a three-band equaliser
// (a gain at 0 Hz, a gain round a centre frequency of width Q, a gain at the
// Nyquist frequency), and TThreeBandEq, the stereo effect block running one per
// channel. The centre frequency names a frequency at 44100 Hz and moves with
// the rate; the coefficients follow a rate change at once.

#include <memory>

#include "dsp/effects/StereoEffect.h"
#include "engine/DSPBase.h"

class TDSP3BandEQ : public TDSPControl {
 public:
  void SetLowGain(double x);   // -15..15, factor 2^(x/6)
  void SetMidGain(double x);   // -15..15
  void SetHighGain(double x);  // -15..15
  void SetFrequency(double x);  // 1..32767 Hz at 44100
  void SetQ(double x);          // 0.01..0.99

  void SetRateContext(TDSPRateContext* given) override;
  void ProcessSample() override;
  // One slice (samples per millisecond) in place.
  void ProcessBuffer(double* values) override;
  void Recalculate() override;

  double A1 = 0.0, A2 = 0.0;
  double B0 = 0.0, B1 = 0.0, B2 = 0.0;
  double X0 = 0.0, X1 = 0.0, X2 = 0.0;
  double Y1 = 0.0, Y2 = 0.0;
  double LowGain = 3.0;
  double MidGain = 2.0;
  double HighGain = 1.0;
  double Frequency = 1000.0;
  double Q = 0.01;

 private:
  // Coefficients again when the rate moved since they were computed; a new
  // equaliser keeps its zero coefficients until a setter runs.
  void FollowRate() {
    if (CoefficientRate != 0 && CoefficientRate != Context->SampleRate) Recalculate();
  }
  int32_t CoefficientRate = 0;
};

class TThreeBandEq : public TDSPStereoEffect {
 public:
  TThreeBandEq();
  ~TThreeBandEq() override;

  void SetRateContext(TDSPRateContext* given) override;
  void ProcessStereo(double* left, double* right) override;

  std::unique_ptr<TDSP3BandEQ> EqLeft;
  std::unique_ptr<TDSP3BandEQ> EqRight;
};
