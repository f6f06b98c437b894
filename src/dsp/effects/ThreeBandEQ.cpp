/*
 * Filters audio with a single biquad whose coefficients combine three gains, and wraps two of them
 * into a stereo effect. Setters recompute the coefficients at once, and both processing routines
 * first check whether the sample rate has moved since then. The stereo block filters a copy of the
 * input in the work buffers, so the original is still there for the dry mix.
 */
#include "dsp/effects/ThreeBandEQ.h"

#include <cmath>

#include "base/RealTime.h"
#include "dsp/effects/EffectSupport.h"
#include "dsp/filters/FilterMath.h"

void TDSP3BandEQ::SetLowGain(double x) {
  if (!fx::ClampInto(x, -15.0, 15.0)) return;
  LowGain = x;
  Recalculate();
}

void TDSP3BandEQ::SetMidGain(double x) {
  if (!fx::ClampInto(x, -15.0, 15.0)) return;
  MidGain = x;
  Recalculate();
}

void TDSP3BandEQ::SetHighGain(double x) {
  if (!fx::ClampInto(x, -15.0, 15.0)) return;
  HighGain = x;
  Recalculate();
}

void TDSP3BandEQ::SetFrequency(double x) {
  if (!fx::ClampInto(x, 1.0, 32767.0)) return;
  Frequency = x;
  Recalculate();
}

void TDSP3BandEQ::SetQ(double x) {
  if (!fx::ClampInto(x, 0.01, 0.99)) return;
  Q = x;
  Recalculate();
}

void TDSP3BandEQ::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  // Recomputes only if coefficients already exist; before the first setter or Recalculate they
  // remain zero and the output is silent.
  FollowRate();
}

void TDSP3BandEQ::Recalculate() {
  constexpr double kLn2Over6 = 0.115524530093324;
  const double r = Context->SampleRate;
  // The factor doubles for every 6 units: 6 gives 2, -6 gives 0.5 and 15 gives about 5.66.
  const double gL = std::exp(kLn2Over6 * LowGain);
  const double gM = std::exp(kLn2Over6 * MidGain);
  const double gH = std::exp(kLn2Over6 * HighGain);
  // At 48000 a setting of 1000 becomes about 1088 Hz, so the ratio to the rate, and with it w,
  // stays the same. The cap keeps w / 2 below a quarter turn, where the tangent has its pole; it
  // takes hold for settings above roughly 21940.
  double fc = Frequency * r / 44100.0;
  if (fc > r * 0.4975124378109453) fc = r * 0.4975124378109453;
  const double w = 6.2831854820251465 * fc / r;
  const double k = 1.0 / std::tan(w / 2.0);
  const double kq = k / Q;
  const double k2 = k * k;
  const double n = 1.0 / (1.0 + kq + k2);
  A1 = (2.0 - 2.0 * k2) * n;
  A2 = (1.0 - kq + k2) * n;
  // At 0 Hz the terms in gM and gH cancel and the response is gL; at Nyquist only gH is left. With
  // all three gains at 0 the numerator equals the denominator and the signal passes unchanged.
  B0 = (kq * gM + gL + k2 * gH) * n;
  B1 = (2.0 * gL - 2.0 * k2 * gH) * n;
  B2 = (gL - kq * gM + k2 * gH) * n;
  CoefficientRate = Context->SampleRate;
}

void TDSP3BandEQ::ProcessSample() {
  FollowRate();
  X0 = Input;
  double y = B0 * X0 + B1 * X1 + B2 * X2 - A1 * Y1 - A2 * Y2;
  // Done before y is stored, so the flushed value is also the one that feeds back.
  FilterDetail::KillDenormal(y);
  Output = y;
  // The older slot is filled first; the other way round, both would hold the newest sample.
  X2 = X1;
  X1 = X0;
  Y2 = Y1;
  Y1 = y;
}

void TDSP3BandEQ::ProcessBuffer(double* values) {
  FollowRate();
  const int32_t n = Context->SamplesPerMs;
  // The history lives in locals during the loop and is written back afterwards, so calls to this
  // routine and to ProcessSample can alternate without a break in the signal.
  double x1 = X1, x2 = X2, y1 = Y1, y2 = Y2;
  const double b0 = B0, b1 = B1, b2 = B2, a1 = A1, a2 = A2;
  for (int32_t i = 0; i < n; ++i) {
    const double x = values[i];
    double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    FilterDetail::KillDenormal(y);
    values[i] = y;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
  }
  if (n > 0) X0 = x1;
  X1 = x1;
  X2 = x2;
  Y1 = y1;
  Y2 = y2;
}

// ---- stereo block -------------------------------------------------------------------

TThreeBandEq::TThreeBandEq() : EqLeft(std::make_unique<TDSP3BandEQ>()), EqRight(std::make_unique<TDSP3BandEQ>()) {}

TThreeBandEq::~TThreeBandEq() = default;

void TThreeBandEq::SetRateContext(TDSPRateContext* given) {
  TDSPStereoEffect::SetRateContext(given);
  for (TDSP3BandEQ* eq : {EqLeft.get(), EqRight.get()}) {
    // Each equaliser works from the block's own context, so both channels see the same rate.
    eq->ShareRateContext();
    eq->SetRateContext(Context);
  }
}

void TThreeBandEq::ProcessStereo(double* left, double* right) {
  ZARVO_REALTIME_SCOPE();
  if (!HasWorkBuffers()) {
    PassDry(left, right);
    return;
  }
  const int32_t f = Frames();
  const double* n = Noise();
  double* eL = WorkLeft;
  double* eR = WorkRight;
  for (int32_t i = 0; i < f; ++i) {
    // The tiny noise keeps the filter out of the denormal range during silence. It goes only into
    // the copy, not into the dry signal.
    eL[i] = (n[i] + left[i]) * InputGain;
    eR[i] = (n[i] + right[i]) * InputGain;
  }
  EqLeft->ProcessBuffer(eL);
  EqRight->ProcessBuffer(eR);
  if (DrySilent) {
    for (int32_t i = 0; i < f; ++i) {
      left[i] = WetLeft * eL[i];
      right[i] = WetRight * eR[i];
    }
  } else {
    for (int32_t i = 0; i < f; ++i) {
      left[i] = WetLeft * eL[i] + DryLeft * left[i];
      right[i] = WetRight * eR[i] + DryRight * right[i];
    }
  }
}
