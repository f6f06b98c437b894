#pragma once
// The beat calculator without widgets: tempo, beat frequency, tick, sixteenth
// and bar lengths for a TPQN and a meter. Editing one of tempo, frequency,
// tick or bar length recomputes the others. A value that would need a
// division by zero (a TPQN below 4, a tick or bar length of 0, no sixteenths
// in the bar) is left undefined and shown as a dash.

#include <cstdint>
#include <optional>
#include <string>

struct TBeatCalculator {
  static constexpr int32_t kMinTempo = 1, kMaxTempo = 512;
  static constexpr int32_t kMinTpqn = 1, kMaxTpqn = 1024;
  static constexpr int32_t kMinBeats = 1, kMaxBeats = 99;

  double Tempo = 120.0;  // quarter notes per minute, as its edit shows it (1..512)
  std::optional<double> Frequency, TickMs, SixteenthMs, BarMs;
  int32_t Tpqn = 120;
  int32_t BeatsPerMeasure = 4;
  int32_t BeatValue = 4;  // 1, 2, 4, 8, 16 or 32

  // Beat value 4, 4 beats, the given TPQN, tempo 120, then FromTempo.
  void Defaults(int32_t tpqn);
  void SetTpqn(int32_t tpqn);
  void SetBeatsPerMeasure(int32_t beats);
  void SetBeatValue(int32_t value);
  // Sixteenths per bar: 16 / beat value x beats, rounded half to even.
  int32_t SixteenthsPerBar() const;

  void FromTempo(double tempo);
  void FromFrequency(double hz);
  void FromTickLength(double ms);
  void FromBarLength(double ms);

 private:
  void FromTicksOf(std::optional<double> tempo);
  void LengthsFromTick(double tick);
};

// A value as its field shows it: up to four decimals, no trailing zeros; an
// undefined one as "—".
std::string BeatCalcText(const std::optional<double>& v);
// The beat values of the list, in order.
constexpr int32_t kBeatCalcValues[] = {1, 2, 4, 8, 16, 32};
