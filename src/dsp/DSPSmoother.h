#pragma once
// TDSPSmoother: ramps linearly to each new target over a set time (pitch
// glides of stepwise values). Audio thread after set-up; never allocates.

#include <cstdint>

#include "engine/DSPBase.h"

class TDSPSmoother : public TDSPControl {
 public:
  void SetTarget(double x);
  // ms: ramp time; N := samples per ms x ms, at least 1.
  void SetTime(double ms);
  void ProcessBlock() override;
  void ProcessSample() override;
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;

  double Start = 0.0;
  double Length = 0.0;
  double Target = 0.0;
  double Time = 0.0;
  int32_t Counter = 0;
};
