#pragma once
// The colours and shading values the song views paint with, read from the
// application's colour scheme each time a view paints; fixed values when the
// application has made no scheme yet.

#include <cstdint>

struct TViewColors {
  int32_t PaneBackground = 0xFFFFFF;
  int32_t BarLine = 0x808080;
  int32_t BeatLine = 0xD0D0D0;
  int32_t PaneShade = 0;   // signed per cent
  int32_t RulerShade = 0;  // signed per cent
  int32_t Note = 0xC08040;
  int32_t NoteDrag = 0x4080C0;  // a note under the mouse or being dragged
  int32_t NoteSelected = 0x2020C0;
  int32_t NoteBorder = 0x000000;
  int32_t NoteGradient = 0;  // signed per cent
  double BevelAmount = 0.0;
  int32_t BevelTopLeft = 0xFFFFFF;
  int32_t BevelBottomRight = 0x5A5A5A;
  int32_t OctaveLine = 0x808080;
  int32_t RowLine = 0xE0E0E0;
  int32_t LegendGradient = 0;
  int32_t WhiteKey = 0xFFFFFF;
  int32_t BlackKey = 0x000000;
  bool BlackKeyGradient = false;
  int32_t LegendText = 0x000000;
  int32_t Grid = 0xD0D0D0;
  int32_t Feedback = 0x0000FF;  // tempo and controller lines
  int32_t Selection = 0xFFC0C0;
};

// The scheme's values, or the fixed ones above without a scheme.
TViewColors CurrentViewColors();
