#pragma once
// Coefficient filter base of the physical-model family and its three delay
// lines: integer, linear-interpolating and allpass-interpolating.
//
// Threads: SetMaxDelay and SetCoefficients allocate only when a line or an
// array grows past what it already holds (Reserve ahead to keep them
// allocation-free on the audio thread); SetDelay, Clear and ProcessSample
// never allocate.

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/DSPBase.h"

class TDSPSTK_Filter : public TDSPControl {
 public:
  TDSPSTK_Filter();

  // Every history value, the allpass memory and the output to 0.
  virtual void Clear();
  // Length := maximum + 1 (a maximum below 0 is taken as 0); empties the line,
  // restarts the write position, then SetDelay(delay).
  virtual void SetMaxDelay(int32_t maximum, double delay);
  virtual void SetDelay(double /*delay*/) {}
  // Copies the coefficients and divides them all by a[0] when a[0] is not 1.
  // Counts below 1 are taken as 1; the arrays must hold at least the counts.
  virtual void SetCoefficients(int32_t nb, const double* b, int32_t na, const double* a);

  // Keeps room for lines up to this maximum delay, so later SetMaxDelay calls
  // within it allocate nothing (GUI thread).
  void Reserve(int32_t maximum);

  double GetDelay() const { return Delay; }
  void SetGain(double x) { Gain = x; }
  void SetB0(double x) { B[0] = x; }
  void SetB1(double x) { B[1] = x; }
  void SetB2(double x) { B[2] = x; }
  void SetA1(double x) { A[1] = x; }
  void SetA2(double x) { A[2] = x; }

  int32_t NB = 1;
  int32_t NA = 1;
  int32_t WritePos = 0;
  int32_t ReadPos = 0;
  double Alpha = 0.0;
  double AllpassCoeff = 0.0;
  double AllpassInput = 0.0;
  std::vector<double> A;
  std::vector<double> B;
  std::vector<double> Inputs;  // a filter's input history, a line's circular buffer
  std::vector<double> Outputs;
  int32_t Length = 1;
  double Delay = 0.0;
  double LastRequest = -1000.0;
  double Gain = 1.0;
  double OneMinusAlpha = 1.0;

 protected:
  // p into [0, Length) by one modulo, whatever its sign or size.
  double WrapPosition(double p) const;
};

// Integer delay: a delay of n returns the input of n samples earlier.
class TDSPSTK_DElay : public TDSPSTK_Filter {
 public:
  TDSPSTK_DElay();
  void SetDelay(double delay) override;
  void ProcessSample() override;
};

// Linear interpolation between the two nearest samples.
class TDSPSTK_DelayL : public TDSPSTK_DElay {
 public:
  void SetDelay(double delay) override;
  void ProcessSample() override;
};

// Inline: modulated lines set their delay and step on every sample.
inline double TDSPSTK_Filter::WrapPosition(double p) const {
  const double len = static_cast<double>(Length);
  if (p >= 0.0 && p < len) return p;
  // Within one length below 0 (a read position behind the write position, the
  // usual case) the remainder is p itself: the same value without the division.
  double r = p > -len && p < 0.0 ? p : std::fmod(p, len);
  if (r < 0.0) r += len;
  return r >= len ? 0.0 : r;
}

inline void TDSPSTK_DelayL::SetDelay(double delay) {
  if (delay == LastRequest) return;
  LastRequest = delay;
  double p;
  if (delay > Length - 1) {
    p = WritePos + 1.0;
    Delay = Length - 1;
  } else if (delay < 0.0) {
    p = WritePos;
    Delay = 0.0;
  } else {
    p = WritePos - delay;
    Delay = delay;
  }
  p = WrapPosition(p);
  ReadPos = static_cast<int32_t>(p);
  Alpha = p - ReadPos;
  OneMinusAlpha = 1.0 - Alpha;
}

inline void TDSPSTK_DelayL::ProcessSample() {
  if (++WritePos >= Length) WritePos = 0;
  Inputs[WritePos] = Input;
  if (++ReadPos >= Length) ReadPos = 0;
  const int32_t next = ReadPos + 1 >= Length ? 0 : ReadPos + 1;
  const double x = Inputs[ReadPos];
  Output = x + Alpha * (Inputs[next] - x);
}

// First-order allpass interpolation; the fraction stays within 0.5..1.5.
class TDSPSTK_DElayA : public TDSPSTK_DElay {
 public:
  TDSPSTK_DElayA();
  void SetDelay(double delay) override;
  void ProcessSample() override;
};
