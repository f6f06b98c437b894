#pragma once
// The arithmetic of the bar/beat/tick position edit and of the loop range
// displays, without a window: positions from fields, field ranges, the
// displays' texts and clamping, and the layouts of both controls.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "ui/SongTimeLink.h"

// A child's place in its control (pixels).
struct TFieldRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TFieldRect&) const = default;
};

// round(beat - 1) x (bar length div numerator) + bar start + round(tick).
// Empty when the bar record has no numerator (an empty meter list leaves it unfilled).
std::optional<int32_t> TicksOfBarFields(const TTimeBarRecord& bar, double beat, double tick);
// round(beat - 1) x beat length + bar start + round(tick).
int32_t TicksOfBarBeatLength(const TTimeBarRecord& bar, double beat, double tick);
// round((beat - 1) x beat length + bar start + tick), in floating point.
int32_t TicksOfBarExact(const TTimeBarRecord& bar, double beat, double tick);

// The field ranges of the position edit for one bar.
struct TTimeFieldRanges {
  double BarMax = 0, BeatMax = 0, TickMax = 0, TickBigIncrement = 0;
};
// Empty when the bar record has no numerator: the ranges stay as they are.
std::optional<TTimeFieldRanges> TimeFieldRangesOf(const TTimeBarRecord& bar, int32_t barCount);

// The position edit's three fields (control width w, height h).
std::array<TFieldRect, 3> TimeEditFieldRects(int w, int h);

// What a loop display shows and the ranges it clamps to.
struct TLoopDisplayState {
  int32_t Bar = 1, Beat = 1, Tick = 0;
  int32_t MaxBar = 9999, BeatsPerBar = 4, TicksPerBeat = 119;
  // Stores what differs and clamps the shown position to it; answers whether
  // anything was clamped.
  bool SetRanges(int32_t maxBar, int32_t beatsPerBar, int32_t ticksPerBeat);
};
// Bar plain, beat at least 2 digits, tick at least 3 ("5", "02", "007").
std::array<std::string, 3> LoopDisplayTexts(int32_t bar, int32_t beat, int32_t tick);
// Bar field, spin, beat field, spin, tick field, spin (control width w).
std::array<TFieldRect, 6> LoopDisplayRects(int w);
// The loop start or end a display names; empty when the bar record has no numerator.
std::optional<int32_t> LoopTicksOf(const TTimeBarRecord& bar, int32_t beat, int32_t tick);
