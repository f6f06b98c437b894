// Layout of the arrangement view: window areas, track rows, clip rectangles,
// the bar grid, and the view settings that change them.

#include <algorithm>
#include <cmath>

#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterHost.h"
#include "base/GlobalSettings.h"
#include "base/NumberHelpers.h"
#include "song/MeterKeys.h"
#include "song/Pattern.h"
#include "song/SongCommon.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "ui/SeqToolbarLayout.h"

namespace {
// Pixels added to a row's left edge per tree level, so a row at depth 2 starts 10 pixels in.
constexpr int32_t kTrackIndent = 5;

// Right and Bottom are exclusive: spans 0..10 and 10..20 only touch and do not meet. An empty
// rectangle meets nothing.
bool Meets(const TArrRect& a, const TArrRect& b) {
  return !a.IsEmpty() && !b.IsEmpty() && a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom &&
         b.Top < a.Bottom;
}

// A rectangle that ends below the header counts as not fitting.
TArrRect FitOrAbsent(const TArrRect& r, int32_t bottom) { return r.Bottom > bottom ? kNoRect : r; }

TArrRect FromTool(const TSeqToolRect& r, int32_t dx, int32_t dy) {
  return {r.Left + dx, r.Top + dy, r.Right + dx, r.Bottom + dy};
}
}  // namespace

// ---- settings ---------------------------------------------------------------------------------

void TTrackMaster::ReadSeqFlags() {
  // A stored value outside 0..2 is pulled to the nearer end. The other three flags are written
  // back by their setters below.
  AutoSelectMode = static_cast<uint8_t>(std::clamp(ReadGlobalInt("SEQ", "DEFAULTAUTOSELMODE", 0), 0, 2));
  SnapPosToBeats = ReadGlobalBool("SEQ", "SNAPPOSTOBEATS", true) ? 1 : 0;
  AdjustDrawNoteLen = ReadGlobalBool("SEQ", "ADJUSTDRAWNOTELEN", true) ? 1 : 0;
  AdjustDrawNoteLenSnap = ReadGlobalBool("SEQ", "ADJUSTDRAWNOTELENSNAP", true) ? 1 : 0;
}

void TTrackMaster::SetSelectMode(uint8_t v) {
  // Nonzero values become 1 before the comparison, so passing 2 while the mode is on changes
  // nothing.
  v = v ? 1 : 0;
  if (v == SelectMode) return;
  // Leaving the mode drops the clip selection within one update bracket, while SelectMode still
  // reads 1.
  if (v == 0) {
    TUpdateBracket<TTrackMaster> update(*this);
    SelectAllClips(false);
    SelectedClips.Clear();
  }
  SelectMode = v;
  CheckUpdate();
}

void TTrackMaster::SetShowTrackList(uint8_t v) {
  v = v ? 1 : 0;
  if (v == ShowTrackList) return;
  ShowTrackList = v;
  CheckUpdate();
}

void TTrackMaster::SetAdjustOffsetsMode(uint8_t v) {
  v = v ? 1 : 0;
  if (v == AdjustOffsetsMode) return;
  AdjustOffsetsMode = v;
  CheckUpdate();
}

void TTrackMaster::SetAutoSelectTime(uint8_t v) {
  v = v ? 1 : 0;
  if (v == AutoSelectTime) return;
  AutoSelectTime = v;
  CheckUpdate();
}

void TTrackMaster::SetDrawNoteLength(int32_t v) {
  if (v == DrawNoteLength) return;
  DrawNoteLength = v;
  CheckUpdate();
}

void TTrackMaster::SetDrawVelocity(int32_t v) {
  if (v == DrawVelocity) return;
  DrawVelocity = v;
  CheckUpdate();
}

void TTrackMaster::SetSnapGrid(int32_t v) {
  if (v == SnapGrid) return;
  SnapGrid = v;
  CheckUpdate();
}

void TTrackMaster::SetSnapPosToBeats(uint8_t v) {
  SnapPosToBeats = v ? 1 : 0;
  // The setting is stored on each call, even when the value is unchanged, and without a
  // CheckUpdate.
  WriteGlobalBool("SEQ", "SNAPPOSTOBEATS", SnapPosToBeats != 0);
}

