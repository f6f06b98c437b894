#pragma once
// TDSPSlide: on a gate, slides from a start value (operand A) to an end value
// (operand B) over a set time, then holds. Audio thread after set-up.

#include <cstdint>

#include "dsp/DSPMathControls.h"

class TDSPSlide : public TDSPMathControlTwoOperands {
 public:
  // Restarts the slide (counter 0) unless the gate was off and stays off.
  void SetGate(double x);
  // ms: slide time; N := samples per ms x ms (0 holds the output).
  void SetTime(double ms);
  void ProcessBlock() override;
  void ProcessSample() override;

  double InvLength = 0.0;
  double Length = 0.0;
  int32_t Counter = 0;
  bool GateOff = false;
  double Time = 0.0;
  double Gate = 0.0;
};
