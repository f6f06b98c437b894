/*
 * Runs the sample and block loops that filter families share, and holds the cutoff, resonance and
 * bandwidth they are designed from. A setter drops unchanged or NaN values, clamps the rest and
 * calls the virtual Recalculate; the loops then call the virtual ProcessSample, which takes Input
 * and leaves Output. Pin 0 carries the signal, pin 1 the cutoff, and pin 2 either resonance or
 * bandwidth, depending on the entry point.
 */
#include "dsp/filters/DSPFilters1.h"

#include <cmath>

#include "dsp/DSPMathControls.h"
#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

TDSPCustomFilter::TDSPCustomFilter() {
  // Unconnected, the cutoff pin reads ones and the resonance pin zeros; the
  // shared buffers are never written through these pins.
  Inputs[1] = const_cast<double*>(SharedOnesBuffer());
  Inputs[2] = SilentBuffer();
  // Sane constants even for an owner that never sets a rate context.
  UpdateRateConstants();
  TDSPCustomFilter::ClearBuffers();
}

TDSPCustomFilter::~TDSPCustomFilter() { ParamStore.clear(); }

void TDSPCustomFilter::UpdateRateConstants() {
  // A rate below 1 counts as 44100, so the divisions below stay finite.
  const int32_t rate = Context->SampleRate < 1 ? 44100 : Context->SampleRate;
  const double r = rate;
  RateTimes024 = 0.24 * r;
  RateTimes001 = F32(0.01) * r;
  RateTimesPi = kPi32 * r;
  RateTimesTwoPi = kTwoPi32 * r;
  PiOverRate = kPi32 / r;
  TwoPiOverRate = kTwoPi32 / r;
  TwoOverRate = 2.0 / r;
}

void TDSPCustomFilter::SetRateContext(TDSPRateContext* given) {
  // The base goes first: the constants are read from the context it installs.
  TDSPControl::SetRateContext(given);
  UpdateRateConstants();
}

void TDSPCustomFilter::AllocateBuffers() {
  FreeBuffers();
  if (!UseBuffers) return;
  AllocateIOBuffers();
  const size_t n = static_cast<size_t>(Context->PaddedBlock);
  // One vector backs all three buffers: with a padded block of 64 it holds 192 zeros and they
  // start at 0, 64 and 128. Resizing it without resetting the pointers would leave them dangling.
  ParamStore.assign(3 * n, 0.0);
  CutoffBuffer = ParamStore.data();
  ParamBufferB = CutoffBuffer + n;
  ParamBufferC = ParamBufferB + n;
}

void TDSPCustomFilter::FreeBuffers() {
  FreeIOBuffers();
  ParamStore.clear();
  ParamStore.shrink_to_fit();
  // Nulls the pointers into the storage just released; SetCutoffAll takes null to mean there is no
  // buffer.
  InitBufferRefs();
}

void TDSPCustomFilter::InitBufferRefs() {
  TDSPControl::InitBufferRefs();
  CutoffBuffer = nullptr;
  ParamBufferB = nullptr;
  ParamBufferC = nullptr;
}

// Each input is read before its output is written, so src and dst may be the same buffer. The
// flush in the loop touches the stored copy alone; Output and the family's state are flushed once,
// after the last sample.
void TDSPCustomFilter::ProcessRange(const double* src, double* dst, bool flush) {
  if (!src || !dst) return;
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) {
    Input = src[i];
    ProcessSample();
    dst[i] = flush ? Flushed(Output) : Output;
  }
  FlushDenormalState();
}

void TDSPCustomFilter::FlushDenormalState() { KillDenormal(Output); }

void TDSPCustomFilter::ProcessOneAt(int32_t i, bool flush) {
  Input = Inputs[0][i];
  ProcessSample();
  if (flush) KillDenormal(Output);
  if (OutputBuffer) OutputBuffer[i] = Output;
}

void TDSPCustomFilter::ProcessBlock() { ProcessRange(InputBuffer, OutputBuffer, true); }

void TDSPCustomFilter::ProcessBlockFrom() { ProcessRange(Inputs[0], OutputBuffer, false); }

void TDSPCustomFilter::ProcessVoiceSample() { ProcessOneAt(CurrentVoiceIndex, false); }

void TDSPCustomFilter::MapCutoff() {
  // Cutoff may reach 22050 at any rate, so with a half rate of 16000 it can map past CutoffMax;
  // the clamp brings it back.
  WorkCutoff = MapRange(Cutoff, 0.0, Context->HalfRate, CutoffMin, CutoffMax);
  ClampDoubleHighFirst(WorkCutoff, CutoffMin, CutoffMax);
}

void TDSPCustomFilter::MapResonance() {
  WorkResonance = MapRange(Resonance, 0.0, 1.0, ResonanceMin, ResonanceMax);
  ClampDouble(WorkResonance, ResonanceMin, ResonanceMax);
}

