#pragma once
// Delay-line kernels: plain, looped and interpolated delays, the feedback
// bases, and on them the comb, all-pass and waveguide kernels. One value per
// call: the owner stores Input, calls ProcessSample and reads Output; the
// designer's modules can instead install a port routine (UsePortRoutines)
// that reads delay, feedback, pitch or damping, offset and probability from
// input ports 1-5 on every sample.
//
// Threads: SetMaxLength allocates (GUI thread, under the audio lock while the
// kernel renders); every other setter and every Process routine is real-time
// safe. Whatever the values given, positions stay inside the line: the delay
// is held below the line length, a ring's read step below the ring length,
// and NaN delay times, pitches and offsets are ignored.

#include <cstdint>
#include <vector>

#include "dsp/effects/EffectSupport.h"
#include "engine/DSPBase.h"

// Ports of a delay kernel whose values a port routine reads every sample.
enum class TDelayPorts : uint8_t {
  None,                  // the plain routines over port 0; setters do the rest
  Delay,                 // port 1
  DelayFeedback,         // ports 1, 2
  Feedback,              // port 2
  DelayFeedbackPitch,    // ports 1, 2, 3 (pitch)
  DelayFeedbackDamping,  // ports 1, 2, 3 (damping)
  AllControls,           // ports 1-5
};

class TDSPDelay : public TDSPControl {
 public:
  // The longest line a kernel allocates, in samples.
  static constexpr int32_t kMaxLineLength = 1 << 22;
  static constexpr int32_t kLineMargin = 22;

  TDSPDelay();
  ~TDSPDelay() override;

  void ProcessSample() override;
  // Samples per unit from the rate context; nothing else.
  void Recalculate() override;

  virtual void AdvanceIndex();
  virtual void SetDelayTime(double x);
  virtual void SetFeedback(double x);  // -0.999..0.999
  virtual void SetPitch(double note);

  // Line of ms milliseconds (allocates, zeroes); at least 2 and at most
  // kMaxLineLength samples; the delay time is applied again.
  void SetMaxLength(int32_t ms);
  void FreeLine();
  void SetTimeUnit(int32_t unit);  // 1 seconds, else milliseconds
  void SetDamping(double x);       // 0..1
  void SetOffset(double x) { Offset = x; }
  void SetProbability(double x);   // 0..1

  // Installs the block and sample routine of the given ports.
  void UsePortRoutines(TDelayPorts ports);

  // The twelve port routines (block form, sample form at CurrentVoiceIndex).
  void BlockDelay() { RunPortBlock(kPortDelay); }
  void SampleDelay() { RunPortSample(kPortDelay); }
  void BlockDelayFeedback() { RunPortBlock(kPortDelay | kPortFeedback); }
  void SampleDelayFeedback() { RunPortSample(kPortDelay | kPortFeedback); }
  void BlockFeedback() { RunPortBlock(kPortFeedback); }
  void SampleFeedback() { RunPortSample(kPortFeedback); }
  void BlockDelayFeedbackPitch() { RunPortBlock(kPortDelay | kPortFeedback | kPortPitch); }
  void SampleDelayFeedbackPitch() { RunPortSample(kPortDelay | kPortFeedback | kPortPitch); }
  void BlockDelayFeedbackDamping() { RunPortBlock(kPortDelay | kPortFeedback | kPortDamping); }
  void SampleDelayFeedbackDamping() { RunPortSample(kPortDelay | kPortFeedback | kPortDamping); }
  void BlockAllControls() { RunPortBlock(kPortDelay | kPortFeedback | kPortPitch | kPortOffsetProbability); }
  void SampleAllControls() { RunPortSample(kPortDelay | kPortFeedback | kPortPitch | kPortOffsetProbability); }

  const double* LineData() const { return Line.data(); }

  double DampCoefficient = 0.0;
  double DampComplement = 0.0;
  double DampValue = 0.0;
  int32_t TimeUnit = 0;
  double Pitch = -1000.0;
  int32_t LineSize = -1;  // bytes, -1 without a line
  double Probability = 1.0;
  double Offset = 0.0;
  double ReadStep = 0.001;
  double WaveguidePosition = 0.0;
  double UnitFactor = 1.0;
  double SamplesPerUnit = 44.0;
  double Fraction = 0.0;
  double RingPosition = 0.0;
  double DelayTime = -1.0;
  double DelaySamples = 100.0;
  double Feedback = 0.0;
  int32_t MaxLength = 2048;
  int32_t LineLength = 0;
  int32_t ReadIndex = 0;
  int32_t NextIndex = 0;
  int32_t WriteIndex = 0;
  int32_t IntegerDelay = 0;

