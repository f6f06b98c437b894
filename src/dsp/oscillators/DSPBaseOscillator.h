#pragma once
// The root of every oscillator and LFO: a per-sample DSP object that keeps a
// phase, a per-sample increment and an amplitude, plus the render routines
// every oscillator class shares (per sample, per slice, per block and the
// input-driven routines of the designer) and the optional modulation buffers.
//
// Threads: built and configured on the GUI thread; SetPitch, SetFrequency,
// SetAmplitude, KeySync, the Tick* and Process* routines run on the audio
// thread and never allocate. Non-finite pitches, frequencies, amplitudes and
// phases given to the setters are ignored, so NaN never reaches the phase.

#include <cstdint>
#include <vector>

#include "dsp/VoiceNoteStart.h"
#include "engine/DSPBase.h"

// Optional per-sample buffers (option word bits).
enum : int32_t {
  kOscOptionPhaseMod = 0x20000,
  kOscOptionPhaseModAlt = 0x30000,
  kOscOptionSync = 0x40000,
  kOscOptionSyncPhase = 0x50000,
  kOscOptionShape = 0x60000,
  kOscOptionAll = 0x70000,
};

// Storage an owner lends to an oscillator for its block buffers, so a
// rebuild on the audio thread allocates nothing. Filled on the GUI thread.
struct TOscillatorBufferStore {
  static constexpr int kBufferCount = 8;
  std::vector<double> Data;
  int32_t Stride = 0;  // doubles per buffer
  // GUI thread (allocates): room for buffers of at least `padded` samples.
  void Reserve(int32_t padded);
  double* Buffer(int k) { return Data.data() + static_cast<size_t>(k) * static_cast<size_t>(Stride); }
};

class TDSPBaseOscillator : public TDSPControl {
 public:
  TDSPBaseOscillator();
  ~TDSPBaseOscillator() override;

  // ---- buffers (GUI thread unless a lent store is big enough) ----------------
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;
  // The store the block buffers come from; null: the object's own.
  void LendBufferStore(TOscillatorBufferStore* store) { LentStore = store; }

  // ---- render routines (audio thread) ---------------------------------------
  void ProcessBlock() override;
  void ProcessBlockFrom() override;
  // The designer's per-sample evaluation at CurrentVoiceIndex.
  void ProcessVoiceSample() override;
  void ProcessSampleAt() { ProcessVoiceSample(); }
  // One slice (samples per ms) into values; the base renders per sample.
  void ProcessBuffer(double* values) override;

  virtual void SetFrequency(double hz);
  virtual void SetPitch(double note);
  virtual void SetAmplitude(double a);
  virtual void ResetPhase() { Phase = StartPhase; }
  virtual void KeySync(const TVoiceNoteStart& noteStart);
  virtual void Advance();
  virtual double GetPhaseScale(bool /*unit*/) { return 1.0; }
  virtual double GetTableLength() { return 1.0; }
  virtual double GetLoopLength() { return 1.0; }
  virtual void ShiftPhase(double /*x*/) {}
  virtual void SetStepOffset(double x);
  virtual void ProcessBlockPitchIn();
  virtual void ProcessBlockShapeIn();
  virtual void ProcessSampleShapeIn();
  virtual void ProcessBlockPhaseMod();
  virtual void ProcessBlockShapePhaseMod();
  virtual void ProcessBlockShape();
  virtual void TickAt(double x);
  virtual void TickAtScaled(double x);
  virtual void TickWithPhaseOffset(double x);
  virtual void TickAndAdvance();
  virtual void CopyPhaseFrom(const TDSPBaseOscillator* other);
  // A noise wave's generator restarts at seed (an owner that keeps its own
  // seed renders alike every time); the other waves draw nothing.
  virtual void SeedNoise(uint64_t /*seed*/) {}

  void SetStartPhase(double x);

  // Designer routines (installed as block and sample routines).
  void ProcessBlockSyncIn();
  void ProcessSampleSyncIn();
  void ProcessBlockSyncShapeIn();
  void ProcessSampleSyncShapeIn();
  // Designer value setters for inputs carrying one value.
  void SetPhaseModValue(double x) { PhaseModValue = x; }
  void SetSyncInput(double x);
  void SetSyncPhase(double x);
  void SetShape(double x);