void TTrackMaster::SetAdjustDrawNoteLen(uint8_t v) {
  AdjustDrawNoteLen = v ? 1 : 0;
  WriteGlobalBool("SEQ", "ADJUSTDRAWNOTELEN", AdjustDrawNoteLen != 0);
}

void TTrackMaster::SetAdjustDrawNoteLenSnap(uint8_t v) {
  AdjustDrawNoteLenSnap = v ? 1 : 0;
  WriteGlobalBool("SEQ", "ADJUSTDRAWNOTELENSNAP", AdjustDrawNoteLenSnap != 0);
}

int64_t TTrackMaster::BarStartAtOrBefore(int64_t t) {
  // A negative time gives 0; without an owner there are no meters to ask, so the time comes back
  // as it is.
  if (!Owner_ || t < 0) return t < 0 ? 0 : t;
  TBarRecord bar;
  // Capped while still 64 bits wide, so a time beyond kMaxSongTick cannot wrap when it is
  // narrowed.
  Owner_->SongMeterKeys().GetBarAtTime(static_cast<int32_t>(std::min<int64_t>(t, kMaxSongTick)), bar);
  return bar.BarStart;
}

void TTrackMaster::RefreshHint(bool immediate) {
  if (Destroying) return;
  if (immediate)
    ++HintRefreshCount;
  else
    PostCall(12211);
}

void TTrackMaster::SetBounds(const TArrRect& r) {
  // Equal bounds skip the layout, so a changed font or setting needs its own call of Layout.
  if (r == Lay.Bounds) return;
  Lay.Bounds = r;
  Layout();
}

int32_t TTrackMaster::MeasureText(const std::string& text) const {
  // Without a TextWidth function, six pixels are counted per byte.
  return TextWidth ? TextWidth(text) : static_cast<int32_t>(text.size()) * 6;
}

// ---- layout -----------------------------------------------------------------------------------

