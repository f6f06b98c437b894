/*
 * Does the arithmetic behind the position and loop fields: bar, beat and tick to absolute ticks,
 * the limits of each field, and the texts and rectangles to show them. Beats count from 1 and
 * ticks from 0. Functions that divide by the numerator return nothing when it is 0.
 */
#include "ui/TimeEditModel.h"

#include <cmath>

#include "base/NumberHelpers.h"

std::optional<int32_t> TicksOfBarFields(const TTimeBarRecord& bar, double beat, double tick) {
  if (bar.Numerator == 0) return std::nullopt;
  int64_t beatLength = bar.BarLength / bar.Numerator;
  // With BarStart 768, BarLength 384 and Numerator 4, beat 3 tick 10 gives 2 * 96 + 768 + 10 =
  // 970.
  int64_t t = static_cast<int64_t>(RoundToInt(beat - 1)) * beatLength + bar.BarStart + RoundToInt(tick);
  return static_cast<int32_t>(t);
}

int32_t TicksOfBarBeatLength(const TTimeBarRecord& bar, double beat, double tick) {
  int64_t t = static_cast<int64_t>(RoundToInt(beat - 1)) * bar.BeatLength + bar.BarStart + RoundToInt(tick);
  return static_cast<int32_t>(t);
}

int32_t TicksOfBarExact(const TTimeBarRecord& bar, double beat, double tick) {
  // Rounds once at the end, so a fractional beat counts: 1.5 adds half a BeatLength.
  return RoundToInt((beat - 1) * bar.BeatLength + bar.BarStart + tick);
}

std::optional<TTimeFieldRanges> TimeFieldRangesOf(const TTimeBarRecord& bar, int32_t barCount) {
  if (bar.Numerator == 0) return std::nullopt;
  TTimeFieldRanges r;
  r.BarMax = barCount;
  r.TickMax = bar.BarLength / bar.Numerator - 1;
  // A quarter of a beat: 96 ticks give TickMax 95 and a step of 24.
  r.TickBigIncrement = RoundToInt((r.TickMax + 1) / 4.0);
  r.BeatMax = bar.Numerator;
  return r;
}

std::array<TFieldRect, 3> TimeEditFieldRects(int w, int h) {
  // Thirteenths split 5:4:4; up to 12 pixels stay unused at the right.
  int u = w / 13;
  TFieldRect bar{0, 0, 5 * u, h};
  TFieldRect beat{bar.Width, 0, 4 * u, h};
  TFieldRect tick{bar.Width + beat.Width, 0, 4 * u, h};
  return {bar, beat, tick};
}

// Clamps a field only when its own limit changes, and only from above. Returns whether a field was
// cut back.
bool TLoopDisplayState::SetRanges(int32_t maxBar, int32_t beatsPerBar, int32_t ticksPerBeat) {
  bool clamped = false;
  if (maxBar != MaxBar) {
    MaxBar = maxBar;
    if (Bar > MaxBar) {
      Bar = MaxBar;
      clamped = true;
    }
  }
  if (beatsPerBar != BeatsPerBar) {
    BeatsPerBar = beatsPerBar;
    if (Beat > BeatsPerBar) {
      Beat = BeatsPerBar;
      clamped = true;
    }
  }
  if (ticksPerBeat != TicksPerBeat) {
    TicksPerBeat = ticksPerBeat;
    if (Tick > TicksPerBeat - 1) {
      Tick = TicksPerBeat - 1;
      clamped = true;
    }
  }
  // An empty meter list would otherwise leave Bar at 0, below the first bar.
  if (clamped && MaxBar <= 0) Bar = 1;
  return clamped;
}

std::array<std::string, 3> LoopDisplayTexts(int32_t bar, int32_t beat, int32_t tick) {
  std::string b = std::to_string(beat), t = std::to_string(tick);
  if (b.size() < 2) b = "0" + b;
  if (t.size() < 2) t = "00" + t;
  else if (t.size() < 3) t = "0" + t;
  return {std::to_string(bar), b, t};
}

std::array<TFieldRect, 6> LoopDisplayRects(int w) {
  int u = w / 13;
  TFieldRect bar{1, 0, 5 * u - 16, 20};
  TFieldRect spin1{bar.Width + 2, 0, 14, 20};
  TFieldRect beat{spin1.Left + spin1.Width, 0, 4 * u - 16, 20};
  TFieldRect spin2{beat.Left + beat.Width + 1, 0, 14, 20};
  TFieldRect tick{spin2.Left + spin2.Width, 0, 0, 20};
  // Tick takes what remains, ending one pixel before spin3, which is placed from the right edge.
  tick.Width = w - tick.Left - 17;
  TFieldRect spin3{w - 16, 0, 14, 20};
  return {bar, spin1, beat, spin2, tick, spin3};
}

std::optional<int32_t> LoopTicksOf(const TTimeBarRecord& bar, int32_t beat, int32_t tick) {
  if (bar.Numerator == 0) return std::nullopt;
  int64_t t = static_cast<int64_t>(bar.BarLength / bar.Numerator) * (beat - 1) + bar.BarStart + tick;
  return static_cast<int32_t>(t);
}
