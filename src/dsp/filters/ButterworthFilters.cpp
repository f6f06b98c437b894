#include "dsp/filters/ButterworthFilters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/QuickMath.h"
#include "dsp/filters/FilterMath.h"

using namespace FilterDetail;

// ---- resonant family ------------------------------------------------------------

TCustomButterworthFilter::TCustomButterworthFilter() {
  CutoffMin = 40.0;
  CutoffMax = 22050.0;
  ResonanceMin = F32(0.001);
  ResonanceMax = 1.3;
  MinMode = 0;
  MaxMode = 1;
  Mode = 0;
}

void TCustomButterworthFilter::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  x1 = x2 = y1 = y2 = 0.0;
}

void TCustomButterworthFilter::ProcessValue(double& x) {
  Input = x;
  x = Output = Step(x);
}

namespace {

inline uint64_t Bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// The designs a thread made last, by their inputs bit for bit. A sampler's
// zones ask for the same ones over and over (the two sides of a stereo
// sample, notes struck again with the same envelope), and the tangent costs
// more than the rest of a block's update. A hit gives the very values the
// design would compute.
struct TButterworthDesign {
  uint64_t Angle = 0, Damping = 0;
  int32_t Mode = -1;
  double a0 = 0.0, b1 = 0.0, b2 = 0.0;
};
constexpr uint32_t kDesignSlots = 256;
thread_local TButterworthDesign tDesigns[kDesignSlots];

inline TButterworthDesign& DesignSlot(uint64_t angle, uint64_t damping, int32_t mode) {
  uint64_t h = angle * 0x9E3779B97F4A7C15ULL ^ damping * 0xC2B2AE3D27D4EB4FULL ^ static_cast<uint64_t>(mode);
  h ^= h >> 29;
  // The table's address, asked of the runtime once: a library's thread
  // locals cost a call each time, and the compiler would rather ask again
  // after the tangent than keep the address in a register.
  TButterworthDesign* table = tDesigns;
  __asm__("" : "+r"(table));
  return table[h & (kDesignSlots - 1)];
}

}  // namespace

void TCustomButterworthFilter::Recalculate() {
  // MapResonance and RateScaledCutoff spelled out, the same operations: the
  // mapping from 0..1 divides by one, which changes no value.
  WorkResonance = ResonanceMin + (ResonanceMax - ResonanceMin) * Resonance;
  ClampDouble(WorkResonance, ResonanceMin, ResonanceMax);
  double w = FilterOption ? std::max(Bandwidth - 0.002, 0.0) * 4096.0 + Cutoff : Cutoff;
  w = (CutoffScale * w + CutoffOffset) * kInv22050_32 * Context->HalfRate;
  const double half = Context->HalfRate;
  if (Mode == 0) w = half - w;
  ClampDouble(w, CutoffMin, half - 5.0 * Context->SamplesPerMs);
  const double d = ResonanceMax - WorkResonance;
  if (Mode > 1) Mode = 0;
  const double angle = PiOverRate * w;
  TButterworthDesign& k = DesignSlot(Bits(angle), Bits(d), Mode);
  if (k.Angle != Bits(angle) || k.Damping != Bits(d) || k.Mode != Mode) {
    const double c = QuickTan(angle);
    k.Angle = Bits(angle);
    k.Damping = Bits(d);
    k.Mode = Mode;
    k.a0 = 1.0 / (1.0 + c * d + c * c);
    k.b1 = Mode == 0 ? 2.0 * (1.0 - c * c) * k.a0 : 2.0 * (c * c - 1.0) * k.a0;
    k.b2 = (1.0 - c * d + c * c) * k.a0;
  }
  a0 = k.a0;
  a1 = (Mode == 0 ? 2.0 : -2.0) * a0;
  a2 = a0;
  b1 = k.b1;
  b2 = k.b2;
}

// The design reads the settings only: one design for both gives what two give.
void TCustomButterworthFilter::SetCutoffAndResonance(double cutoff, double resonance) {
  bool changed = false;
  if (cutoff != Cutoff && !std::isnan(cutoff)) {
    Cutoff = cutoff;
    ClampDouble(Cutoff, 0.001, 22050.0);
    changed = true;
  }
  if (resonance != Resonance && !std::isnan(resonance)) {
    Resonance = resonance;
    ClampDouble(Resonance, 0.001, 0.999);
    changed = true;
  }
  if (changed) Recalculate();
}

void TCustomButterworthFilter::ProcessBlockFrom() {
  SetCutoff(Inputs[1][0]);
  SetResonance(Inputs[2][0]);
  if (!OutputBuffer) return;
  const double* src = Inputs[0];
  const int32_t n = Context->BlockSize;
  for (int32_t i = 0; i < n; ++i) OutputBuffer[i] = Step(src[i]);
  Output = n > 0 ? OutputBuffer[n - 1] : Output;
  FlushDenormalState();
}

