/*
 * Moves Output in a straight line from its value at the last target change to Target.
 * ProcessSample takes one step, and the block and voice methods feed it targets or store its
 * results.
 */
#include "dsp/DSPSmoother.h"

void TDSPSmoother::SetTarget(double x) {
  // The input-driven methods call this for every sample; restarting on an unchanged target would
  // keep the ramp from finishing.
  if (x == Target || x != x) return;
  Start = Output;
  Target = x;
  Counter = 0;
}

void TDSPSmoother::SetTime(double ms) {
  Time = ms;
  double n = Context->SamplesPerMs * ms;
  if (!(n > 1.0)) n = 1.0;
  if (n > 1.0e9) n = 1.0e9;  // the counter is 32-bit
  Length = n;
}

void TDSPSmoother::ProcessSample() {
  if (Counter < Length) {
    ++Counter;
    // From 0 to 1 with Length 4, the outputs are 0.25, 0.5, 0.75 and 1.
    Output = Start + (Target - Start) * Counter / Length;
  }
}

void TDSPSmoother::ProcessBlock() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPSmoother::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  if (Inputs[1][0] != Time) SetTime(Inputs[1][0]);
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    SetTarget(Inputs[0][i]);
    ProcessSample();
    OutputBuffer[i] = Output;
  }
}

void TDSPSmoother::ProcessVoiceSample() {
  const int32_t v = CurrentVoiceIndex;
  if (!OutputBuffer || v >= Context->PaddedBlock) return;
  if (Inputs[1][0] != Time) SetTime(Inputs[1][0]);
  SetTarget(Inputs[0][v]);
  ProcessSample();
  OutputBuffer[v] = Output;
}