void TTrackMaster::Layout() {
  // The order of the steps matters: areas come first, then the selection edges, the rows, the
  // scroll ranges, the visible ticks, and last the grid and clips, which read all of these.
  if (Destroying) return;
  TArrLayout& L = Lay;
  const TArrRect& B = L.Bounds;
  L.Inner = {B.Left + 1, B.Top + 1, B.Right - 1, B.Bottom - 1};
  const TArrRect& I = L.Inner;

  // Tool bar first: its rectangles sit in the title strip.
  TSeqToolLayout tools;
  LayoutSeqToolButtons(tools, SnapGrid, Owner_ ? Owner_->Tpqn() : 120,
                       [this](const std::string& t) { return MeasureText(t); });
  // The tool bar is laid out from its own origin; the shift places it at the inner top left
  // corner.
  for (size_t i = 0; i < L.ToolButtons.size(); ++i) L.ToolButtons[i] = FromTool(tools.ButtonRects[i], I.Left, I.Top);

  const int32_t e = std::max(MeasureText("X"), TextHeight);
  // With e up to 13 the button side stays 16 and the least row height is 21; e = 15 gives 18 and
  // 23.
  const int32_t s = std::max(16, e + 3);
  L.ButtonSize = s;
  // The sample name stands for a typical long one, with room for five buttons beside it. At six
  // pixels a character and s = 16 that is 126 + 80 = 206. A hidden list has width 0.
  L.ListWidth = ShowTrackList ? std::max(180, MeasureText("Electric Guitar Track") + 5 * s) : 0;
  L.MinRowHeight = s + 5;
  const int32_t w = L.ListWidth;

  L.TitleStrip = {I.Left, I.Top, I.Right, I.Top + 31};
  L.BottomStrip = {I.Left, I.Bottom - 20, I.Right, I.Bottom};
  L.RightStrip = {I.Right - 20, L.TitleStrip.Bottom + 1, I.Right, I.Bottom - 21};
  L.TrackListArea = {I.Left, L.TitleStrip.Bottom + 1, I.Left + w, L.BottomStrip.Top - 1};
  L.ClipArea = {L.TrackListArea.Left + w + 1, L.TrackListArea.Top, L.RightStrip.Left - 1, L.BottomStrip.Top - 1};
  L.RowsArea = {L.TrackListArea.Left, L.TrackListArea.Top, L.ClipArea.Right, L.ClipArea.Bottom};
  ClipAreaLeft = L.ClipArea.Left;

  const TArrRect& R = L.RightStrip;
  L.VUp = {R.Left, R.Top, R.Right - 1, R.Top + 20};
  // The 80 pixels left free below the track hold the four 20-pixel boxes placed next.
  L.VTrack = {R.Left, R.Top + 20, R.Right - 1, R.Bottom - 80};
  TArrRect* vboxes[] = {&L.VDown, &L.VZoomIn, &L.VZoomOut, &L.VMenu};
  for (int i = 0; i < 4; ++i) *vboxes[i] = {R.Left, L.VTrack.Bottom + 20 * i, R.Right - 1, L.VTrack.Bottom + 20 * (i + 1)};
  const TArrRect& Bs = L.BottomStrip;
  L.HTrack = {L.ClipArea.Left + 20, Bs.Top, L.ClipArea.Right - 80, Bs.Bottom};
  L.HLeft = {L.HTrack.Left - 20, Bs.Top, L.HTrack.Left, Bs.Bottom};
  TArrRect* hboxes[] = {&L.HRight, &L.HZoomIn, &L.HZoomOut, &L.HMenu, &L.ZoomMenu};
  // The track leaves room for four boxes inside the clip area; the fifth, ZoomMenu, lies past its
  // right edge, in the corner below the right strip.
  for (int i = 0; i < 5; ++i) *hboxes[i] = {L.HTrack.Right + 20 * i, Bs.Top, L.HTrack.Right + 20 * (i + 1), Bs.Bottom};

  auto& A = L.Areas;
  A[arVZoomIn] = L.VZoomIn;
  A[arVZoomOut] = L.VZoomOut;
  A[arHZoomIn] = L.HZoomIn;
  A[arHZoomOut] = L.HZoomOut;
  A[arVDown] = L.VDown;
  A[arVUp] = L.VUp;
  A[arHRight] = L.HRight;
  A[arHLeft] = L.HLeft;
  A[arHTrack] = L.HTrack;
  A[arVTrack] = L.VTrack;
  // The tool bar's order differs from the area numbers, so each button is assigned by hand. A
  // change of order in the tool bar must be repeated here.
  A[arSelectMode] = L.ToolButtons[1];
  A[arEventEdit] = L.ToolButtons[7];
  A[arTrackControls] = L.ToolButtons[0];
  A[arNever] = TArrRect{};
  A[arSnap] = L.ToolButtons[3];
  A[arCopy] = L.ToolButtons[4];
  A[arPaste] = L.ToolButtons[5];
  A[arDelete] = L.ToolButtons[6];
  A[arUndo] = L.ToolButtons[8];
  A[arRedo] = L.ToolButtons[9];
  A[arPool] = L.ToolButtons[10];
  A[arHelp] = L.ToolButtons[11];
  A[arAutoSelect] = L.ToolButtons[2];
  A[arZoomMenu] = L.ZoomMenu;
  A[arHMenu] = L.HMenu;
  A[arVMenu] = L.VMenu;

  // Must be set before LayoutRows, which cuts each row's selection rectangle from these two edges.
  L.SelStartX = TickToX(GetSelectionStart());
  L.SelEndX = TickToX(GetSelectionEnd());
  LayoutRows();

  // Rows were removed: scroll back into the range and lay the rows out again.
  L.VScrollRange = std::max(0, L.TotalHeight - (L.ClipArea.Bottom - L.TimelineRow.Bottom));
  // One repeat is enough: neither the row heights nor TimelineRow depend on VScroll, so the range
  // stays the same.
  if (VScroll > L.VScrollRange) {
    VScroll = L.VScrollRange;
    LayoutRows();
  }
  {
    const double f = L.VScrollRange > 0 ? static_cast<double>(VScroll) / L.VScrollRange : 0.0;
    // The thumb is 6 pixels high, so its top travels from VUp.Bottom to 6 above VDown.Top. With 50
    // and 256 and half the range scrolled, it stands at 200 * 0.5 + 50 = 150.
    const double t = (L.VDown.Top - 6 - L.VUp.Bottom) * f + L.VUp.Bottom;
    L.VThumb = {R.Left, RoundToInt(t), R.Right - 1, RoundToInt(t + 6)};
  }
  // Leaves scrolling space after the song end, 14400 ticks with the fallback of 120. The sum is 64
  // bits wide so that a late song end cannot overflow it.
  L.HScrollRange = static_cast<int64_t>(SongEndTick()) + static_cast<int64_t>(Owner_ ? Owner_->Tpqn() : 120) * 120;
  {
    // Unlike VScroll, HScroll itself is not pulled back here; only the thumb is held at the end of
    // its track.
    const double f = L.HScrollRange > 0 ? std::min(1.0, static_cast<double>(HScroll) / L.HScrollRange) : 0.0;
    const double l = (L.HRight.Left - L.HLeft.Right - 6) * f + L.HLeft.Right;
    L.HThumb = {RoundToInt(l), L.HTrack.Top, RoundToInt(l + 6), L.HTrack.Bottom};
  }
  // The grid is built from these ticks, so they must be current before BuildGridLines runs.
  L.LeftTick = XToTick(L.TimelineRow.Left);
  L.RightTick = XToTick(L.TimelineRow.Right);
  L.ClipsRect = L.ClipArea;
  L.ClipsRect.Top = L.TimelineRow.Bottom;
  BuildGridLines();
  LayoutClips();
}