void TCustomButterworthFilter::ProcessBuffer(double* values) {
  BiquadRun(values, Context->SamplesPerMs, a0, a1, a2, b1, b2, x1, x2, y1, y2);
  FlushDenormalState();
}

bool TCustomButterworthFilter::ProcessBufferWith(TCustomButterworthFilter& twin, double* values, double* twinValues) {
  const int32_t n = Context->SamplesPerMs;
  if (twin.Context->SamplesPerMs != n || Bits(a0) != Bits(twin.a0) || Bits(a1) != Bits(twin.a1) ||
      Bits(a2) != Bits(twin.a2) || Bits(b1) != Bits(twin.b1) || Bits(b2) != Bits(twin.b2))
    return false;
  BiquadRunPair(values, twinValues, n, a0, a1, a2, b1, b2, x1, x2, y1, y2, twin.x1, twin.x2, twin.y1, twin.y2);
  FlushDenormalState();
  twin.FlushDenormalState();
  return true;
}

void TCustomButterworthFilter::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(x1, x2, y1, y2);
}

TButterworthFilterLP::TButterworthFilterLP() { Mode = 0; }

void TButterworthFilterLP::ProcessBlockFrom() { TCustomButterworthFilter::ProcessBlockFrom(); }

TButterworthFilterHP::TButterworthFilterHP() { Mode = 1; }

TLowLP1::TLowLP1() {
  CutoffScale = 0.0625;
  CutoffOffset = 0.0;
}

TLowLP4::TLowLP4() {
  CutoffScale = 0.03125;
  CutoffOffset = 300.0;
}

// ---- fixed-damping family -------------------------------------------------------

TCustomButterworthFilter2::TCustomButterworthFilter2() {
  CutoffMin = 0.001;
  CutoffMax = 22050.0;
  BandwidthMin = 0.001;
  BandwidthMax = 22050.0;
  ResonanceMin = 0.001;
  ResonanceMax = 0.999;
}

void TCustomButterworthFilter2::ClearBuffers() {
  TDSPCustomFilter::ClearBuffers();
  x1 = x2 = y1 = y2 = 0.0;
}

void TCustomButterworthFilter2::ProcessSample() { Output = Step(Input); }

void TCustomButterworthFilter2::ProcessBuffer(double* values) {
  BiquadRun(values, Context->SamplesPerMs, a0, a1, a2, b1, b2, x1, x2, y1, y2);
  FlushDenormalState();
}

void TCustomButterworthFilter2::FlushDenormalState() {
  TDSPCustomFilter::FlushDenormalState();
  KillDenormals(x1, x2, y1, y2);
}

// A cutoff at the half rate puts the prewarped angle at (or, with the
// single-precision pi, just past) a right angle: the poles then sit on or
// outside the unit circle. The same margin as the resonant family keeps them inside.
double TCustomButterworthFilter2::DesignCutoff() const {
  double w = RateScaledCutoff(Cutoff);
  const double top = Context->HalfRate - 5.0 * Context->SamplesPerMs;
  if (w > top) w = top;
  return w;
}

void TButterworthFilterLP2::Recalculate() {
  const double w = DesignCutoff();
  C = 1.0 / std::tan(PiOverRate * w);
  a0 = 1.0 / (1.0 + kSqrt2_32 * C + C * C);
  a1 = 2.0 * a0;
  a2 = a0;
  b1 = 2.0 * a0 * (1.0 - C * C);
  b2 = a0 * (1.0 - kSqrt2_32 * C + C * C);
}

void TButterworthFilterHP2::Recalculate() {
  const double w = DesignCutoff();
  C = std::tan(PiOverRate * w);
  a0 = 1.0 / (1.0 + kSqrt2_32 * C + C * C);
  a1 = -2.0 * a0;
  a2 = a0;
  b1 = 2.0 * a0 * (C * C - 1.0);
  b2 = a0 * (1.0 - kSqrt2_32 * C + C * C);
}

void TButterworthFilterBP2::Recalculate() {
  const double w = RateScaledCutoff(Cutoff);
  WorkCutoff = w;
  const double bw = Context->HalfRate * Bandwidth;
  WorkBandwidth = bw;
  C = 1.0 / std::tan(PiOverRate * bw);
  D = 2.0 * std::cos(TwoPiOverRate * w);
  a0 = 1.0 / (1.0 + C);
  a1 = 0.0;
  a2 = -a0;
  b1 = -C * D * a0;
  b2 = a0 * (C - 1.0);
}

void TButterworthFilterBR2::Recalculate() {
  const double w = RateScaledCutoff(Cutoff);
  WorkCutoff = w;
  const double bw = Context->HalfRate * Bandwidth;
  WorkBandwidth = bw;
  C = std::tan(PiOverRate * bw);
  D = 2.0 * std::cos(TwoPiOverRate * w);
  a0 = 1.0 / (1.0 + C);
  a1 = -D * a0;
  a2 = a0;
  b1 = -D * a0;
  b2 = a0 * (1.0 - C);
}
