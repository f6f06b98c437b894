/*
 * Keeps tempo, beat frequency and the tick, sixteenth and bar lengths in step. Each From method
 * takes one of them as given and derives the rest, while the setters for TPQN and meter store
 * their value and replay FromTempo with the held Tempo. Tempo is therefore what survives a meter
 * change, and it stays clamped even where the lengths come from a value outside its range. At 120
 * BPM, TPQN 120 and 4/4, a tick is 4.1667 ms, a sixteenth 125 ms and a bar 2000 ms.
 */
#include "dialogs/BeatCalculatorModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

void TBeatCalculator::Defaults(int32_t tpqn) {
  BeatValue = 4;
  BeatsPerMeasure = 4;
  Tpqn = std::clamp(tpqn, kMinTpqn, kMaxTpqn);
  FromTempo(120.0);
}

void TBeatCalculator::SetTpqn(int32_t tpqn) {
  Tpqn = std::clamp(tpqn, kMinTpqn, kMaxTpqn);
  FromTempo(Tempo);
}

void TBeatCalculator::SetBeatsPerMeasure(int32_t beats) {
  BeatsPerMeasure = std::clamp(beats, kMinBeats, kMaxBeats);
  FromTempo(Tempo);
}

void TBeatCalculator::SetBeatValue(int32_t value) {
  // A value outside the list changes nothing, which also keeps zero out of the division in
  // SixteenthsPerBar.
  if (std::find(std::begin(kBeatCalcValues), std::end(kBeatCalcValues), value) == std::end(kBeatCalcValues)) return;
  BeatValue = value;
  FromTempo(Tempo);
}

int32_t TBeatCalculator::SixteenthsPerBar() const {
  // Beat value 32 with 3 beats gives 1.5, so 2; with 1 beat it gives 0.5, so 0, the case
  // FromBarLength has to guard.
  return static_cast<int32_t>(std::nearbyint(16.0 / BeatValue * BeatsPerMeasure));  // default rounding: half to even
}

void TBeatCalculator::LengthsFromTick(double tick) {
  TickMs = tick;
  SixteenthMs = (Tpqn / 4) * tick;
  BarMs = SixteenthsPerBar() * *SixteenthMs;
}

void TBeatCalculator::FromTicksOf(std::optional<double> tempo) {
  if (!tempo || *tempo <= 0.0) {
    Frequency = tempo ? std::optional<double>(0.0) : std::nullopt;
    TickMs = SixteenthMs = BarMs = std::nullopt;
    return;
  }
  Frequency = *tempo / 60.0;
  LengthsFromTick(60000.0 / *tempo / Tpqn);
}

void TBeatCalculator::FromTempo(double tempo) {
  Tempo = std::clamp(tempo, double(kMinTempo), double(kMaxTempo));
  FromTicksOf(Tempo);
}

void TBeatCalculator::FromFrequency(double hz) {
  const double t = hz * 60.0;
  Tempo = std::clamp(t, double(kMinTempo), double(kMaxTempo));
  // Uses the unclamped tempo: 10 Hz shows Tempo 512, but the lengths are those of 600.
  FromTicksOf(t);
  // Puts back the entered number, since FromTicksOf stored its own quotient, or 0 for a tempo not
  // above zero.
  Frequency = hz;
}

void TBeatCalculator::FromTickLength(double ms) {
  LengthsFromTick(ms);
  // No tempo follows from a zero tick, so Tempo keeps its last value.
  if (ms == 0.0) {
    Frequency = std::nullopt;
    return;
  }
  const double t = 60000.0 / (Tpqn * ms);
  Tempo = std::clamp(t, double(kMinTempo), double(kMaxTempo));
  Frequency = t / 60.0;
}

void TBeatCalculator::FromBarLength(double ms) {
  BarMs = ms;
  const int32_t s = SixteenthsPerBar();
  const int32_t quarterDiv4 = Tpqn / 4;
  SixteenthMs = s != 0 ? std::optional<double>(ms / s) : std::nullopt;
  // Both divisors can be zero: no sixteenths in the bar, or a TPQN below 4.
  TickMs = SixteenthMs && quarterDiv4 != 0 ? std::optional<double>(*SixteenthMs / quarterDiv4) : std::nullopt;
  if (!TickMs || *TickMs == 0.0) {
    Frequency = std::nullopt;
    return;
  }
  const double t = 60000.0 / (Tpqn * *TickMs);
  Tempo = std::clamp(t, double(kMinTempo), double(kMaxTempo));
  Frequency = t / 60.0;
}

std::string BeatCalcText(const std::optional<double>& v) {
  if (!v || !std::isfinite(*v)) return "\u2014";
  char buf[64];
  const int n = std::snprintf(buf, sizeof buf, "%.4f", *v);
  // A number too long for the buffer was cut by snprintf and would read wrong, so it shows as a
  // dash.
  if (n <= 0 || n >= static_cast<int>(sizeof buf)) return "\u2014";
  // "%.4f" always writes a point: only decimals are stripped.
  size_t len = static_cast<size_t>(n);
  while (buf[len - 1] == '0') --len;
  if (buf[len - 1] == '.') --len;
  const std::string s(buf, len);
  // -0.00001 prints as "-0.0000" and is stripped to "-0".
  return s == "-0" ? std::string("0") : s;
}