void TTrackMaster::LayoutRows() {
  Lay.Rows.clear();
  Lay.TotalHeight = 0;
  // These three run by reference through the whole recursion: the left edge, the next free top and
  // the number of rows so far.
  int32_t x0 = Lay.TrackListArea.Left, y0 = Lay.TrackListArea.Top + 2, count = 0;
  LayoutRow(this, 0, x0, y0, count);
}

void TTrackMaster::LayoutRow(TTrackObject* obj, int32_t depth, int32_t& x0, int32_t& y0, int32_t& count) {
  TArrLayout& L = Lay;
  const int32_t s = L.ButtonSize;
  // The root row stays in place as the timeline; scrolling starts with the second row. With
  // TimelineRow.Bottom = 60 and VScroll = 25 its top is 36, and the later rows follow from there.
  if (count == 1) y0 = L.TimelineRow.Bottom + 1 - std::max(0, VScroll);
  ++count;
  const bool track = obj->IsSequencerTrack();
  // Only tracks follow the vertical zoom; the root and folders keep their height. A track of 40 at
  // zoom 0.5 gives 20, which the next line raises to a MinRowHeight of 21.
  int32_t h = track ? RoundToInt(obj->RowHeight * static_cast<double>(VZoomFactor)) : obj->RowHeight;
  h = std::max(h, L.MinRowHeight);
  L.TotalHeight += h;

  TArrRow r;
  r.Obj = obj;
  r.Depth = depth;
  r.IsTrack = track;
  r.Row = {x0, y0, L.ClipArea.Right - 2, y0 + h};
  r.Lane = {L.ClipArea.Left, r.Row.Top, r.Row.Right - 1, r.Row.Bottom - 1};
  if (obj == this) {
    // The lane ends one pixel above the row; the timeline takes that pixel too.
    L.TimelineRow = r.Lane;
    L.TimelineRow.Bottom = r.Row.Bottom;
  }
  // With the list hidden, the header and its controls keep kNoRect from TArrRow.
  if (ShowTrackList) {
    r.Header = {r.Row.Left + 1, r.Row.Top, L.TrackListArea.Right - 1, r.Lane.Bottom};
    const TArrRect& H = r.Header;
    // The buttons are placed from right to left, each s - 1 wide with a pixel between. With
    // H.Right = 200 and s = 16: Record 184..199, Solo 168..183, Mute 152..167, Selector 136..151;
    // Name takes what is left.
    r.Record = {H.Right - s, H.Top + 1, H.Right - 1, H.Top + s};
    r.Solo = {r.Record.Left - 1 - (s - 1), H.Top + 1, r.Record.Left - 1, H.Top + s};
    r.Mute = {r.Solo.Left - 1 - (s - 1), H.Top + 1, r.Solo.Left - 1, H.Top + s};
    r.Selector = {r.Mute.Left - 1 - (s - 1), H.Top + 1, r.Mute.Left - 1, H.Top + s};
    r.Name = {H.Left + 1 + (track ? 0 : 4), H.Top + 1, r.Selector.Left - 2, H.Top + s};
    if (track) {
      int32_t y = r.Name.Bottom + 2;
      const int32_t x1 = H.Left + 1;
      r.Volume = {H.Left + 2, y, r.Name.Right - 3, y + 7};
      r.OutEditor = {r.Selector.Left, r.Volume.Top, r.Selector.Right, r.Volume.Top + r.Selector.Height()};
      // The lower buttons share one top and bottom, so when OutEditor does not fit, the other
      // three stay absent as well.
      if (H.Bottom < r.OutEditor.Bottom) {
        r.OutEditor = kNoRect;
      } else {
        r.OutChannel = {r.Mute.Left, r.OutEditor.Top, r.Mute.Right, r.OutEditor.Bottom};
        r.InChannel = {r.Solo.Left, r.OutEditor.Top, r.Solo.Right, r.OutEditor.Bottom};
        r.InPort = {r.Record.Left, r.OutEditor.Top, r.Record.Right, r.OutEditor.Bottom};
      }
      // Dropped only now, because the lower buttons above took their top from Volume; kNoRect
      // would have given them -1.
      r.Volume = FitOrAbsent(r.Volume, H.Bottom);
      y += 8;
      r.Pan = FitOrAbsent({x1 + 1, y, r.Name.Right - 3, y + 7}, H.Bottom);
      y += 8;
      r.Amp = FitOrAbsent({x1 + 1, y, r.Name.Right - 3, y + 7}, H.Bottom);
      y += 8;
      r.OutPort = FitOrAbsent({x1 + 10, y, r.Mute.Right, y + 14}, H.Bottom);
      // Left is -1 when OutPort did not fit; RecSource would lie 17 pixels lower still, so it
      // stays absent too.
      if (r.OutPort.Left >= 0) {
        y += 17;
        r.RecSource = FitOrAbsent({x1 + 10, y, r.Mute.Right, y + 14}, H.Bottom);
      }
    }
  }
  // The selected time range cut to the lane. A range wholly outside it comes out empty and becomes
  // kNoRect.
  TArrRect sel{std::max(L.SelStartX, r.Lane.Left), r.Lane.Top + (obj == this ? 1 : 0),
               std::min(L.SelEndX, r.Lane.Right), r.Lane.Bottom};
  if (sel.IsEmpty()) sel = kNoRect;
  r.Selection = sel;
  // The timeline shows the time selection regardless of clips; other rows need a selected clip.
  bool selected = obj == this;
  if (!selected) selected = obj->HasSelectedClips;
  r.ShowSelection = !sel.IsEmpty() && selected;
  r.Shown = Meets(r.Row, L.RowsArea);
  // Rows out of view are stored too, with Shown false. Pushing before the recursion puts a folder
  // ahead of its children.
  L.Rows.push_back(r);

  // The indent is taken back after the children, but y0 is not, so the next sibling follows below
  // the whole subtree.
  x0 += kTrackIndent;
  y0 += h;
  if (obj->IsFolder()) {
    auto* folder = static_cast<TTrackFolder*>(obj);
    for (void* p : folder->Children.Raw())
      if (p) LayoutRow(static_cast<TTrackObject*>(p), depth + 1, x0, y0, count);
  }
  x0 -= kTrackIndent;
}

