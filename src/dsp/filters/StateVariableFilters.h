#pragma once
// Two-pole filters: the state-variable family (one core, five outputs, run
// twice per sample), a notch limited to the 16-bit range, a resonator with its
// bandwidth in Hz, and the two C filters (normalised band-pass, clipped all-pass).

#include "dsp/filters/DSPFilters1.h"

class TCustomStateVariableFilter : public TDSPCustomFilter {
 public:
  TCustomStateVariableFilter();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double F = 0.0;
  double Q2 = 0.0;
  double InputGain = 0.0;
  int16_t Passes = 2;
  double High = 0.0, Band = 0.0, Low = 0.0, Peak = 0.0, Notch = 0.0;
  // Factor on the state after each sample: 1 unless the settings would make
  // the core ring on by itself, then just enough to let it die away.
  double StateDamping = 1.0;

 private:
  double Step(double x);
};

class TStateVariableFilterLP : public TCustomStateVariableFilter {
 public:
  TStateVariableFilterLP();
};

class TStateVariableFilterHP : public TCustomStateVariableFilter {
 public:
  TStateVariableFilterHP();
};

class TStateVariableFilterBP : public TCustomStateVariableFilter {
 public:
  TStateVariableFilterBP();
};

class TStateVariableFilterNOTCH : public TCustomStateVariableFilter {
 public:
  TStateVariableFilterNOTCH();
};

class TStateVariableFilterPEAKING : public TCustomStateVariableFilter {
 public:
  TStateVariableFilterPEAKING();
};

class TIIRNotchFilter : public TDSPCustomFilter {
 public:
  TIIRNotchFilter();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double a1 = 0.0, b1 = 0.0, b2 = 0.0, CosW = 0.0, Gain = 0.0;
  double x1 = 0.0, x2 = 0.0, y = 0.0, y1 = 0.0, y2 = 0.0;

 private:
  double Step(double x);
};

class TResonatorFilter2 : public TDSPCustomFilter {
 public:
  TResonatorFilter2();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double a0 = 0.0, b1 = 0.0, R = 0.0;
  double y1 = 0.0, y2 = 0.0;

 private:
  double Step(double x);
};

// Base of the two C filters: its own processing leaves the output as it is.
// Clearing resets the state and keeps the coefficients, so a cleared filter
// goes on filtering instead of falling silent until its next parameter change.
class TCustomCFilter : public TDSPCustomFilter {
 public:
  TCustomCFilter();

  void ClearBuffers() override;
  void ProcessSample() override {}
  void Recalculate() override {}

  double y1 = 0.0, y2 = 0.0, x1 = 0.0, x2 = 0.0;
  double c0 = 0.0, c1 = 0.0, c2 = 0.0, d1 = 0.0, d2 = 0.0;
};

class TCFilterXBP : public TCustomCFilter {
 public:
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

 private:
  double Step(double x);
};

// Its pole radius may exceed 1; the clip level is what bounds it.
class TCFilterXPhaser : public TCustomCFilter {
 public:
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double ClipLevel = 0.0;

 private:
  double Step(double x);
};
