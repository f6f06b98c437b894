/*
 * Declares two separate families, both built on TDSPCustomFilter, plus the pinking filter. In the
 * simple family the base holds rate-derived factors and one state variable, and subclasses replace
 * the processing. In the pole family the base does the processing and subclasses replace only
 * Recalculate.
 */
#pragma once
// The light filters: one-pole low- and high-pass, a two-pole state-variable
// low-pass, a 1/f shaper, a pass-through, a DC blocker, a first-order all-pass
// and a three-pole pinking filter.

#include "dsp/filters/DSPFilters1.h"

class TCustomSimpleFilter : public TDSPCustomFilter {
 public:
  TCustomSimpleFilter();

  void SetRateContext(TDSPRateContext* given) override;
  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double MaxCutoffHz = 0.0;
  // Converts a frequency in Hz to radians per sample, which serves directly as the filter step;
  // this approximation holds for cutoffs well below the sample rate.
  double RadPerHz = 0.0;
  // Low-pass memory in the one-pole filters, band-pass memory in TSimpleLP2Pole.
  double s = 0.0;

 protected:
  void UpdateRateValues();
};

// Passes the signal; its setters only store.
class TDummyFilter : public TCustomSimpleFilter {
 public:
  void ProcessSample() override;
  void Recalculate() override {}
  // Processing is in place, so leaving the buffer untouched is the pass-through.
  void ProcessBuffer(double* /*values*/) override {}
  void SetCutoff(double x) override { Cutoff = x; }
  void SetResonance(double x) override { Resonance = x; }
  void SetBandwidth(double x) override { Bandwidth = x; }
};

class TSimpleLP : public TCustomSimpleFilter {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

class TSimpleHP : public TCustomSimpleFilter {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

// Adds the second state and the damping for two-pole subclasses; it keeps the inherited
// pass-through ProcessSample, so a subclass has to supply the filtering.
class TSimpleFilter2 : public TCustomSimpleFilter {
 public:
  void ClearBuffers() override;
  void Recalculate() override;
  void FlushDenormalState() override;
  double s2 = 0.0;
};

class TSimpleLP2Pole : public TSimpleFilter2 {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

// Two one-pole low-passes in series, with some of the dry input mixed in between them.
class TSimple1F2Pole : public TCustomSimpleFilter {
 public:
  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double DryMix = 0.0, LpMix = 0.0, K1 = 0.0, K2 = 0.0, OutGain = 0.0;
  double s2 = 0.0;

 private:
  double Step(double x);
};

class TCustomPoleFilter : public TDSPCustomFilter {
 public:
  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double PoleCutoff = 0.0;
  // With the default zeros the filter is silent until a subclass's Recalculate sets them.
  double b0 = 0.0, b1 = 0.0, a1 = 0.0;
  double x0 = 0.0, x1 = 0.0, y1 = 0.0;
};

class TPoleDCBlockFilter : public TCustomPoleFilter {
 public:
  void Recalculate() override;
};

class TPoleAllpassFilter : public TCustomPoleFilter {
 public:
  void Recalculate() override;
};

class TPinkNoiseFilter : public TDSPCustomFilter {
 public:
  TPinkNoiseFilter();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  // Integrator states from slowest to fastest decay: p0, p1, p2.
  double p0 = 0.0, p1 = 0.0, p2 = 0.0;

 private:
  double Step(double x);
};
