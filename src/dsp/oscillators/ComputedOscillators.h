#pragma once
// Oscillators that compute their wave from the phase (counted in cycles):
// saw, square, triangles, sine, cosine, parabola, a coupled-form sine/cosine
// pair and the band-limited saw built from a closed-form impulse train.
// Threads as TDSPBaseOscillator.

#include "dsp/oscillators/DSPBaseOscillator.h"

// Phase in cycles kept between 2 and 32; only the fraction matters.
class TDSPGenOsc : public TDSPBaseOscillator {
 public:
  TDSPGenOsc();
  static double Frac(double x) { return x - __builtin_floor(x); }
};

class TSawOsc1 : public TDSPGenOsc {
 public:
  void ProcessSample() override { Output = 2.0 * Frac(Phase + 0.5) - 1.0; }
  void ProcessBuffer(double* values) override;
  // Half a cycle apart from the other paths: 2 frac(ph) - 1.
  void ProcessBlock() override;
};

class TSquareOsc1 : public TDSPGenOsc {
 public:
  void ProcessSample() override { Output = Shape > Frac(Phase) ? 1.0 : -1.0; }
  void ProcessBuffer(double* values) override;
};

class TTriangleOsc1 : public TDSPGenOsc {
 public:
  static double Value(double ph, double shape) {
    const double a = Frac(ph + 0.25);
    return shape > a ? 4.0 * a - 1.0 : 3.0 - 4.0 * a;
  }
  void ProcessSample() override { Output = Value(Phase, Shape); }
  void ProcessBuffer(double* values) override;
};

class TTriangleOsc2 : public TDSPGenOsc {
 public:
  void ProcessSample() override { Output = (__builtin_fabs(Frac(Phase) - 0.5) - 0.25) * 2.5; }
  void ProcessBuffer(double* values) override;
};

// sin 2 pi phase by dsp::SinCycles on every path, so all paths agree bit for bit.
class TSineOsc1 : public TDSPGenOsc {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  void ProcessBlock() override;
  // n sines (at most kMaxTickedSines), each ticked as
  // TDSPOscillator::TickWithPhaseOffset ticks its inner oscillator: the sine
  // at its phase plus its offset (a non-finite offset counts as none), then
  // Advance. Several sines at a time.
  static constexpr int32_t kMaxTickedSines = 48;
  static void TickWithOffsets(TSineOsc1* const* osc, const double* offsets, int32_t n);
  // steps phase steps of TickWithOffsets alone for each of n sines whose
  // outputs nobody reads until a later tick: Output is left as it was.
  static void AdvancePhases(TSineOsc1* const* osc, int32_t n, int32_t steps);
  // count samples of n sines (at most 8) into values[j], each as ProcessSample
  // then Advance (Output the last); their phase steps interleaved so that no
  // sine waits on another's additions.
  static void RenderRuns(TSineOsc1* const* osc, double* const* values, int32_t n, int32_t count);

 private:
  // Advance, written out.
  void StepPhase() {
    double p = Phase + Increment;
    if (p > PhaseLimit) {
      p -= WrapPeriod;
      if (!(p <= PhaseLimit && p >= PhaseLimit - 2.0 * WrapPeriod)) {
        Phase = p;
        ReduceRunaway();
        p = Phase;
      }
    }
    Phase = p;
  }
};

class TCosineOsc1 : public TDSPGenOsc {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

// Phase over (-2, 2], one period per 4 units; +24 semitones restores the pitch.
class TParabolaOsc1 : public TDSPGenOsc {
 public:
  TParabolaOsc1();
  void ProcessSample() override { Output = Phase * (2.0 - __builtin_fabs(Phase)); }
  void ProcessBuffer(double* values) override;
};

// Coupled-form recursion; silent until the first ResetPhase.
class TSineCososc1 : public TDSPGenOsc {
 public:
  void SetPitch(double note) override;
  void ResetPhase() override;
  double K = 0.0;
  double S = 0.0;
  double C = 0.0;

 protected:
  void Step() {
    S -= K * C;
    C += K * S;
  }
  // A blown-up state (never from valid input) restarts instead of latching.
  void Guard() {
    if (!OscFinite(S) || !OscFinite(C)) S = C = 0.0;
  }
};

class TSineOsc3 : public TSineCososc1 {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

class TCosineOsc2 : public TSineCososc1 {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
};

// Band-limited impulse train integrated into a saw. The train keeps its own
// phase; the base phase advances but is not read.
class TDSPBlitOscillator : public TDSPGenOsc {
 public:
  TDSPBlitOscillator();
  void ProcessSample() override { Output = NextValue(); }
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  // Stores three times the value set.
  void SetAmplitude(double a) override;
  void InitBlitState(double rollOff, double cutoff);

  double RollOffParam = 0.0;
  double CutoffParam = 0.0;
  double TrainPhase = 0.0;
  double R = 0.0;
  double LastIncrement = 0.0;
  double P = 0.0;
  double PrevIn = 0.0;
  double PrevOut = 0.0;
  double D = 0.0;
  double B = 0.0;
  double M = 0.0;
  double W = 0.0;
  double WM = 0.0;

 protected:
  double NextValue();
  void StartCycle(double x);
};

class TBlitSawOsc1 : public TDSPBlitOscillator {
 public:
  TBlitSawOsc1();
  void ProcessBuffer(double* values) override;
  void ProcessBlock() override;
  void SetBlitCutoff(double x);
  void SetBlitRollOff(double x);
};
