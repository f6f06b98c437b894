#pragma once
// Second-order filters of the bilinear Butterworth design: the resonant family
// (damping from the resonance, cutoff scale and offset, optional widening by
// the bandwidth) and the fixed-damping family (low, high, band-pass, band-reject).

#include "dsp/filters/DSPFilters1.h"

class TCustomButterworthFilter : public TDSPCustomFilter {
 public:
  TCustomButterworthFilter();

  void ClearBuffers() override;
  void ProcessSample() override { Output = Step(Input); }
  void ProcessValue(double& x) override;
  void Recalculate() override;
  void SetCutoffAndResonance(double cutoff, double resonance) override;
  void ProcessBlockFrom() override;
  // Final: ProcessBufferWith runs the same pass.
  void ProcessBuffer(double* values) final;
  void FlushDenormalState() override;
  // ProcessBuffer of this filter over `values` and of `twin` over
  // `twinValues` in one pass, when both have the same coefficients (filters
  // set alike); the same values as the two calls. False, with nothing run,
  // when the coefficients differ.
  bool ProcessBufferWith(TCustomButterworthFilter& twin, double* values, double* twinValues);

  double a0 = 0.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
  double CutoffOffset = 0.0;
  double CutoffScale = 1.0;

 protected:
  double Step(double x) {
    // The feedback of the newest output is added last: it is the only term
    // on the loop-carried path.
    const double y = (a0 * x + a1 * x1 + a2 * x2 - b2 * y2) - b1 * y1;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

class TButterworthFilterLP : public TCustomButterworthFilter {
 public:
  TButterworthFilterLP();
  void ProcessBlockFrom() override;
};

class TButterworthFilterHP : public TCustomButterworthFilter {
 public:
  TButterworthFilterHP();
};

class TLowLP1 : public TButterworthFilterLP {
 public:
  TLowLP1();
};

class TLowLP4 : public TButterworthFilterLP {
 public:
  TLowLP4();
};

class TCustomButterworthFilter2 : public TDSPCustomFilter {
 public:
  TCustomButterworthFilter2();

  void ClearBuffers() override;
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double C = 0.0;
  double D = 0.0;
  double a0 = 0.0, a1 = 0.0, a2 = 0.0, b1 = 0.0, b2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

 protected:
  // Rate-scaled cutoff, kept strictly below the half rate (see the .cpp).
  double DesignCutoff() const;
  double Step(double x) {
    const double y = (a0 * x + a1 * x1 + a2 * x2 - b2 * y2) - b1 * y1;
    x2 = x1;
    x1 = x;
    y2 = y1;
    y1 = y;
    return y;
  }
};

class TButterworthFilterLP2 : public TCustomButterworthFilter2 {
 public:
  void Recalculate() override;
};

class TButterworthFilterHP2 : public TCustomButterworthFilter2 {
 public:
  void Recalculate() override;
};

class TButterworthFilterBP2 : public TCustomButterworthFilter2 {
 public:
  void Recalculate() override;
};

class TButterworthFilterBR2 : public TCustomButterworthFilter2 {
 public:
  void Recalculate() override;
};