  void SetAmplitudeAll(double a);
  void SetPitchAll(double note);
  void FillModulationBuffers();
  void EnableSyncOptions() { OptionWord = kOscOptionAll; }
  void EnableSyncAndShapeOptions() { OptionWord = kOscOptionAll; }
  void EnableShapeOption() { OptionWord = kOscOptionShape; }

  // Brings a phase above the limit back by the wrap period; a phase that one
  // subtraction does not bring into range is reduced by whole periods.
  void WrapPhase() {
    if (Phase >= PhaseLimit) {
      Phase -= WrapPeriod;
      if (!(Phase < PhaseLimit && Phase >= PhaseLimit - 2.0 * WrapPeriod)) ReduceRunaway();
    }
  }
  void ReduceRunaway();
  // After a jump to an outside value (sync, modulation): any value, either side.
  void KeepPhaseBounded() {
    if (!(Phase < PhaseLimit && Phase >= PhaseLimit - 2.0 * WrapPeriod)) ReduceRunaway();
  }
  // The increment of a class whose phase counts cycles is held below 0.999.
  static constexpr double kMaxCycleIncrement = 0.999;

  // ---- fields ----------------------------------------------------------------
  double PreviousTrigger = 0.0;
  double StepOffset = 0.0;
  double HeldValue = 0.0;
  double* PhaseModBuffer = nullptr;
  int32_t OptionWord = kOscOptionPhaseMod;
  bool SyncArmed = true;
  int8_t Comparator = 1;
  double PhaseLimit = 96.0;
  double StartPhase = 0.001;
  double WrapPeriod = 48.0;
  double Phase = 0.001;
  int32_t ReadPosition = 0;
  double Frequency = 1.0;
  double Increment = 0.02;
  double* IncrementBuffer = nullptr;
  double PitchOffset = 0.0;
  double CurrentNote = 0.05;
  double RequestedNote = 1.0;
  double Amplitude = 1.0;
  double* AmplitudeBuffer = nullptr;
  double SyncPhase = 0.0;
  double* SyncPhaseBuffer = nullptr;
  double LastSyncInput = 0.0;
  double* SyncTriggerBuffer = nullptr;
  double Shape = 0.5;
  double* ShapeBuffer = nullptr;
  double PhaseModValue = 0.0;

 protected:
  // Pitch check of the input-driven routines.
  void CheckPitch(double note) {
    if (note != RequestedNote) SetPitch(note);
  }
  // ProcessSample at phase + m without moving the running phase.
  void PhaseModulatedSample(double m);
  void SyncStep(double trigger, double phase);
  // Index of the designer's sample routines, or -1 when outside the buffers.
  int32_t VoiceIndex() const;

 private:
  TOscillatorBufferStore OwnStore;
  TOscillatorBufferStore* LentStore = nullptr;
};

// Per-object pseudo-random source (no state shared between threads): uniform
// values in [0, 1). Seeded from a process-wide seed drawn once from
// std::random_device; construction never touches a file after that.
class TOscRandom {
 public:
  TOscRandom();
  explicit TOscRandom(uint64_t seed) : State(seed) {}
  void Seed(uint64_t seed) { State = seed; }
  double Next() {
    State += 0x9E3779B97F4A7C15ull;
    uint64_t z = State;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
  }
  // A fresh seed from the process-wide source (any thread, no allocation once primed).
  static uint64_t FreshSeed();
  // GUI thread: draws the process-wide seed (reads std::random_device) once.
  static void PrimeSeedSource();

 private:
  uint64_t State = 0;
};

// A seed's next stream (splitmix64's step and finaliser): owners derive the
// seeds of their generators from one seed of their own.
inline uint64_t NextNoiseSeed(uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// Note number to Hz as the oscillators compute it (69 = 440 Hz).
inline double OscNoteToHz(double note) { return 6.875 * __builtin_exp2((note + 3.0) / 12.0); }
// Hz to note number (above 0).
double OscHzToNote(double hz);
// True for a finite value.
inline bool OscFinite(double x) { return x - x == 0.0; }
