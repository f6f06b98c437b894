/*
 * Provides the buffers, mixing gains, tempo and switching that stereo effects share. Setters store
 * a value and call the virtual Recalculate or TempoChanged, so a subclass updates its own derived
 * values in the same step. AllocateBuffers sizes the storage from the rate context, and processing
 * then works within that size. ProcessInterleaved splits frames into two buffers, runs the
 * subclass's ProcessStereo on them in place and joins them again.
 */
#include "dsp/effects/StereoEffect.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/SignalTables.h"
#include "dsp/effects/EffectSupport.h"

// Virtual calls made from here reach this class's versions, not a subclass's, so a subclass has to
// prepare its own state in its own constructor.
TDSPStereoEffect::TDSPStereoEffect() {
  ComputeGains();
  // Enabled starts false, so this clears once (without buffers yet).
  SetEnabled(true);
}

TDSPStereoEffect::~TDSPStereoEffect() = default;

void TDSPStereoEffect::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  const int32_t f = Context->SamplesPerMs;
  // Zero samples per millisecond gives 0 instead of a division by zero.
  InverseFrames = f > 0 ? 1.0 / f : 0.0;
}

void TDSPStereoEffect::AllocateBuffers() {
  TDSPControl::AllocateBuffers();
  // The larger of the two sizes wins, so one buffer serves both a padded block and a padded slice.
  BufferLength_ = std::max(Context->PaddedBlock, Context->SamplesPerMs + kBlockPadding);
  const auto n = static_cast<size_t>(BufferLength_);
  WorkLeftStore.assign(n, 0.0);
  WorkRightStore.assign(n, 0.0);
  // The raw pointers are taken again after each assign, since assign may move the storage.
  WorkLeft = WorkLeftStore.data();
  WorkRight = WorkRightStore.data();
  if (UseInterleaveBuffers) {
    InterleaveLeftStore.assign(n, 0.0);
    InterleaveRightStore.assign(n, 0.0);
    InterleaveLeft = InterleaveLeftStore.data();
    InterleaveRight = InterleaveRightStore.data();
  }
  // A private copy of the shared tiny noise, so a slice never reads past it.
  NoiseBuffer.assign(n, 0.0);
  const double* tiny = TinyNoiseSignal;
  fx::TEffectRandom random(0x51A7E5ULL + n);
  // The index wraps, so buffers longer than the table repeat it.
  for (size_t i = 0; i < n; ++i)
    NoiseBuffer[i] = tiny ? tiny[i % kSignalTableLength] : (random.Next() - 0.5) * 1e-16;
}

// From here HasWorkBuffers() is false and Noise() falls back to the silent buffer.
void TDSPStereoEffect::FreeBuffers() {
  WorkLeftStore = {};
  WorkRightStore = {};
  InterleaveLeftStore = {};
  InterleaveRightStore = {};
  NoiseBuffer = {};
  BufferLength_ = 0;
  TDSPControl::FreeBuffers();
}

void TDSPStereoEffect::InitBufferRefs() {
  WorkLeft = WorkRight = InterleaveLeft = InterleaveRight = nullptr;
  TDSPControl::InitBufferRefs();
}

// The factor 2 makes centre pan neutral. With pan 0.4, wet gain 0.6, mix 0.4 and dry gain 1, the
// wet gains are 0.192 left and 0.288 right, and both dry gains are 0.6. Inversion touches only the
// wet signal. DrySilent needs both sides below 0.0001, so a subclass may then skip the dry path
// entirely.
void TDSPStereoEffect::ComputeGains() {
  GainLeft = Pan;
  GainRight = 1.0 - Pan;
  if (InvertLeft) GainLeft = -GainLeft;
  if (InvertRight) GainRight = -GainRight;
  GainLeft = WetGain * GainLeft * 2.0;
  GainRight = WetGain * GainRight * 2.0;
  WetLeft = Mix * GainLeft;
  DryLeft = (1.0 - Mix) * DryGain;
  WetRight = Mix * GainRight;
  DryRight = (1.0 - Mix) * DryGain;
  DrySilent = std::fabs(DryLeft) < 0.0001 && std::fabs(DryRight) < 0.0001;
}

void TDSPStereoEffect::Recalculate() { ComputeGains(); }

