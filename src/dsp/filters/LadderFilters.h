#pragma once
// Two four-stage low-pass ladders: one computed twice per sample (a half step
// at the interpolated input, then a full step), one with hyperbolic-tangent
// saturation in its feedback and at its output. Both map the cutoff 0..16384
// onto a fraction of the sample rate.

#include "dsp/filters/DSPFilters1.h"

class TMoogFilter : public TDSPCustomFilter {
 public:
  TMoogFilter();

  void SetRateContext(TDSPRateContext* given) override;
  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double Fc = 0.0;
  double FeedbackGain = 0.0;
  double MaxCutoffHz = 0.0;
  double CoefPerHz = 0.0;
  double PrevInput = 0.0;
  double sA1 = 0.0, sA2 = 0.0, sA3 = 0.0, sA4 = 0.0;
  double zA1 = 0.0, zA2 = 0.0, zA3 = 0.0, zA4 = 0.0;
  double sB1 = 0.0, sB2 = 0.0, sB3 = 0.0, sB4 = 0.0;
  double B = 0.0, BAverage = 0.0, G = 0.0, GAverage = 0.0, BPrevious = 0.0, GPrevious = 0.0;
  double FeedbackOut = 0.0;

 private:
  void UpdateRateValues();
  double Step(double x);
  bool StateHasDenormal() const;
};

class T303Filter : public TDSPCustomFilter {
 public:
  T303Filter();

  void SetRateContext(TDSPRateContext* given) override;
  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double Drive = 0.0, Kfcn = 0.0, Kp = 0.0, KRes = 0.0, Kp1h = 0.0;
  double ay1 = 0.0, ax1 = 0.0, ay2 = 0.0, ay1Prev = 0.0, ay3 = 0.0, ay2Prev = 0.0, aOut = 0.0, ay3Prev = 0.0;
  double FbNext = 0.0, FbPrev = 0.0;
  double MaxCutoffHz = 0.0;
  double CutoffScale = 1.0;
  double CutoffOffset = 0.0;

 private:
  double Step(double x);
};

class TLowLP3 : public T303Filter {
 public:
  TLowLP3();
};
