/*
 * Moves Output linearly from operand A to operand B while the gate is above zero and Counter is
 * below Length, which SetTime derives from milliseconds. Otherwise Output keeps its last value;
 * SetGate rewinds Counter but leaves Output alone.
 */
#include "dsp/DSPFrequencySlider.h"

void TDSPSlide::SetGate(double x) {
  Gate = x;
  if (!GateOff || x > 0.0) Counter = 0;
  GateOff = !(x > 0.0);
}

void TDSPSlide::SetTime(double ms) {
  Time = ms;
  double n = Context->SamplesPerMs * ms;
  // Written as a negated test so that NaN also becomes 0.
  if (!(n >= 0.0)) n = 0.0;
  if (n > 1.0e9) n = 1.0e9;  // the counter is 32-bit
  Length = n;
  InvLength = n != 0.0 ? 1.0 / n : 0.0;
}

void TDSPSlide::ProcessSample() {
  if (Gate > 0.0 && Length > Counter) {
    const double start = OperandA, end = OperandB;
    Output = start + Counter * 100.0 * InvLength * (end - start) * static_cast<double>(0.01f);
    ++Counter;
  }
}

void TDSPSlide::ProcessBlock() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}
