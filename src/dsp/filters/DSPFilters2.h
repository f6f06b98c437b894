#pragma once
// A biquad that designs its coefficients from analog prototypes through the
// bilinear transform, with an output gate and limit, and its leaves: a
// resonant low-pass, two peaking equalisers and two formant filters.

#include "dsp/filters/DSPFilters1.h"

class TBiquadFilter1Base : public TDSPCustomFilter {
 public:
  TBiquadFilter1Base();

  void SetRateContext(TDSPRateContext* given) override;
  void ClearBuffers() override;
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  // Design routines; frequencies in Hz. Each ends by setting the five coefficients.
  virtual double WarpFrequency(double f);
  virtual double WarpFrequencyCot(double f);
  virtual void SetAnalogPrototype(double num0, double num1, double num2, double den0, double den1, double den2);
  virtual void DesignHighShelf(double freq, double q, double gain, double rate);
  virtual void DesignLowShelf(double freq, double q, double gain, double rate);
  virtual void DesignPeak(double freq, double q, double boost, double rate, double gain);
  virtual void DesignLowPass1(double f);
  virtual void DesignHighPass1(double f);
  virtual void DesignShelf1(double f);
  virtual void DesignAllPass1(double f);
  virtual void DesignAllPass2(double f, double y);
  virtual void DesignBandPass(double freq, double bandwidth, double rate);
  virtual void DesignNotch(double f);
  virtual void SetIntegrator();
  virtual void DesignLowPass2(double f, double peak);
  virtual void DesignHighPass2(double ratio, double peak);

  double FormantRate = 0.0;
  double WarpMaxHz = 0.0;
  double A1 = 0.0, A2 = 0.0, B0 = 0.0, B1 = 0.0, B2 = 0.0;
  double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

 private:
  void UpdateRateValues();
  double Step(double x);
};

class TBiquadFilter1 : public TBiquadFilter1Base {};

class TBiquadFilter14PoleEQ1 : public TBiquadFilter1 {
 public:
  void Recalculate() override;
};

class TBiquadFilter14PoleEQ2 : public TBiquadFilter1 {
 public:
  void Recalculate() override;
};

class TBiquadFilter14PoleLP : public TBiquadFilter1 {
 public:
  void Recalculate() override;
};

class TBiquadFilter1Vocal1 : public TBiquadFilter1 {
 public:
  TBiquadFilter1Vocal1();
  void Recalculate() override;
};

class TBiquadFilter1Vocal2 : public TBiquadFilter1 {
 public:
  TBiquadFilter1Vocal2();
  void Recalculate() override;
};

// The line through (0, first), (120, middle), (240, last); extrapolates beyond.
double InterpolateFormant(double pos, double first, double middle, double last);
