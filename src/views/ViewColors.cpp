#include "views/ViewColors.h"

#include "ui/DeltaColors.h"

// Scheme slots: colours 0 background, 1 note, 2 note under the mouse, 3 selected
// note, 5 major (bar) lines, 6 minor (beat) lines, 7 selection, 8 ebony keys,
// 9 ivory keys; view values 0 pane shade, 1 tempo line, 2 controller line,
// 3 note edge, 4/5 bevel colours, 6 bevel amount, 7 legend gradient, 8 note
// gradient, 9 ruler shade, 10 ebony gradient, 11 ebony pen (octave lines).
TViewColors CurrentViewColors() {
  TViewColors v;
  const TDeltaColors* c = GlobalColors();
  if (!c) return v;
  v.PaneBackground = c->Colors[0];
  v.Note = c->Colors[1];
  v.NoteDrag = c->Colors[2];
  v.NoteSelected = c->Colors[3];
  v.BarLine = c->Colors[5];
  v.BeatLine = c->Colors[6];
  v.Grid = c->Colors[6];
  v.Selection = c->Colors[7];
  v.BlackKey = c->Colors[8];
  v.WhiteKey = c->Colors[9];
  v.PaneShade = c->ViewValues[0];
  v.Feedback = c->ViewValues[2] ? c->ViewValues[2] : v.Feedback;
  v.NoteBorder = c->ViewValues[3];
  v.BevelTopLeft = c->ViewValues[4];
  v.BevelBottomRight = c->ViewValues[5];
  v.BevelAmount = c->ViewValues[6];
  v.LegendGradient = c->ViewValues[7];
  v.NoteGradient = c->ViewValues[8];
  v.RulerShade = c->ViewValues[9];
  v.BlackKeyGradient = c->ViewValues[10] != 0;
  v.OctaveLine = c->ViewValues[11] ? c->ViewValues[11] : v.OctaveLine;
  return v;
}
