#pragma once
// Gate envelopes: linear segment contours driven by a gate value, one sample
// (or one millisecond) at a time. A positive gate opens the envelope and
// becomes the output scale; 0, negative or NaN starts the release.
//
// Threads: setters run on any thread and only store a value and mark the
// envelope dirty; the sample routines (and Recalculate) run on the thread that
// renders the owner and neither allocate nor block.
// Times are in ms, counts in samples, levels 0..1.

#include <array>
#include <cstddef>
#include <cstdint>

#include "dsp/VoiceNoteStart.h"
#include "engine/DSPBase.h"

// Program-wide read-only defaults the unconnected time and level inputs of the
// designer variants point at: 30000 values of 512.0.
constexpr int32_t kEnvelopeInputDefaultsLength = 30000;
const double* EnvelopeInputDefaults();

// One segment of an open contour: it runs while the counter is below End,
// its level a function of t = (Counter - Begin) * Step.
enum class TEnvSegmentKind : uint8_t {
  Hold,    // From
  Attack,  // t, lifted to start at the legato start level
  Rise,    // From + t * Depth
  Fall,    // (1 - t * Depth) * Scale, no lower than Floor when Floored
};

struct TEnvSegment {
  TEnvSegmentKind Kind = TEnvSegmentKind::Hold;
  int32_t Begin = 0, End = 0;
  double Step = 0.0;
  double From = 0.0, Depth = 1.0, Scale = 1.0;
  double Floor = 0.0;
  bool Floored = false;
  bool MarksBreak = false;  // its level is where the next segment falls from
};

// The open contour: its segments in order, then EndLevel once the counter has
// passed them (or has reached End, whatever the segments say; INT32_MAX: no
// such bound).
template <size_t N>
struct TEnvContour {
  std::array<TEnvSegment, N> Segments;
  double EndLevel = 0.0;
  int32_t End = INT32_MAX;
};

class TDSPEnvelope : public TDSPControl {
 public:
  TDSPEnvelope();

  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;
  void ProcessBlock() override;
  void ProcessSample() override { Output = 0.0; }
  void Recalculate() override;
  void ProcessBlockFrom() override { ProcessBlock(); }
  void ProcessVoiceSample() override;

  virtual void GateChanged();
  virtual void ProcessBlockLog();
  virtual void ProcessVoiceLog();
  // The designer's critical routines: read the inputs (a voice routine once,
  // at voice 0), then run the block or the voice.
  void ProcessAllVoicesIn();
  void ProcessVoiceIn();
  void ProcessAllVoicesInLog();
  void ProcessVoiceInLog();
  virtual void TickLog();
  // Base: only brings the counts up to date.
  virtual void ProcessLevelBuffer(double* buffer);

  void SetAttack(double ms);
  void SetDecay(double ms);
  void SetRelease(double ms);
  void SetSustain(double level);
  void SetTimeScale(double scale);  // second time scale, kept in 0.01..5
  void SetDelayGateMode(int16_t mode);
  // Gate as a signal: only a change of open/closed does anything.
  void SetGate(double x);
  void SetGateValue(double x);
  void SetVelocity(double velocity);
  void Trigger(double velocity);
  void Release();
  // Legato hand-over of another voice's running envelope.
  void TakeOverFrom(TDSPEnvelope& other, const TVoiceNoteStart& note, double velocity);
  // New note whose attack starts at the other envelope's level.
  void LegatoStart(TDSPEnvelope& other, const TVoiceNoteStart& note, double velocity);
  void StartFrom(const TDSPEnvelope& other);
  void ClearOutput();
  // One sample standing for a whole millisecond.
  void TickMillisecond();
  bool DelayPassed() const;

  double DelayTime = 0.0;  // ms
  double EffSustain = 0.0;
  float FixedGateLevel = 1.0f;
  double AttackStep = 0.0, DecayStep = 0.0, ReleaseStep = 0.0;
  double AttackTime = 0.0, DecayTime = 0.0;  // ms
  double SustainLevel = 0.0;
  double ReleaseTime = 0.0;  // ms
  double BreakStartLevel = 0.0;
  double Gate = 0.0;
  int32_t DelayCount = 0, AttackCount = 0, ReleaseCount = 0, DecayCount = 0;  // samples
  double Level = 0.0;
  double ReleaseStartLevel = 0.0;
  int32_t Counter = 0;  // samples since the gate changed
  double GateLevel = 0.0;
  void* OwnerRef = nullptr;
  double LevelScale = 1.0;
  double TimeScale = 1.0;
  double AttackFactor = 1.0, DecayFactor = 1.0, SustainFactor = 1.0, ReleaseFactor = 1.0, DelayFactor = 1.0;
  double TimeScale2 = 1.0;
  int32_t VoiceNumber = 0;
  int32_t GlideTime = 6;  // ms
  int32_t GlideCount = 0, GlideCounter = 0;
  float GlideStep = 0.0f;
  float GlideStartLevel = 0.0f;
  float LegatoStartLevel = 0.0f;
  int16_t DelayGateMode = 0;
  bool FixedLevel = false;
  bool Dirty = true;
  bool GlideOn = false, LegatoStartOn = false, HardRetrigger = false, Finished = false;
  bool DelayGateArmed = true;
  int32_t DelayThreshold = 0;  // samples

