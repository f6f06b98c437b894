/*
 * Shifts pitch by letting two read taps drift against the write position of one ring and
 * crossfading them. Step does this for one sample and serves both ProcessSample and ProcessBuffer.
 * The setters change Ratio, PhaseInc and Period, but a tap takes up a new Ratio at its next jump,
 * not at once. Until SetWindow or SetBend sets PhaseInc, the phase rests at 0 and the input passes
 * through.
 */
#include "dsp/DSPPitchBend.h"

#include <cmath>
#include <cstring>

namespace {
constexpr double kTwoPiSingle = static_cast<double>(6.28318548f);
constexpr double kLn2Single = static_cast<double>(0.693147182f);
constexpr double kLength = TDSPPitchBend1::kBufferLength;
}  // namespace

TDSPPitchBend1::TDSPPitchBend1() : Buffer(new double[kBufferLength]()) {}

void TDSPPitchBend1::ClearBuffers() {
  TDSPControl::ClearBuffers();
  std::memset(Buffer.get(), 0, sizeof(double) * kBufferLength);
}

void TDSPPitchBend1::UpdateRatio() {
  const double s = (Shift + FineShift) * (1.0 / 12.0);
  // 12 semitones give s = 1 and a ratio of 2; -12 give 0.5.
  Ratio = s == 0.0 ? 1.0 : std::exp(s * kLn2Single);
}

void TDSPPitchBend1::SetWindow(double value) {
  if (value != value) return;
  CrossfadeRate = value < 15.0 ? 15.0 : (value > 100.0 ? 100.0 : value);
  PhaseInc = CrossfadeRate * Context->InvRate;
  Period = PhaseInc != 0.0 ? 1.0 / PhaseInc : 0.0;
}

void TDSPPitchBend1::SetShift(double semitones) {
  // The difference is NaN for NaN and for both infinities, so one test rejects all three.
  if (semitones - semitones != 0.0) return;
  Shift = semitones;
  UpdateRatio();
}

void TDSPPitchBend1::SetFineShift(double semitones) {
  if (semitones - semitones != 0.0) return;
  FineShift = semitones;
  UpdateRatio();
}

void TDSPPitchBend1::SetBend(double shift, double speed) {
  if (shift != shift || speed != speed) return;
  Shift = shift < -48.0 ? -48.0 : (shift > 48.0 ? 48.0 : shift);
  FineShift = 0.0;
  UpdateRatio();
  speed = speed < 0.0 ? 0.0 : (speed > 1.0 ? 1.0 : speed);
  PhaseInc = (speed * 105.0 + 15.0) * Context->InvRate;
  Period = PhaseInc != 0.0 ? 1.0 / PhaseInc : 0.0;
}

double TDSPPitchBend1::Contain(double d) {
  if (d >= 0.0 && d < kLength) return d;
  if (!(d - d == 0.0)) return 0.0;  // an overflowed ratio
  d = std::fmod(d, kLength);
  if (d < 0.0) d += kLength;
  // Adding the length to a tiny negative remainder can round to exactly 22050, which Tap must not
  // get.
  return d >= 0.0 && d < kLength ? d : 0.0;
}

double TDSPPitchBend1::Tap(double delay) const {
  const auto i = static_cast<int32_t>(delay);  // delay in 0..length
  const double f = delay - i;
  // WritePos still marks the newest sample here, so Step has to advance it after both taps are
  // read.
  int32_t p = WritePos - i;
  if (p < 0) p += kBufferLength;
  int32_t q = p - 1;
  if (q < 0) q += kBufferLength;
  const double* b = Buffer.get();
  return b[p] + (b[q] - b[p]) * f;
}

double TDSPPitchBend1::Step(double x) {
  Buffer[WritePos] = x;
  Phase += PhaseInc;
  if (Phase > 1.0) Phase -= std::floor(Phase);
  if (Phase < 0.25) {
    ArmedA = false;
    ArmedB = false;
  }
  // Shifting up shortens the delay, so the tap starts far enough back to last a cycle: ratio 2 and
  // period 2940 give 2950, which shrinks to 10.
  const double jump = Ratio <= 1.0 ? 0.0 : (Ratio - 1.0) * Period + 10.0;
  // At phase 0.25 the sine is 1 and tap A has weight 0; tap B reaches 0 at 0.75.
  if (!ArmedA && Phase > 0.25) {
    IncA = 1.0 - Ratio;
    DelayA = Contain(jump);
    ArmedA = true;
  }
  if (!ArmedB && Phase > 0.75) {
    IncB = 1.0 - Ratio;
    DelayB = Contain(jump);
    ArmedB = true;
  }
  DelayA = Contain(DelayA + IncA);
  DelayB = Contain(DelayB + IncB);
  const double ya = Tap(DelayA), yb = Tap(DelayB);
  const double g = (std::sin(kTwoPiSingle * Phase) + 1.0) * 0.5;
  if (++WritePos >= kBufferLength) WritePos = 0;
  return (1.0 - g) * ya + g * yb;
}

void TDSPPitchBend1::ProcessSample() { Output = Step(Input); }

void TDSPPitchBend1::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) values[k] = Step(values[k]);
}
