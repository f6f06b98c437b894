#pragma once
// The rectangles of the arrangement view as the layout computes them: window
// areas, one row per track object, the bar grid and the clip rectangles. The
// painter draws exactly these and the mouse tests exactly these.

#include <array>
#include <cstdint>
#include <vector>

#include "arrangement/ArrangerWindow.h"

class TTrackObject;
class TTrackClip;

// An absent control.
inline constexpr TArrRect kNoRect{-1, -1, -1, -1};

struct TArrGridLine {
  int32_t Tick = 0;  // bar start
  int32_t X = 0;
  int32_t Bar = 0;  // 1-based bar number
  int32_t Width = 0;
  int32_t Mid = 0;    // X + Width / 2
  int32_t Right = 0;  // X + Width
};

// Header sub-areas of a row, as the mouse reports them.
enum TArrSubArea : int32_t {
  saNone = 0,
  saMute = 1,
  saSolo = 2,
  saRecord = 3,
  saSelector = 4,
  saName = 5,
  saHeader = 6,  // the free part: drags the track
  saVolume = 7,
  saPan = 8,
  saAmp = 9,
  saOutEditor = 10,
  saOutChannel = 11,
  saOutPort = 12,
  saInPort = 13,
  saRecSource = 14,
  saInChannel = 15,
};

struct TArrRow {
  TTrackObject* Obj = nullptr;
  int32_t Depth = 0;  // 0 the root
  bool IsTrack = false;
  TArrRect Row, Lane, Header = kNoRect, Mute = kNoRect, Solo = kNoRect, Record = kNoRect, Selector = kNoRect,
                      Name = kNoRect, Volume = kNoRect, Pan = kNoRect, Amp = kNoRect, OutPort = kNoRect,
                      OutEditor = kNoRect, OutChannel = kNoRect, RecSource = kNoRect, InPort = kNoRect,
                      InChannel = kNoRect, Selection = kNoRect;
  bool ShowSelection = false;
  bool Shown = false;  // meets the rows area (drawn)
};

// A clip as drawn: Full is its whole extent, Visible the part inside its lane.
struct TArrClipBox {
  TTrackClip* Clip = nullptr;
  int32_t ClipId = 0;
  int32_t RowIndex = 0;
  TArrRect Full, Visible;
};

// Indices into Areas (what the window's buttons are).
enum TArrArea : int32_t {
  arVZoomIn = 0,
  arVZoomOut = 1,
  arHZoomIn = 2,
  arHZoomOut = 3,
  arVDown = 4,
  arVUp = 5,
  arHRight = 6,
  arHLeft = 7,
  arHTrack = 8,
  arVTrack = 9,
  arSelectMode = 10,
  arEventEdit = 11,
  arTrackControls = 12,
  arNever = 13,
  arSnap = 14,
  arCopy = 15,
  arPaste = 16,
  arDelete = 17,
  arUndo = 18,
  arRedo = 19,
  arPool = 20,
  arHelp = 21,
  arAutoSelect = 22,
  arZoomMenu = 23,
  arHMenu = 24,
  arVMenu = 25,
  kArrAreaCount = 26,
};

struct TArrLayout {
  TArrRect Bounds, Inner, TitleStrip, BottomStrip, RightStrip, TrackListArea, ClipArea, RowsArea, ClipsRect,
      TimelineRow;
  TArrRect VUp, VTrack, VDown, VZoomIn, VZoomOut, VMenu, VThumb;
  TArrRect HLeft, HTrack, HRight, HZoomIn, HZoomOut, HMenu, ZoomMenu, HThumb;
  std::array<TArrRect, 12> ToolButtons{};  // in the tool bar's own order
  std::array<TArrRect, kArrAreaCount> Areas{};
  int32_t ButtonSize = 16, ListWidth = 0, MinRowHeight = 21;
  int64_t HScrollRange = 0;
  int32_t VScrollRange = 0, TotalHeight = 0;
  int32_t LeftTick = 0, RightTick = 0, SelStartX = 0, SelEndX = 0;
  std::vector<TArrGridLine> Grid;
  std::vector<TArrRow> Rows;  // tree order, the root first
  std::vector<TArrClipBox> Clips;
};
