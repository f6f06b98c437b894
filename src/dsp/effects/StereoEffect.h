#pragma once
// TDSPStereoEffect: the base of the stereo effect blocks. A block processes a
// left and a right buffer in place, one slice (one millisecond of samples) at
// a time, and mixes its effect signal with the untouched input under common
// controls: wet and dry gain, dry/wet balance, pan and inversion of the wet
// signal, an input gain, a power switch, and a tempo for lengths in ticks.
//
// Threads: configuration (rate context, buffers) on the GUI thread under the
// audio lock; ProcessStereo and ProcessInterleaved on the audio thread, where
// they never allocate. Setters are cheap unless a subclass says otherwise.

#include <cstdint>
#include <vector>

#include "engine/DSPBase.h"

class TDSPStereoEffect : public TDSPControl {
 public:
  TDSPStereoEffect();
  ~TDSPStereoEffect() override;

  void SetRateContext(TDSPRateContext* given) override;
  void AllocateBuffers() override;
  void FreeBuffers() override;
  void InitBufferRefs() override;
  void ProcessSample() override {}
  // The four mixing gains; subclasses call it first, then recompute their lengths.
  void Recalculate() override;

  virtual void TempoChanged();
  // Restarts modulation (oscillators, cycles); nothing here.
  virtual void ResetModulation() {}
  // Clears delay lines and states; nothing here. Never allocates.
  virtual void ClearState() {}
  virtual void SetTempo(float bpm);

  void SetWetGain(double x);  // -32..32
  void SetDryGain(double x);  // -32..32
  void SetMix(double x);      // 0 dry .. 1 wet
  void SetPan(double x);      // 0..1, 0.5 centre
  void SetInvertLeft(bool on);
  void SetInvertRight(bool on);
  void SetTimeUnit(uint8_t unit);  // 0 ms, 1 ticks
  // Switching on off the audio thread builds lines still pending.
  void SetEnabled(bool on);
  // Long lines (reverb, delay, chorus) on demand: from this call on they are built
  // only when the block is first switched on, not with the buffers. For
  // chains whose blocks are mostly off; once built they stay.
  void LinesOnDemand();
  // True while the block waits to be switched on for its lines: switching it
  // on then allocates, which an audio-thread caller hands to the GUI thread.
  bool LinesPending() const { return LinesOnDemand_ && !LinesNeeded_; }
  // Builds pending lines now, on or off (never on the audio thread).
  void NeedLines();
  void SetInputAmount(double x);
  void SetInputScale(double x);
  // Takes effect at the next AllocateBuffers.
  void SetInterleaveBuffers(bool on);
  // F interleaved frames (left first) from source to destination; they may be
  // the same buffer. Needs the interleave buffers; without them the frames pass
  // scaled by the dry gains.
  void ProcessInterleaved(const double* source, double* destination);

  // Frames of one slice (samples per millisecond) and the capacity of every
  // buffer the block owns, which is at least one slice plus padding.
  int32_t Frames() const { return Context->SamplesPerMs; }
  int32_t BufferLength() const { return BufferLength_; }
  // The denormal guard noise, one slice long.
  const double* Noise() const { return NoiseBuffer.empty() ? SilentBuffer() : NoiseBuffer.data(); }
  bool HasWorkBuffers() const { return !WorkLeftStore.empty(); }

  bool Enabled = false;
  bool UseInterleaveBuffers = false;
  float Tempo = 120.0f;
  float MsPerTick = 5.0f;
  double Mix = 0.4;
  double GainLeft = 0.0;
  double GainRight = 0.0;
  double Pan = 0.4;
  double WetLeft = 0.0;
  double DryLeft = 0.0;
  double WetRight = 0.0;
  double DryRight = 0.0;
  double WetGain = 0.6;
  double DryGain = 1.0;
  double InputScale = 1.0;
  double InputAmount = 1.0;
  double InputGain = 1.0;
  double InverseFrames = 0.0;
  double* InterleaveLeft = nullptr;
  double* InterleaveRight = nullptr;
  uint8_t TimeUnit = 0;
  bool InvertLeft = false;
  bool InvertRight = false;
  bool DrySilent = false;
  double* WorkLeft = nullptr;
  double* WorkRight = nullptr;

 protected:
  // Only the dry path: what a block without its lines passes.
  void PassDry(double* left, double* right) const;
  // Whether the long lines belong in memory now.
  bool LinesWanted() const { return !LinesOnDemand_ || LinesNeeded_; }
  // Builds the long lines once they are wanted (with the buffers there); off
  // the audio thread. Nothing here.
  virtual void BuildLines() {}

 private:
  void ComputeGains();

  int32_t BufferLength_ = 0;
  bool LinesOnDemand_ = false;
  bool LinesNeeded_ = false;
  std::vector<double> WorkLeftStore, WorkRightStore, InterleaveLeftStore, InterleaveRightStore, NoiseBuffer;
};
