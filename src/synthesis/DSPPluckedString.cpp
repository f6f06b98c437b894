#include "synthesis/DSPPluckedString.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"

namespace {

// pos within 0..length (length excluded); the common case is one step.
inline double WrapInto(double pos, int32_t length) {
  const double L = length;
  if (pos >= L) {
    pos -= L;
    if (pos >= L) pos -= L * std::floor(pos / L);
  } else if (pos < 0.0) {
    pos += L;
    if (pos < 0.0) pos -= L * std::floor(pos / L);
  }
  return pos >= 0.0 && pos < L ? pos : 0.0;  // rounding at the edges, NaN
}

}  // namespace

TDSPPluckedString::TDSPPluckedString() {
  ShareRateContext();
  Exciter.SetRateContext(Context);
}

void TDSPPluckedString::SetRateContext(TDSPRateContext* given) {
  TDSPControl::SetRateContext(given);
  Exciter.SetRateContext(Context);
  // The next SetPitch then recomputes both increments for the new rate.
  Pitch += 0.00001;
}

void TDSPPluckedString::UpdateLength() {
  if (AppliedLength == RequestedLength) return;
  AppliedLength = RequestedLength;
  Length = std::clamp(RequestedLength, kMinLength, kMaxLength);
  // A shorter line mid-note: positions past its end wrap into it, so the
  // write position meets the end again and no tap reads beyond it.
  if (WritePos >= Length) WritePos %= Length;
  Tap1Pos = WrapInto(Tap1Pos, Length);
  Tap2Pos = WrapInto(Tap2Pos, Length);
}

void TDSPPluckedString::SetPitch(double note, double detune) {
  if (note == Pitch && detune == Detune) return;
  if (!std::isfinite(note) || !std::isfinite(detune)) return;
  UpdateLength();
  Pitch = note;
  Detune = detune;
  const int32_t rate = Context->SampleRate;
  Tap1Inc = NoteRatioForFreq(rate, note, Length);
  Tap2Inc = -NoteRatioForFreq(rate, std::clamp(note + detune, 0.0, 120.0), Length);
}

void TDSPPluckedString::Pluck() {
  ZARVO_REALTIME_SCOPE();
  Pitch += Rng.Next() * 0.00001;
  Detune -= Rng.Next() * 0.00001;
  Sign = 1;
  WritePos = 0;
  Tap1Pos = Tap2Pos = 0.0;
  LastAverage = 0.0;
  UpdateLength();
  Exciter.SetAmplitude(1.0);
  Exciter.SetStartPhase(0.0);
  Exciter.ResetPhase();
  for (int32_t i = 0; i < Length; ++i) {
    Exciter.ProcessSample();
    DelayLine[static_cast<size_t>(i)] = Exciter.Output;
  }
}

void TDSPPluckedString::ProcessBuffer(double* values) {
  ZARVO_REALTIME_SCOPE();
  const int32_t n = Context->SamplesPerMs;
  const int32_t L = Length;
  double* line = DelayLine.data();
  for (int32_t k = 0; k < n; ++k) {
    if (Rng.Next() < Damping + 0.0001) {
      const int32_t p = WritePos;
      const double before = line[p == 0 ? L - 1 : p - 1];
      LastAverage = (before + line[p]) * 0.5;
      line[p] = LastAverage;
    }
    Tap1Pos += Tap1Inc;
    if (Tap1Pos >= L) Tap1Pos = WrapInto(Tap1Pos, L);
    Tap2Pos += Tap2Inc;
    if (Tap2Pos < 0.0) Tap2Pos = WrapInto(Tap2Pos, L);
    auto read = [&](double pos) {
      const int32_t i = static_cast<int32_t>(pos);
      const int32_t j = i + 1 >= L ? 0 : i + 1;
      return line[i] + (pos - i) * (line[j] - line[i]);
    };
    values[k] = StringGain * (read(Tap1Pos) + read(Tap2Pos));
    if (++WritePos >= L) {
      WritePos = 0;
      Sign = -Sign;
    }
  }
}

void TDSPPluckedString::CopyStateFrom(const TDSPPluckedString* other) {
  if (!other || other == this) return;
  WritePos = other->WritePos;
  Tap1Pos = other->Tap1Pos;
  Tap2Pos = other->Tap2Pos;
  Sign = other->Sign;
  LastAverage = other->LastAverage;
  DelayLine = other->DelayLine;
  // The other line may be longer than this one.
  if (WritePos >= Length) WritePos %= Length;
  Tap1Pos = WrapInto(Tap1Pos, Length);
  Tap2Pos = WrapInto(Tap2Pos, Length);
}
