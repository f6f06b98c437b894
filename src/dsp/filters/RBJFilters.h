/*
 * Declares a family of biquad filters that share one recurrence and one set of state, and differ
 * only in how Recalculate derives the coefficients. The intermediate classes supply Alpha or the
 * shelf terms, and the leaf classes turn these into a response.
 */
#pragma once
// Second-order sections after the Audio EQ Cookbook formulas: low-pass,
// high-pass, the two band-passes, notch, all-pass, peaking equaliser and shelves.

#include "dsp/filters/DSPFilters1.h"

class TCustomRBJFilter : public TDSPCustomFilter {
 public:
  TCustomRBJFilter();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;
  // Must run after every change to the raw coefficients, because Step never reads those.
  virtual void NormalizeCoefficients();

  double nb0 = 0.0, nb1 = 0.0, nb2 = 0.0, na1 = 0.0, na2 = 0.0;
  // The last two inputs and outputs; ClearBuffers zeroes them, while a coefficient change leaves
  // them in place.
  double y1 = 0.0, x1 = 0.0, y2 = 0.0, x2 = 0.0;
  double a0 = 0.0, b0 = 0.0, a1 = 0.0, b1 = 0.0, a2 = 0.0, b2 = 0.0;
  double CutoffScale = 1.0;
  double CutoffOffset = 0.0;
  // Square root of the linear peak or shelf gain; the other responses leave it at 0.
  double A = 0.0;
  double Omega = 0.0;
  double BetaSin = 0.0;
  double SinOmega = 0.0;
  double CosOmega = 0.0;
  double Alpha = 0.0;
  double Beta = 0.0;

 protected:
  // Direct form I. The older history slot is filled before the newer one is overwritten; swapping
  // those lines would lose a sample of delay.
  double Step(double x) {
    const double y = (nb0 * x + nb1 * x1 + nb2 * x2 - na2 * y2) - na1 * y1;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

// Q-driven: Q = 32 x the mapped resonance.
class TRBJFilter : public TCustomRBJFilter {
 public:
  void Recalculate() override;
};

class TRBJFilterLP : public TRBJFilter {
 public:
  void Recalculate() override;
};

// Runs with its cutoff held at 25.
class TRBJFilterHP : public TRBJFilter {
 public:
  void Recalculate() override;
};

// Bandwidth-driven (octaves).
class TRBJFilterBTP : public TCustomRBJFilter {
 public:
  TRBJFilterBTP();
  void Recalculate() override;
  // Multiplies WorkBandwidth into octaves: at a factor of 10, a WorkBandwidth of 0.2 is two
  // octaves wide.
  double BandwidthFactor = 1.0;
};

class TRBJFilterAPF : public TRBJFilterBTP {
 public:
  TRBJFilterAPF();
  void Recalculate() override;
};

class TRBJFilterBPFS : public TRBJFilterBTP {
 public:
  void Recalculate() override;
};

class TRBJFilterBPFP : public TRBJFilterBTP {
 public:
  void Recalculate() override;
};

class TRBJFilterNotch : public TRBJFilterBTP {
 public:
  TRBJFilterNotch();
  void Recalculate() override;
};

class TRBJFilterPeakIngEQ : public TCustomRBJFilter {
 public:
  void Recalculate() override;
};

class TRBJFilterShelf : public TCustomRBJFilter {
 public:
  void Recalculate() override;
};

class TRBJFilterLowShelf : public TRBJFilterShelf {
 public:
  void Recalculate() override;
};

class TRBJFilterHighShelf : public TRBJFilterShelf {
 public:
  void Recalculate() override;
};

class TLowLP2 : public TRBJFilterLP {
 public:
  TLowLP2();
};