// There are 120 ticks to a beat: at 120 bpm a beat lasts 500 ms and a tick about 4.17 ms. The
// negated comparison also catches NaN.
void TDSPStereoEffect::TempoChanged() {
  MsPerTick = Tempo == 0.0f ? 0.0001f : static_cast<float>(60000.0 / Tempo / 120.0);
  // A tick may not vanish or turn negative: lengths in ticks stay lengths.
  if (!(MsPerTick > 0.0001f)) MsPerTick = 0.0001f;
  if (MsPerTick > 1.0e6f) MsPerTick = 1.0e6f;
}

void TDSPStereoEffect::SetTempo(float bpm) {
  // NaN compares unequal to everything, so the equality test alone would let it through.
  if (std::isnan(bpm) || bpm == Tempo) return;
  Tempo = bpm;
  TempoChanged();
}

void TDSPStereoEffect::SetWetGain(double x) {
  if (x == WetGain || !fx::ClampInto(x, -32.0, 32.0)) return;
  WetGain = x;
  Recalculate();
}

void TDSPStereoEffect::SetDryGain(double x) {
  if (x == DryGain || !fx::ClampInto(x, -32.0, 32.0)) return;
  DryGain = x;
  Recalculate();
}

void TDSPStereoEffect::SetMix(double x) {
  if (x == Mix || !fx::ClampInto(x, 0.0, 1.0)) return;
  Mix = x;
  Recalculate();
}

void TDSPStereoEffect::SetPan(double x) {
  if (x == Pan || !fx::ClampInto(x, 0.0, 1.0)) return;
  Pan = x;
  Recalculate();
}

void TDSPStereoEffect::SetInvertLeft(bool on) {
  if (on == InvertLeft) return;
  InvertLeft = on;
  Recalculate();
}

void TDSPStereoEffect::SetInvertRight(bool on) {
  if (on == InvertRight) return;
  InvertRight = on;
  Recalculate();
}

void TDSPStereoEffect::SetTimeUnit(uint8_t unit) {
  if (unit == TimeUnit) return;
  TimeUnit = unit;
  // Lengths in ticks and in milliseconds differ, so a change of unit goes through the same hook as
  // a change of tempo.
  TempoChanged();
}

void TDSPStereoEffect::SetEnabled(bool on) {
  // Stands before the equality test so that a block already enabled still builds pending lines. On
  // the real-time thread nothing is built and the lines stay pending.
  if (on && !IsRealTimeThread()) NeedLines();
  if (on == Enabled) return;
  Enabled = on;
  ClearState();
}

// The flags change before BuildLines runs, so LinesWanted() already answers false there. A second
// call does nothing, which keeps lines that were built since.
void TDSPStereoEffect::LinesOnDemand() {
  if (LinesOnDemand_) return;
  LinesOnDemand_ = true;
  LinesNeeded_ = false;
  BuildLines();  // lines built before go
}

void TDSPStereoEffect::NeedLines() {
  if (!LinesPending()) return;
  LinesNeeded_ = true;
  BuildLines();
}

void TDSPStereoEffect::SetInputAmount(double x) {
  if (!std::isfinite(x)) return;
  InputAmount = x;
  InputGain = InputAmount * InputScale;
}

void TDSPStereoEffect::SetInputScale(double x) {
  if (!std::isfinite(x)) return;
  InputScale = x;
  InputGain = InputAmount * InputScale;
}

void TDSPStereoEffect::SetInterleaveBuffers(bool on) { UseInterleaveBuffers = on; }

// Applies the dry gains rather than passing the input untouched: with mix 0.4 and dry gain 1 the
// signal comes out at 0.6.
void TDSPStereoEffect::PassDry(double* left, double* right) const {
  const int32_t f = Frames();
  for (int32_t i = 0; i < f; ++i) {
    left[i] *= DryLeft;
    right[i] *= DryRight;
  }
}

void TDSPStereoEffect::ProcessInterleaved(const double* source, double* destination) {
  ZARVO_REALTIME_SCOPE();
  const int32_t f = std::min(Frames(), BufferLength());
  double* l = InterleaveLeft;
  double* r = InterleaveRight;
  if (!l || !r) {
    for (int32_t i = 0; i < Frames(); ++i) {
      destination[2 * i] = DryLeft * source[2 * i];
      destination[2 * i + 1] = DryRight * source[2 * i + 1];
    }
    return;
  }
  // All frames are copied out before any are written back, which is what lets source and
  // destination be the same buffer.
  for (int32_t i = 0; i < f; ++i) {
    l[i] = source[2 * i];
    r[i] = source[2 * i + 1];
  }
  ProcessStereo(l, r);
  for (int32_t i = 0; i < f; ++i) {
    destination[2 * i] = l[i];
    destination[2 * i + 1] = r[i];
  }
}