void TTrackMaster::LayoutClips() {
  Lay.Clips.clear();
  const bool dragging = MouseState == 1;
  // Ctrl without Shift makes the drag a copy.
  const bool copying = dragging && (DownShift & ssCtrl) && !(DownShift & ssShift);
  for (size_t i = 0; i < Lay.Rows.size(); ++i) {
    const TArrRow& row = Lay.Rows[i];
    if (!row.IsTrack) continue;
    auto* track = static_cast<TSequencerTrack*>(row.Obj);
    for (void* p : track->ClipList.Raw()) {
      auto* c = static_cast<TTrackClip*>(p);
      if (!c) continue;
      // Cleared before any test that may skip the clip, so one no longer drawn does not keep the
      // rectangle of an earlier layout as valid.
      c->PaintRectValid = 0;
      if (!row.Shown) continue;
      // A moved selection disappears from its place until the drag ends; a copy stays.
      if (dragging && c->Selected && !copying) continue;
      // Clamped to half the 32-bit range before narrowing, so an extreme start cannot wrap round
      // to the other side.
      TArrRect full{TickToX(static_cast<int32_t>(std::clamp<int64_t>(c->GetStart(), INT32_MIN / 2, INT32_MAX / 2))),
                    row.Row.Top + 1, TickToX(c->GetEndTime()), row.Row.Bottom - 1};
      // A very short clip is widened to 4 pixels; the cut to the lane comes later and can still
      // make its visible part narrower.
      if (full.Right - full.Left < 4) full.Right = full.Left + 4;
      if (!c->Visible || !c->Pattern || !Meets(full, row.Lane)) continue;
      TArrRect vis = full;
      vis.Left = std::max(vis.Left, row.Lane.Left);
      vis.Right = std::min(vis.Right, row.Lane.Right);
      c->PaintRect = {vis.Left, vis.Top, vis.Right, vis.Bottom};
      c->PaintRectValid = 1;
      // The row index refers to Lay.Rows, so it holds only until the rows are laid out again.
      Lay.Clips.push_back({c, c->ClipId, static_cast<int32_t>(i), full, vis});
    }
  }
}

