#include "synthesis/DSPPluckedString.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/PluckLevel.h"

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
  LevelNoiseFill();
}

void TDSPPluckedString::LevelNoiseFill() {
  LevelNoisePluck(DelayLine.data(), Length, WhiteNoiseVariance(Exciter), Damping + 0.0001, 0.5, Context->SampleRate);
}

void TDSPPluckedString::PlaceFundamental(double seconds) {
  ZARVO_REALTIME_SCOPE();
  const int32_t rate = Context->SampleRate;
  if (!(WhiteNoiseVariance(Exciter) > 0.0) || rate <= 0 || !(seconds >= 0.0)) return;
  // A sample is averaged with the one before with this chance: on the mean a
  // one-pole of pole chance / 2 a trip, whose lag the first harmonic takes each trip.
  const double pole = 0.5 * std::clamp(Damping + 0.0001, 0.0, 1.0);
  const double w = 2.0 * M_PI / Length;
  const double lag = std::atan2(pole * std::sin(w), 1.0 - pole * std::cos(w));
  double phase = lag * seconds * rate / Length;
  if (StringGain < 0.0) phase += M_PI;
  dsp::TurnFirstHarmonic([this](int32_t i) -> double& { return DelayLine[static_cast<size_t>(i)]; }, Length,
                         std::remainder(phase, 2.0 * M_PI));
}

void LevelNoisePluck(double* line, int32_t length, double variance, double chance, double pole, int32_t rate) {
  if (!(variance > 0.0) || rate <= 0 || length < TDSPPluckedString::kMinLength) return;
  chance = std::clamp(chance, 0.0, 1.0);
  // A trip averages each sample, with this chance, as a one-pole of this pole.
  const auto response = [&](double w) {
    const double pass = (1.0 - pole) * (1.0 - pole) / std::max(1.0 - 2.0 * pole * std::cos(w) + pole * pole, 1e-12);
    return 1.0 - chance * (1.0 - pass);
  };
  dsp::LevelLowHarmonics([line](int32_t i) -> double& { return line[i]; }, length, std::sqrt(length * variance),
                         0.5 * rate / length, response);
}

double WhiteNoiseVariance(const TDSPOscillator& wave) {
  if (wave.Bank() != 0) return 0.0;
  switch (wave.WaveNumber()) {
    case kWaveNoise: return 1.0 / 3.0;      // 2r - 1
    case kWaveGaussian: return 1.0 / 24.0;  // 2 (mean of 8 r) - 1
    default: return 0.0;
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