void TDSPCustomFilter::MapBandwidth() {
  WorkBandwidth = MapRange(Bandwidth, 0.0, 1.0, BandwidthMin, BandwidthMax);
  ClampDouble(WorkBandwidth, BandwidthMin, BandwidthMax);
}

// Keeps the ratio to the half rate: 1000 Hz at a half rate of 24000 becomes about 1088.
double TDSPCustomFilter::RateScaledCutoff(double hz) const { return hz * kInv22050_32 * Context->HalfRate; }

void TDSPCustomFilter::Recalculate() {
  if (UpdateCount != 0) return;
  MapCutoff();
  MapResonance();
  MapBandwidth();
}

void TDSPCustomFilter::EndUpdate() {
  // Updates nest: after two BeginUpdate calls, the second EndUpdate recalculates. Calls must pair
  // up, since a count of -1 also blocks the base mapping.
  --UpdateCount;
  if (UpdateCount == 0) Recalculate();
}

// A NaN never gets in: it would poison every coefficient for good.
void TDSPCustomFilter::SetCutoff(double x) {
  // Compares with the clamped value: 30000 is stored as 22050, so sending 30000 again recalculates
  // again.
  if (x == Cutoff || std::isnan(x)) return;
  Cutoff = x;
  ClampDouble(Cutoff, 0.001, 22050.0);
  Recalculate();
}

void TDSPCustomFilter::SetResonance(double x) {
  if (x == Resonance || std::isnan(x)) return;
  Resonance = x;
  ClampDouble(Resonance, 0.001, 0.999);
  Recalculate();
}

void TDSPCustomFilter::SetCutoffAndResonance(double cutoff, double resonance) {
  SetCutoff(cutoff);
  SetResonance(resonance);
}

void TDSPCustomFilter::SetBandwidth(double x) {
  if (x == Bandwidth || std::isnan(x)) return;
  Bandwidth = x;
  ClampDouble(Bandwidth, 0.001, 0.999);
  Recalculate();
}

void TDSPCustomFilter::SetCutoffAll(double x) {
  SetCutoff(x);
  if (!CutoffBuffer) return;
  const int32_t n = Context->PaddedBlock;
  // Copies the clamped Cutoff, not x, and fills the padding too.
  for (int32_t i = 0; i < n; ++i) CutoffBuffer[i] = Cutoff;
}

void TDSPCustomFilter::ProcessBlockCutoffIn() {
  // The pin's first value holds for the whole block; the ProcessSample variants read the pin at
  // each position instead.
  SetCutoff(Inputs[1][0]);
  ProcessRange(Inputs[0], OutputBuffer, true);
}

void TDSPCustomFilter::ProcessBlockResonanceIn() {
  SetResonance(Inputs[2][0]);
  ProcessRange(Inputs[0], OutputBuffer, true);
}

void TDSPCustomFilter::ProcessBlockCutoffResonanceIn() {
  SetCutoff(Inputs[1][0]);
  SetResonance(Inputs[2][0]);
  ProcessRange(Inputs[0], OutputBuffer, true);
}

void TDSPCustomFilter::ProcessBlockBandwidthIn() {
  SetBandwidth(Inputs[2][0]);
  ProcessRange(Inputs[0], OutputBuffer, true);
}

void TDSPCustomFilter::ProcessBlockCutoffBandwidthIn() {
  SetCutoff(Inputs[1][0]);
  SetBandwidth(Inputs[2][0]);
  ProcessRange(Inputs[0], OutputBuffer, true);
}

void TDSPCustomFilter::ProcessSampleCutoffIn() {
  const int32_t i = CurrentVoiceIndex;
  SetCutoff(Inputs[1][i]);
  ProcessOneAt(i, true);
}

void TDSPCustomFilter::ProcessSampleResonanceIn() {
  const int32_t i = CurrentVoiceIndex;
  SetResonance(Inputs[2][i]);
  ProcessOneAt(i, true);
}

void TDSPCustomFilter::ProcessSampleCutoffResonanceIn() {
  const int32_t i = CurrentVoiceIndex;
  SetCutoff(Inputs[1][i]);
  SetResonance(Inputs[2][i]);
  ProcessOneAt(i, true);
}

void TDSPCustomFilter::ProcessSampleBandwidthIn() {
  const int32_t i = CurrentVoiceIndex;
  SetBandwidth(Inputs[2][i]);
  ProcessOneAt(i, true);
}

void TDSPCustomFilter::ProcessSampleBandwidthCutoffIn() {
  const int32_t i = CurrentVoiceIndex;
  SetBandwidth(Inputs[2][i]);
  SetCutoff(Inputs[1][i]);
  ProcessOneAt(i, true);
}
