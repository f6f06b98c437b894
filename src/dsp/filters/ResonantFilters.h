#pragma once
// Resonant low-pass filters of cascaded one-pole stages with feedback from the
// last stage: three four-stage ladders and one two-state resonant low-pass.
// Each maps the cutoff itself (no rate scaling of the base).

#include "dsp/filters/DSPFilters1.h"

class T24DBResonantFilterLP : public TDSPCustomFilter {
 public:
  T24DBResonantFilterLP();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double FSquared = 0.0, FFourth = 0.0, InputGain = 0.0, Decay = 0.0;
  double out1 = 0.0, in1 = 0.0, out2 = 0.0, in2 = 0.0, out3 = 0.0, in3 = 0.0, out4 = 0.0, in4 = 0.0;

 private:
  double Step(double x);
};

// Ladder with cubic saturation; output mode 0 low-pass, 1 high-pass, 2 band-pass.
class TCustom24dBResonantFilter : public TDSPCustomFilter {
 public:
  TCustom24dBResonantFilter();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double P = 0.0;
  double b0 = 0.0, b1 = 0.0, b2 = 0.0, b3 = 0.0, b4 = 0.0;
  double t1 = 0.0, t2 = 0.0;

 protected:
  // Runs the ladder on the driven input and answers that input (after feedback).
  double Ladder(double drivenInput);
  double ModeOutput(double v) const;
  template <int kMode>
  void RunFixed(double* values, double drive, double gain);
};

class T24DBResonantFilterLP2 : public TCustom24dBResonantFilter {
 public:
  T24DBResonantFilterLP2();
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

class T24DBResonantFilterHP2 : public TCustom24dBResonantFilter {
 public:
  T24DBResonantFilterHP2();
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

class T24DBResonantFilterBP2 : public TCustom24dBResonantFilter {
 public:
  T24DBResonantFilterBP2();
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

class T24DBResonantFilter3 : public TDSPCustomFilter {
 public:
  T24DBResonantFilter3();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double y1 = 0.0, y2 = 0.0, y3 = 0.0, y4 = 0.0;
  double oldx = 0.0, oldy1 = 0.0, oldy2 = 0.0, oldy3 = 0.0;
  double K = 0.0, P = 0.0;

 private:
  double Step(double x);
};

class TXResonantFilter1 : public TDSPCustomFilter {
 public:
  TXResonantFilter1();

  void ClearBuffers() override;
  void ProcessSample() override;
  void Recalculate() override;
  void ProcessBuffer(double* values) override;
  void FlushDenormalState() override;

  double buf0 = 0.0, buf1 = 0.0, Feedback = 0.0;

 private:
  double Step(double x);
};
