#pragma once
// TDSPOscillator: the oscillator every instrument, voice, LFO and effect block
// uses. It owns one inner oscillator chosen by a wave number 0..127 (or a
// sampled wave of wave set 1..4) and forwards pitch, amplitude and phase
// operations to it.
//
// Threads: built on the GUI thread. SetWave, SetBank and SetRateContext may be
// called from the GUI thread while another thread renders (the bank lookup runs
// first, then the replacement is built and swapped in under the audio lock), or
// from the audio thread (automation, program changes), where they allocate
// nothing: the inner oscillator lives in one of two in-place slots and the
// replacement is built in the other, so the old one is destroyed without a free. The render
// routines, SetPitch, SetFrequency, SetAmplitude, KeySync and the Tick*
// routines never allocate, lock or touch files.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "dsp/VoiceNoteStart.h"
#include "dsp/oscillators/DSPBaseOscillator.h"
#include "engine/DSPBase.h"

inline constexpr int kOscillatorWaveCount = 128;
// Wave numbers with a meaning of their own.
enum TOscillatorWave : int {
  kWaveSaw = 0,
  kWaveTriangle = 3,
  kWaveSquare = 5,
  kWaveSineComputed = 6,
  kWaveNoise = 28,
  kWaveGaussian = 29,
  kWaveCosine = 30,
  kWavePitchedNoise = 31,
  kWaveSawAA = 38,
  kWavePNoise2 = 42,
  kWaveNoise4 = 43,
  kWaveNoise5 = 44,
  kWaveSine3 = 46,
  kWaveCosine2 = 47,
  kWaveXCurve = 48,
};

class TDSPOscillator : public TDSPControl {
 public:
  TDSPOscillator() : TDSPOscillator(0) {}
  // Built with the wave straight away (clamped to 0..127), as SetWave would rebuild it.
  explicit TDSPOscillator(int wave);
  ~TDSPOscillator() override;

  // Wave number := nearest integer of x (ties to even) clamped to 0..127; the
  // inner oscillator is rebuilt, also for an unchanged number. NaN is ignored.
  void SetWave(double x);
  // 0: no sampled wave; 1..4: wave sets 0..3. Rebuilds only on a change.
  void SetBank(int n);
  void SetRateContext(TDSPRateContext* given) override;
  void SetUseBuffers(bool on) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;

  // ---- audio thread ----------------------------------------------------------
  // One sample: the wave value x amplitude at the current phase, then one step.
  void ProcessSample() override;
  // One block into OutputBuffer (buffers in use).
  void ProcessBlock() override;
  // One slice (samples per ms) into values.
  void ProcessBuffer(double* values) override;
  // As ProcessSample with PhaseOffset (inner phase units) added for this sample.
  void TickWithPhaseOffset();
  void SetFrequency(double hz) { Inner->SetFrequency(hz); }
  void SetPitch(double note) { Inner->SetPitch(note); }
  void SetAmplitude(double a) { Inner->SetAmplitude(a); }
  void ResetPhase() { Inner->ResetPhase(); }
  void KeySync(const TVoiceNoteStart& noteStart) { Inner->KeySync(noteStart); }
  void SetStartPhase(double x) { Inner->SetStartPhase(x); }
  void SetPitchAll(double note) { Inner->SetPitchAll(note); }
  void SetAmplitudeAll(double a) { Inner->SetAmplitudeAll(a); }
  void CopyPhaseFrom(const TDSPOscillator* other);
  double GetFrequency() const { return Inner->Frequency; }
  // The inner stored amplitude (three times the value set on "Saw AA").
  double GetAmplitude() const { return Inner->Amplitude; }
  // Parameters 3..8 of the designer's oscillator module: stored, no effect on the sound.
  void SetDesignerParameter(int index, double value);
  // The noise waves draw from seed on, and after each rebuild from the next
  // stream of it, instead of from the process-wide source: an owner that
  // keeps a seed of its own renders alike every time.
  void SeedNoise(uint64_t seed);

  TDSPBaseOscillator* InnerOscillator() const { return Inner; }
  int WaveNumber() const { return Wave; }
  int Bank() const { return BankNumber; }

  double PhaseOffset = 0.0;
  double DesignerParameters[6] = {0, 0, 0, 0, 0, 0};

  // Room for the largest inner class (checked where they are built).
  static constexpr std::size_t kSlotSize = 704;

 private:
  void RebuildOscillator();
  // Builds the oscillator of the current wave and bank into the slot.
  TDSPBaseOscillator* BuildInto();

  TDSPBaseOscillator* Inner = nullptr;
  int16_t BankNumber = 0;
  int16_t Wave = 0;
  bool OwnNoiseSeed = false;
  uint64_t NoiseSeed = 0;
  // One room: a rebuild reads what the new oscillator takes over, ends the
  // old one and builds the new one in its place (oscillators are many: every
  // sampler zone has three LFOs).
  alignas(std::max_align_t) unsigned char Slot[kSlotSize];
  TOscillatorBufferStore SlotStore;
  std::vector<double> OutputStore;
};
