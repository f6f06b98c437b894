#pragma once
// TDSPDiatonicTune1: transposes a pitch (MIDI note number, fractions kept) by
// semitones, or by steps of the major scale of a key (-7..7 sharps/flats),
// plus a fine offset. Any thread after set-up; never allocates.

#include <cstdint>

#include "engine/DSPBase.h"

// Semitones from `pitch` to the `steps`-th pitch of the major scale of the key
// (sharps > 0, flats < 0) above it (steps > 0) or below it (steps < 0); 0 for
// steps 0. Constant time for any step count.
int32_t ShiftPitchInMajorKey(int32_t keySignature, int32_t steps, int32_t pitch);

class TDSPDiatonicTune1 : public TDSPControl {
 public:
  void ProcessSample() override;
  // Each setter does nothing when the value equals the stored one.
  virtual void SetSteps(double x);
  virtual void SetKey(double x);
  virtual void SetDiatonic(double x);
  virtual void SetFineTune(double x);
  void SetStepsRef(const double& x) { SetSteps(x); }
  void SetKeyRef(const double& x) { SetKey(x); }
  void SetDiatonicRef(const double& x) { SetDiatonic(x); }
  void SetFineTuneRef(const double& x) { SetFineTune(x); }

  bool Diatonic = false;
  int8_t Key = 0;
  double Fine = 0.0;
  double Steps = 0.0;
  double KeyValue = 0.0;
  double ModeValue = 0.0;
};
