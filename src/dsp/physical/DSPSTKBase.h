#pragma once
// Roots of the physical-model objects and the two memoryless excitation
// tables. Every member is fed one value per call: the owner stores Input,
// calls ProcessSample and reads Output.
//
// Threads: built and configured on the GUI thread; ProcessSample and the
// setters are real-time safe (no allocation, no lock).

#include <cstdint>

#include "engine/DSPBase.h"

// The root of the physical-model family: output 0 after construction.
class TDSPSTK_Stk : public TDSPControl {
 public:
  TDSPSTK_Stk() { Output = 0.0; }
};

// An instrument model. The hooks do nothing here; models override what they need.
class TDSPSTK_Instrmnt : public TDSPSTK_Stk {
 public:
  virtual void NoteOn(double /*frequency*/, double /*amplitude*/) {}
  virtual void NoteOff(double /*amplitude*/) {}
  virtual void SetFrequency(double /*frequency*/) {}
  virtual void ControlChange(int16_t /*number*/, double /*value*/) {}
};

// Reed reflection: input x slope + offset, held in -1..1.
class TDSPSTK_ReedTabl : public TDSPSTK_Stk {
 public:
  void SetOffset(double x) { Offset = x; }
  void SetSlope(double x) { Slope = x; }
  void ProcessSample() override;

  double Offset = 0.6;
  double Slope = -0.8;
};

// Jet non-linearity: x (x x - 1), held in -limit..limit. The limit starts at
// 0, so a table whose limit was never set outputs 0.
class TDSPSTK_JetTabl : public TDSPSTK_Stk {
 public:
  void SetLimit(double x) { Limit = x; }
  void ProcessSample() override;

  double Limit = 0.0;
};
