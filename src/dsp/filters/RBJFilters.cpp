/*
 * Turns cutoff, resonance and bandwidth settings into the coefficients of a second-order section
 * and runs samples through it. Each derived Recalculate calls its parent's first, so WorkCutoff,
 * WorkResonance and WorkBandwidth are mapped before Omega and Alpha are derived; the concrete
 * class then fills the raw a and b values and calls NormalizeCoefficients. Step and BiquadRun use
 * only the normalised copies, which stay zero, and the output silent, until a concrete Recalculate
 * has run.
 */
#include "dsp/filters/RBJFilters.h"

#include <cmath>

#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

namespace {
// The cookbook's ln(2)/2 at full precision: in single precision it moves the
// band-pass, notch and all-pass coefficients by more than 1e-9.
constexpr double kHalfLn2 = 0.34657359027997264;
}  // namespace

TCustomRBJFilter::TCustomRBJFilter() {
  CutoffMin = 0.001;
  CutoffMax = 22500.0;
  ResonanceMin = 0.001;
  ResonanceMax = 0.999;
  BandwidthMin = 0.001;
  BandwidthMax = 0.999;
}

void TCustomRBJFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  y1 = x1 = y2 = x2 = 0.0;
}

void TCustomRBJFilter::ProcessSample() { Output = Step(Input); }

void TCustomRBJFilter::ProcessBuffer(double* values) {
  BiquadRun(values, Context->SamplesPerMs, nb0, nb1, nb2, na1, na2, x1, x2, y1, y2);
  FlushDenormalState();
}

void TCustomRBJFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(x1, x2, y1, y2);
}

// Divides through by a0 so that the per-sample recurrence needs no division. If a0 is zero, all
// five results become zero and the section outputs silence rather than infinities or NaN.
void TCustomRBJFilter::NormalizeCoefficients() {
  if (a0 != 0.0) {
    nb0 = b0 / a0;
    nb1 = b1 / a0;
    nb2 = b2 / a0;
    na1 = a1 / a0;
    na2 = a2 / a0;
  } else {
    nb0 = nb1 = nb2 = na1 = na2 = 0.0;
  }
}

// The design frequency goes to WorkCutoff.
void TCustomRBJFilter::Recalculate() {
  // The ceiling follows the sample rate, 11760 at 48000 Hz. It holds Omega to about 0.49 pi, where
  // the sine is positive, so the bandwidth-driven classes can divide by SinOmega.
  CutoffMax = 0.245 * Context->SampleRate;
  double w = (CutoffScale * Cutoff + CutoffOffset) * kInv22050_32 * CutoffMax;
  ClampDouble(w, CutoffMin, CutoffMax);
  WorkCutoff = w;
  MapResonance();
  MapBandwidth();
}

void TRBJFilter::Recalculate() {
  TCustomRBJFilter::Recalculate();
  Omega = kTwoPi32 * WorkCutoff / Context->SampleRate;
  SinOmega = std::sin(Omega);
  CosOmega = std::cos(Omega);
  // This is sin / (2Q) with Q = 32 * WorkResonance: a WorkResonance of 0.5 means Q 16.
  // WorkResonance must not be zero here.
  Alpha = SinOmega / (64.0 * WorkResonance);
}

void TRBJFilterLP::Recalculate() {
  TRBJFilter::Recalculate();
  const double cs = CosOmega;
  // Numerator and denominator both sum to 2(1 - cs), so the gain at DC is 1 whatever the
  // resonance.
  b0 = 0.5 * (1.0 - cs);
  b1 = 1.0 - cs;
  b2 = 0.5 * (1.0 - cs);
  a0 = 1.0 + Alpha;
  a1 = -2.0 * cs;
  a2 = 1.0 - Alpha;
  NormalizeCoefficients();
}

void TRBJFilterHP::Recalculate() {
  TRBJFilter::Recalculate();
  const double cs = CosOmega;
  // The three b values sum to zero, which blocks DC; at half the sample rate both polynomials come
  // to 2(1 + cs), a gain of 1.
  b0 = 0.5 * (1.0 + cs);
  b1 = -(1.0 + cs);
  b2 = 0.5 * (1.0 + cs);
  a0 = 1.0 + Alpha;
  a1 = -2.0 * cs;
  a2 = 1.0 - Alpha;
  NormalizeCoefficients();
  SetCutoff(25.0);
}

TRBJFilterBTP::TRBJFilterBTP() { BandwidthFactor = 1.0; }

void TRBJFilterBTP::Recalculate() {
  TCustomRBJFilter::Recalculate();
  Omega = TwoPiOverRate * WorkCutoff;
  SinOmega = std::sin(Omega);
  CosOmega = std::cos(Omega);
  // The ratio Omega / SinOmega makes up for the frequency warping of the digital design, so the
  // width in octaves holds better at high cutoffs.
  Alpha = SinOmega * std::sinh(kHalfLn2 * WorkBandwidth * BandwidthFactor * Omega / SinOmega);
}

TRBJFilterAPF::TRBJFilterAPF() { BandwidthFactor = 10.0; }

