#pragma once
// TDSPPitchBend1: real-time pitch shifter on a two-tap delay line. Two read
// taps move through a ring at the shifted speed; each jumps back once per
// crossfade cycle at the moment its sine-shaped weight is 0.
//
// Threads: made on the GUI thread (allocates its ring); setters under the
// audio lock; ProcessSample/ProcessBuffer on the audio thread, no allocation.
// Non-finite settings are ignored; tap delays always stay inside the ring.

#include <cstdint>
#include <memory>

#include "engine/DSPBase.h"

class TDSPPitchBend1 : public TDSPControl {
 public:
  static constexpr int32_t kBufferLength = 22050;

  TDSPPitchBend1();
  void ClearBuffers() override;
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  // Crossfade rate in Hz, clamped to 15..100.
  virtual void SetWindow(double value);
  // Semitones, not clamped (a tap's delay wraps within the ring).
  virtual void SetShift(double semitones);
  virtual void SetFineShift(double semitones);
  // Shift clamped to -48..48 semitones, speed 0..1 selecting 15..120 Hz.
  void SetBend(double shift, double speed);

  double Ratio = 1.0;
  double Phase = 0.0;
  double DelayA = 0.0, DelayB = 0.0;
  double IncA = 0.0, IncB = 0.0;
  bool ArmedA = false, ArmedB = false;
  int32_t WritePos = 0;
  double CrossfadeRate = 1.0;
  double PhaseInc = 0.0;
  double Shift = 0.0, FineShift = 0.0;
  double Period = 0.0;
  std::unique_ptr<double[]> Buffer;

 private:
  void UpdateRatio();
  double Tap(double delay) const;
  double Step(double x);
  // A delay taken back into 0..length (one ring further away reads the same data).
  static double Contain(double d);
};
