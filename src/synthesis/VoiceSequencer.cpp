/*
 * Converts tempo to tick rates, counts ticks for each sequencer and supplies its random numbers. A
 * step clock is set by InitStepClock, then moved on by AdvanceStepClock, which reads the shared
 * song clock without changing it.
 */
#include "synthesis/VoiceSequencer.h"

#include <chrono>
#include <cmath>

void SetSongClockTempo(TSongClock& clock, double bpm) {
  // The negated test also catches NaN, which would otherwise spread into both rates.
  if (!(bpm >= 1.0)) bpm = 1.0;
  // 120 ticks a quarter note: bpm x 120 ticks a minute.
  clock.TicksPerMs = static_cast<float>(bpm * 120.0 / 60000.0);
  clock.MsPerTick = static_cast<float>(60000.0 / (bpm * 120.0));
}

TSongClock& DefaultSongClock() {
  static TSongClock clock;
  return clock;
}

void InitStepClock(TStepClock& step, const TSongClock& song) {
  step.Ticks = 0;
  step.Fraction = 0.0f;
  if (song.Running) {
    step.Follow = 1;
    step.StartPosition = step.LastPosition = song.SongPosition;
  } else {
    step.Follow = 0;
    step.StartPosition = step.LastPosition = 0.0;
  }
}

void AdvanceStepClock(TStepClock& step, const TSongClock& song, int32_t unit, double speed) {
  if (unit == 0) {
    ++step.Ticks;
    step.Fraction = 0.0f;
    return;
  }
  if (step.Follow) {
    if (song.Running && song.SongPosition >= step.LastPosition) {
      // Counting from the start position avoids accumulated rounding: 1.5 quarter notes after it
      // gives 180 ticks.
      step.Ticks = static_cast<int32_t>(std::nearbyint((song.SongPosition - step.StartPosition) * 120.0));
      step.LastPosition = song.SongPosition;
      return;
    }
    // Once the song stops or jumps back, the clock free-runs from its current count until
    // InitStepClock is called again.
    step.Follow = 0;
  }
  step.Fraction += static_cast<float>(speed * song.TicksPerMs);
  const float whole = std::floor(step.Fraction);
  step.Fraction -= whole;
  step.Ticks += static_cast<int32_t>(whole);
}

double TSeqRandom::Next() {
  State ^= State >> 12;
  State ^= State << 25;
  State ^= State >> 27;
  const uint64_t x = State * 0x2545F4914F6CDD1Dull;
  return static_cast<double>(x >> 11) * (1.0 / 9007199254740992.0);
}

uint64_t TSeqRandom::ClockSeed() {
  return static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u;
}