 protected:
  static constexpr unsigned kPortDelay = 1, kPortFeedback = 2, kPortPitch = 4, kPortDamping = 8,
                            kPortOffsetProbability = 16;
  // The plain steps of SetDelayTime (no index wraps); false for NaN.
  bool ApplyDelayTime(double x);
  // The ring forms: ring length N = trunc(D) + 1, read step N / D, ring position wrapped.
  void MakeRing();
  // A read step held in 0..N (exclusive), so one subtraction wraps a position.
  void HoldReadStep();
  // Reads the ports in mask at index i, then one sample from port 0.
  void PortStep(unsigned mask, int32_t i);
  void RunPortBlock(unsigned mask);
  void RunPortSample(unsigned mask);
  // x into [0, n); NaN and infinities give 0.
  static double WrapInto(double x, double n);

  std::vector<double> Line;
  double* L = nullptr;  // Line.data()
};

class TDSPIntegerDelay : public TDSPDelay {};

class TDSPDelaySetLength : public TDSPDelay {
 public:
  TDSPDelaySetLength();
  void SetDelayTime(double x) override;
};

class TDSPLoopDelay : public TDSPDelaySetLength {
 public:
  void ProcessSample() override;
};

class TDSPFbkDelaySetLength : public TDSPDelaySetLength {};

// Fractional ring length and read step: base of the fractional combs and all-passes.
class TDSPFbkDelayBase : public TDSPDelaySetLength {
 public:
  TDSPFbkDelayBase();
  void SetDelayTime(double x) override;
  void SetPitch(double note) override;

 protected:
  // Read at the ring position: i, j, f and the interpolated value.
  double RingRead(int32_t& i, int32_t& j, double& f) const;
  void RingAdvance();
};

class TDSPFractionalDelay : public TDSPDelay {
 public:
  void ProcessSample() override;
  // The delay sample routine (advances first: its lag is the delay itself).
  void SampleDelayFractional();
};

class TDSPFractionalDelayX : public TDSPFractionalDelay {};

class TDSPFractionalLoopDelay : public TDSPFractionalDelay {
 public:
  TDSPFractionalLoopDelay();
  void ProcessSample() override;
  void SetDelayTime(double x) override;
  void SetPitch(double note) override;
};

// ---- comb, all-pass and waveguide kernels ----

class TDSPCombFilter : public TDSPFbkDelaySetLength {
 public:
  // Inline: reverbs run several per sample.
  void ProcessSample() override {
    double* cell = L + WriteIndex;
    Output = *cell;
    *cell = fx::CleanLoop(Feedback * *cell + Input);
    if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
  }
};

// Comb with a one-pole low-pass in the loop; damping 1 is the plain comb.
class TDSPCombFilter2 : public TDSPFbkDelaySetLength {
 public:
  void ProcessSample() override;
  double FilterStore = 0.0;
};

class TDSPCombFilterFrac : public TDSPFbkDelayBase {
 public:
  void ProcessSample() override;
};

class TDSPCombFilter2Frac : public TDSPFbkDelayBase {
 public:
  void ProcessSample() override;
  double FilterStore = 0.0;
};

class TDSPAllPassFilter : public TDSPDelaySetLength {
 public:
  // Inline: reverbs run several per sample.
  void ProcessSample() override {
    double* cell = L + WriteIndex;
    const double v = *cell;
    Delayed = v;
    *cell = fx::CleanLoop(Feedback * v + Input);
    Output = v - Feedback * *cell;
    if (++WriteIndex >= IntegerDelay) WriteIndex = 0;
  }
  double Delayed = 0.0;
};

class TDSPAllPassFilter2 : public TDSPDelaySetLength {
 public:
  void ProcessSample() override;
};

class TDSPAllPassFilterFrac : public TDSPFbkDelayBase {
 public:
  void ProcessSample() override;
  double Delayed = 0.0;
};

class TDSPAllPassFilter2Frac : public TDSPFbkDelayBase {
 public:
  void ProcessSample() override;
};

// A ring written one sample per call through an averaging loop filter and read
// at the read step, so the loop sounds at the pitch that SetPitch asks for.
class TDSPWaveguideDelay : public TDSPFractionalLoopDelay {
 public:
  TDSPWaveguideDelay();
  ~TDSPWaveguideDelay() override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;
  // Probability and offset per sample from their block buffers, then the samples.
  void ProcessBlock() override;
  void ProcessSample() override;
  void SetDelayTime(double x) override;

  double* ProbabilityBuffer = nullptr;
  double* OffsetBuffer = nullptr;

 protected:
  void Write(double x);
  double ReadAt(double q) const;
  void AdvanceRead();
  fx::TEffectRandom Random;

 private:
  std::vector<double> ProbabilityStore, OffsetStore;
};

// The write happens only with the chance Probability.
class TDSPWaveGuideDelay2 : public TDSPWaveguideDelay {
 public:
  void ProcessSample() override;
};

// Reads at the read position plus Offset, wrapped into the ring.
class TDSPWaveGuideDelayFM1 : public TDSPWaveGuideDelay2 {
 public:
  void ProcessSample() override;
};

class TDSPWaveGuideDelayFM2 : public TDSPWaveGuideDelay2 {
 public:
  void ProcessSample() override;
};