void TRBJFilterAPF::Recalculate() {
  TRBJFilterBTP::Recalculate();
  const double cs = CosOmega;
  // The numerator is the denominator in reverse order (b0 = a2, b1 = a1, b2 = a0), which keeps the
  // magnitude at 1 and changes only the phase. Edit both sides together.
  b0 = 1.0 - Alpha;
  b1 = -2.0 * cs;
  b2 = 1.0 + Alpha;
  a0 = 1.0 + Alpha;
  a1 = -2.0 * cs;
  a2 = 1.0 - Alpha;
  NormalizeCoefficients();
}

void TRBJFilterBPFS::Recalculate() {
  TRBJFilterBTP::Recalculate();
  const double cs = CosOmega;
  // The gain at the centre frequency equals WorkResonance, since b0 is that multiple of Alpha.
  b0 = WorkResonance * Alpha;
  b1 = 0.0;
  b2 = -WorkResonance * Alpha;
  a0 = 1.0 + Alpha;
  a1 = -2.0 * cs;
  a2 = 1.0 - Alpha;
  NormalizeCoefficients();
}

void TRBJFilterBPFP::Recalculate() {
  TRBJFilterBTP::Recalculate();
  const double cs = CosOmega;
  b0 = Alpha;
  b1 = 0.0;
  b2 = -Alpha;
  a0 = 1.0 + Alpha;
  a1 = -2.0 * cs;
  a2 = 1.0 - Alpha;
  NormalizeCoefficients();
}

TRBJFilterNotch::TRBJFilterNotch() { BandwidthFactor = 10.0; }

void TRBJFilterNotch::Recalculate() {
  TRBJFilterBTP::Recalculate();
  const double cs = CosOmega;
  b0 = 1.0;
  b1 = -2.0 * cs;
  b2 = 1.0;
  a0 = 1.0 + Alpha;
  a1 = -2.0 * cs;
  a2 = 1.0 - Alpha;
  NormalizeCoefficients();
}

void TRBJFilterPeakIngEQ::Recalculate() {
  TCustomRBJFilter::Recalculate();
  // WorkResonance becomes a power of ten and A its value; the gain at the centre is A squared. A
  // mapped 0.5 gives 0.98375, A about 9.63 and a boost of about 39 dB.
  WorkResonance = 1.9675 * WorkResonance;
  A = std::exp(2.302585092994 * WorkResonance);
  Omega = TwoPiOverRate * WorkCutoff;
  SinOmega = std::sin(Omega);
  CosOmega = std::cos(Omega);
  // With Alpha at zero the b and a values coincide, so the section has unity gain instead of a NaN
  // from 0 / 0.
  Alpha = SinOmega == 0.0 ? 0.0 : SinOmega * std::sinh(kHalfLn2 * WorkBandwidth * Omega / SinOmega);
  const double cs = CosOmega;
  b0 = 1.0 + Alpha * A;
  b1 = -2.0 * cs;
  b2 = 1.0 - Alpha * A;
  a0 = 1.0 + Alpha / A;
  a1 = -2.0 * cs;
  a2 = 1.0 - Alpha / A;
  NormalizeCoefficients();
}

void TRBJFilterShelf::Recalculate() {
  TCustomRBJFilter::Recalculate();
  Omega = TwoPiOverRate * WorkCutoff;
  SinOmega = std::sin(Omega);
  CosOmega = std::cos(Omega);
  double g = 16.0 * WorkResonance;
  if (g < 0.001) g = 0.001;
  // From here on WorkResonance holds the shelf gain in dB: a mapped 0.5 becomes 8 dB, A about
  // 1.585.
  WorkResonance = g;
  const double s = Bandwidth;
  WorkBandwidth = s;
  // 10^(g/40): ln(10)/40 at full precision (a 15-digit rounding of it is
  // off in the tenth digit, enough to move the coefficients by 1e-9).
  A = std::exp(0.05756462732485115 * g);
  // The slope s is the unmapped Bandwidth and must be above zero. Up to s = 1 the radicand is at
  // least 2A, so the root is real.
  Beta = std::sqrt((A * A + 1.0) / s - (A - 1.0) * (A - 1.0));
  BetaSin = SinOmega * Beta;
}

void TRBJFilterLowShelf::Recalculate() {
  TRBJFilterShelf::Recalculate();
  const double cs = CosOmega;
  b0 = A * ((A + 1.0) - (A - 1.0) * cs + BetaSin);
  b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
  b2 = A * ((A + 1.0) - (A - 1.0) * cs - BetaSin);
  a0 = (A + 1.0) + (A - 1.0) * cs + BetaSin;
  a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
  a2 = (A + 1.0) + (A - 1.0) * cs - BetaSin;
  NormalizeCoefficients();
}

void TRBJFilterHighShelf::Recalculate() {
  TRBJFilterShelf::Recalculate();
  const double cs = CosOmega;
  b0 = A * ((A + 1.0) + (A - 1.0) * cs + BetaSin);
  b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
  b2 = A * ((A + 1.0) + (A - 1.0) * cs - BetaSin);
  a0 = (A + 1.0) - (A - 1.0) * cs + BetaSin;
  a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
  a2 = (A + 1.0) - (A - 1.0) * cs - BetaSin;
  NormalizeCoefficients();
}

TLowLP2::TLowLP2() {
  // The scaled setting runs from 340 at Cutoff 0 to 1340 at Cutoff 16000, which confines the
  // filter to low frequencies.
  CutoffScale = 0.0625;
  CutoffOffset = 340.0;
}