void TTrackMaster::BuildGridLines() {
  Lay.Grid.clear();
  if (!Owner_) return;
  TMeterKeys& meters = Owner_->SongMeterKeys();
  // The first bar is the one containing this tick, so its line may lie left of the view: with bars
  // of 480 ticks and LeftTick 500 the first line is at tick 480, the next at 960.
  int32_t t = std::max(0, Lay.LeftTick);
  while (t < Lay.RightTick) {
    TBarRecord bar;
    meters.GetBarAtTime(t, bar);
    // A bar that does not advance would keep the loop at the same tick forever.
    if (bar.NextBarStart <= bar.BarStart) break;
    TArrGridLine g;
    g.Tick = bar.BarStart;
    g.X = TickToX(bar.BarStart);
    g.Bar = bar.BarNumber;
    g.Width = RoundToInt((bar.NextBarStart - bar.BarStart) * static_cast<double>(PixelsPerTick));
    g.Mid = g.X + g.Width / 2;
    g.Right = g.X + g.Width;
    Lay.Grid.push_back(g);
    t = bar.NextBarStart;
  }
}

// ---- queries ------------------------------------------------------------------------------------

const TArrRow* TTrackMaster::RowOf(const TTrackObject* obj) const {
  for (const TArrRow& r : Lay.Rows)
    if (r.Obj == obj) return &r;
  return nullptr;
}

// Gives saNone for an object without a row or a point outside its header. Otherwise the first
// control in the list that contains the point wins, and what no control covers is saHeader.
int32_t TTrackMaster::TrackSubArea(const TTrackObject* obj, TArrPoint p) const {
  const TArrRow* r = RowOf(obj);
  if (!r || !r->Header.Contains(p)) return saNone;
  const std::pair<const TArrRect*, int32_t> order[] = {
      {&r->Mute, saMute},         {&r->Solo, saSolo},           {&r->Record, saRecord},
      {&r->Selector, saSelector}, {&r->Name, saName},           {&r->Volume, saVolume},
      {&r->Amp, saAmp},           {&r->OutPort, saOutPort},     {&r->InPort, saInPort},
      {&r->RecSource, saRecSource}, {&r->InChannel, saInChannel}, {&r->Pan, saPan},
      {&r->OutEditor, saOutEditor}, {&r->OutChannel, saOutChannel}};
  for (const auto& [rect, code] : order)
    if (rect->Contains(p)) return code;
  return saHeader;
}