 protected:
  virtual void TriggerHook() {}
  // Counter value past which the open contour no longer changes.
  virtual int32_t OpenEnd() const { return 0; }
  virtual bool HasRelease() const { return true; }
  // One step of the stage machine every member runs: while the gate is open
  // the level of the open contour `contour()` gives (a TEnvContour), then glide
  // and the release start level; closed, the release when the member has one.
  // Counter and glide move on by `advance` (1 a sample; the delay-hold
  // envelope steps a millisecond). Answers the segment that ran: its index,
  // the segment count when held at the end level, -1 when closed.
  template <class TBuildContour>
  int32_t StepStages(bool release, TBuildContour contour, int32_t advance = 1);
  double LegatoShape(double l) const {
    return LegatoStartOn ? LegatoStartLevel + (1.0 - LegatoStartLevel) * l : l;
  }
  // What the critical routines take from Inputs; the base reads nothing.
  virtual void ReadInputs() {}
};

class TDSPADSR : public TDSPEnvelope {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  void ProcessLevelBuffer(double* buffer) override;

 protected:
  int32_t OpenEnd() const override { return AttackCount + DecayCount; }
  void ReadInputs() override;
};

class TDSPADREnvelope : public TDSPEnvelope {
 public:
  void ProcessSample() override;

 protected:
  int32_t OpenEnd() const override { return AttackCount + DecayCount; }
  void ReadInputs() override;
};

// As TDSPADREnvelope with a fixed 8 ms release.
class TDSPADEnvelope : public TDSPADREnvelope {
 public:
  void Recalculate() override;

 protected:
  void ReadInputs() override;
};

class TDSPAEnvelope : public TDSPEnvelope {
 public:
  void ProcessSample() override;

 protected:
  int32_t OpenEnd() const override { return AttackCount; }
  bool HasRelease() const override { return false; }
  void ReadInputs() override;
};

class TDSPDEnvelope : public TDSPEnvelope {
 public:
  void ProcessSample() override;

 protected:
  int32_t OpenEnd() const override { return DecayCount; }
  bool HasRelease() const override { return false; }
  void ReadInputs() override;
};

class TDSPDREnvelope : public TDSPEnvelope {
 public:
  void ProcessSample() override;

 protected:
  int32_t OpenEnd() const override { return DecayCount; }
  void ReadInputs() override;
};

class TDSPDSREnvelope : public TDSPEnvelope {
 public:
  void ProcessSample() override;

 protected:
  int32_t OpenEnd() const override { return DecayCount; }
  void ReadInputs() override;
};

class TDSPEnvelopeEx : public TDSPEnvelope {
 public:
  void Recalculate() override;
  void GateChanged() override { TDSPEnvelope::GateChanged(); }
  virtual void SetBreakTime(double ms);
  virtual void SetBreakTimeByRef(const double* ms) { SetBreakTime(*ms); }
  virtual void SetBreakLevelByRef(const double* level) { SetBreakLevel(*level); }
  void SetBreakLevel(double level);

  double BreakStep = 0.0;
  int32_t BreakCount = 0;  // samples
  double BreakLevel = 0.0;
  double BreakTime = 0.0;  // ms
};

class TDSPDBDREnvelope : public TDSPEnvelopeEx {
 public:
  void ProcessSample() override;

 protected:
  int32_t OpenEnd() const override { return DecayCount + BreakCount; }
  void ReadInputs() override;
};

// Delay, attack, hold, decay, second attack, second decay (looping), sustain,
// release; ticked once per millisecond. Only Level is updated, not Output.
class TDSPADHADSR : public TDSPEnvelope {
 public:
  TDSPADHADSR();
  void ProcessSample() override;
  void Recalculate() override;

  void SetDelayTime(double ms);
  void SetHoldTime(double ms);
  void SetDecay1Time(double ms);
  void SetAttack2Time(double ms);
  void SetEnvTimeScale(double scale);
  void SetReleaseTarget(double samples);
  void SetReleaseBlend(double blend);
  void SetDelayGateFraction(float fraction);
  void SetLoopMode(int16_t mode);

  double Decay1Time = 0.0, Attack2Time = 0.0, HoldTime = 0.0;  // ms
  double EnvTimeScale = 1.0;
  double ReleaseTarget = 1.0;  // samples
  double ReleaseBlend = 0.0;
  float DelayGateFraction = 0.0f;
  int32_t LoopTarget = 0;  // sample position
  int32_t HoldCount = 0, Attack2Count = 0, Decay1Count = 0;
  int32_t EndAttack = 0, EndHold = 0, EndDecay1 = 0, EndAttack2 = 0, EndDecay2 = 0;
  double Decay1Step = 0.0, Attack2Step = 0.0;
  int16_t LoopLimit = 0;  // -1 endless
  int16_t LoopMode = 0;
  int16_t LoopCounter = 0;

 protected:
  void TriggerHook() override { LoopCounter = 0; }
  int32_t OpenEnd() const override { return EndDecay2; }
};
