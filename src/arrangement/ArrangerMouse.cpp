// Mouse operations of the arrangement view: hover texts and cursors, the
// button areas, the drag state machine and what each finished drag commits.

#include <algorithm>
#include <chrono>
#include <cmath>

#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterHost.h"
#include "base/NumberHelpers.h"
#include "base/UndoManager.h"
#include "engine/AudioLock.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"
#include "song/TrackOutput.h"

namespace {
// Indexed by area number, so an entry's place has to match its area constant. A list shorter than
// kArrAreaCount would still compile and leave null pointers at the end, and UpdateHover builds a
// std::string from the entry it picks.
const char* const kAreaHints[kArrAreaCount] = {
    "Vertical zoom in - Left button fine, right button coarse",
    "Vertical zoom out - Left button fine, right button coarse",
    "Horizontal zoom in - Left button fine, right button coarse",
    "Horizontal zoom out - Left button fine, right button coarse",
    "Vertical scroll down - Left button fine, right button coarse",
    "Vertical scroll up - Left button fine, right button coarse",
    "Horizontal scroll right - Left button fine, right button coarse",
    "Horizontal scroll left - Left button fine, right button coarse",
    "",
    "",
    "Enables select and drag clips mode",
    "Event Editing functions",
    "Hides or shows the tracks command controls",
    "",
    "Changes the editor snap to setting ( Resolution when defining the selection and dragging clips with the mouse )",
    "Copy/cut selection to clipboard",
    "Paste clipboard contents to current position",
    "Extended Delete",
    "Undo",
    "Redo",
    "Audio File Pool",
    "Show Help",
    "Specifies to auto change the selection when dragging clips",
    "Zoom and scroll commands",
    "Horizontal(X) Scroll and zoom commands",
    "Vertical(Y) Scroll and zoom commands",
};
// UpdateHover tests the button areas in this order and the first hit wins, so an area listed
// earlier hides a later one it overlaps. Indexes 8, 9 and 13 are left out: hovering them falls
// through to the selection mode text. A new area needs an entry here as well as in kAreaHints.
constexpr int32_t kHoverOrder[] = {0, 1, 2, 3, 23, 24, 25, 6, 7, 4, 5, 22, 10, 12, 15, 16, 17, 11, 18, 19, 20, 21, 14};

// Returns nullptr for a sub area without a text of its own; HoverRow then shows the general text
// for the master row and the drag text for other rows.
const char* SubAreaHint(int32_t code) {
  switch (code) {
    case saMute: return "Mute";
    case saSolo: return "Solo";
    case saRecord: return "Record - not necessary when MIDI input mode is AUTO.";
    case saSelector: return "Track Selector";
    case saName: return "Track name - click to edit track properties";
    case saVolume: return "Volume level for the tracks output channel";
    case saAmp: return "Velocity Scale - scales MIDI NOTE velocity or AUDIO CLIP gain for this track only";
    case saOutPort: return "Track output port";
    case saInPort: return "Track MIDI input port number";
    case saInChannel: return "Track MIDI input channel";
    case saRecSource: return "Track Audio Record Source";
    case saPan: return " Pan position for tracks output channel";
    case saOutEditor: return "Output editor - shows plugin editor for synth tracks";
    case saOutChannel: return "Output Channel Selector";
    default: return nullptr;
  }
}

// Closes an edit and its undo step on every path.
class TEditStep {
 public:
  // The edit is opened first. If the host is missing or refuses it, Host_ becomes null, no undo
  // step is begun, the destructor does nothing and Ok() is false, so callers must test Ok() before
  // they change the song.
  TEditStep(TTrackMasterHost* host, const char* caption, int kind) : Host_(host) {
    if (!Host_ || !Host_->BeginEdit()) {
      Host_ = nullptr;
      return;
    }
    // The result is kept because the edit can go on without an undo step; EndUndo is then skipped
    // so that begin and end calls stay paired.
    Undo_ = Host_->BeginUndo(caption, kind);
  }
  // The edit closes before the undo step that surrounds the change, and both close on an early
  // return too.
  ~TEditStep() {
    if (!Host_) return;
    Host_->EndEdit();
    if (Undo_) Host_->EndUndo();
  }
  // Two copies would each end the same edit.
  TEditStep(const TEditStep&) = delete;
  TEditStep& operator=(const TEditStep&) = delete;
  bool Ok() const { return Host_ != nullptr; }

 private:
  TTrackMasterHost* Host_;
  bool Undo_ = false;
};
}  // namespace

// ---- targets --------------------------------------------------------------------------------------

TTrackObject* TTrackMaster::Alive(TTrackObject* obj) const {
  // Track pointers are kept from one mouse event to the next, and the track may be gone by then.
  // Only the master itself or an object still in its tree is handed back, so use the result, not
  // the stored pointer.
  if (!obj) return nullptr;
  if (obj == this || Contains(obj)) return obj;
  return nullptr;
}

// The hovered clip is remembered by id and looked up at each use, with a negative id for none.
// Callers have to handle a null result.
TTrackClip* TTrackMaster::HoverClip() const {
  if (HoverClipId_ < 0) return nullptr;
  return const_cast<TTrackMaster*>(this)->GetClipById(HoverClipId_);
}

TSequencerTrack* TTrackMaster::HoverMixTrack() const {
  TTrackObject* t = Alive(HoverMixTrack_);
  return t && t->IsSequencerTrack() ? static_cast<TSequencerTrack*>(t) : nullptr;
}

// ---- window link ----------------------------------------------------------------------------------

void TTrackMaster::SetStatusText(const std::string& text) {
  // Unchanged text returns early, so moving the mouse within one area does not refresh the hint on
  // each event. Without a window the text is not stored either.
  if (!ArrangerWindow || text == StatusText) return;
  StatusText = text;
  ArrangerWindow->SetStatusText(text);
  RefreshHint(false);
}

void TTrackMaster::SetMouseCursor(TArrCursor cursor) {
  Cursor = cursor;
  if (ArrangerWindow) ArrangerWindow->SetCursor(cursor);
}

// Returns the drag state machine to idle: MouseButton 2 stands for no button held, PressedArea -1
// for no button area, MouseState 0 for no drag. The hover is cleared too, so after a release
// nothing counts as hovered until the next MouseMove. Drag distances and BandRect keep their old
// values, which is why each drag sets its own at the press.
void TTrackMaster::ResetMouseState() {
  Moved = 0;
  PressedArea = -1;
  MouseButton = 2;
  HoverClipId_ = -1;
  HoverMixTrack_ = nullptr;
  HoverTrack_ = nullptr;
  DownTrack_ = nullptr;
  DropTrack_ = nullptr;
  OverClip = OverMixTrack = OverTrack = false;
  MouseState = 0;
  DownTrackArea = 0;
  DownShift = 0;
  HoverEdge = 0;
}

// ---- hover ----------------------------------------------------------------------------------------

void TTrackMaster::GeneralText(const TArrRow& row, int32_t x, int32_t y) {
  std::string text;
  if (row.Obj == this)
    text = Lay.TimelineRow.Contains(x, y)
               ? "Timeline - drag to select loop and all clips in new loop. Drag with SHIFT key down to select only "
                 "clips starting after new loop start."
               : "Track Master";
  else if (row.Obj->IsFolder())
    text = "Track Folder : " + row.Obj->Name;
  else
    text = "Track : " + row.Obj->Name;
  SetStatusText(text);
  SetMouseCursor(TArrCursor::Default);
}

// Clips are tried before the header sub areas, and within a clip the edges before the body. Every
// path returns true, since a row under the mouse always supplies some text.
bool TTrackMaster::HoverRow(const TArrRow& row, int32_t x, int32_t y) {
  HoverTrack_ = row.Obj;
  OverTrack = true;
  if (row.IsTrack) {
    HoverMixTrack_ = row.Obj;
    OverMixTrack = true;
    for (const TArrClipBox& box : Lay.Clips) {
      if (box.Clip->Track != row.Obj || !box.Visible.Contains(x, y)) continue;
      HoverClipId_ = box.ClipId;
      OverClip = true;
      // The 4 pixel grips come from the full box, while the hit test above uses the visible part.
      // A clip cut off by the view border therefore has no grip at the cut, only at its real ends.
      // On a very short clip the start grip wins because it is tested first.
      const TArrRect startStrip{box.Full.Left, box.Full.Top, box.Full.Left + 4, box.Full.Bottom};
      const TArrRect endStrip{box.Full.Right - 4, box.Full.Top, box.Full.Right, box.Full.Bottom};
      if (AdjustOffsetsMode && startStrip.Contains(x, y)) {
        HoverEdge = 5;
        EdgeGrabOffset = x - startStrip.Left;
        SetStatusText("Adjust start offset of clip");
        SetMouseCursor(TArrCursor::HSize);
        return true;
      }
      if (AdjustOffsetsMode && endStrip.Contains(x, y)) {
        HoverEdge = 6;
        EdgeGrabOffset = x - endStrip.Left;
        SetStatusText("Adjust duration of clip");
        SetMouseCursor(TArrCursor::HSize);
        return true;
      }
      // In range mode the clip stays recorded as hovered but sets no text. The loop goes on, so a
      // later clip under the same point replaces it, and the sub area code below chooses the text.
      if (SelectMode != 1) continue;
      std::string name = "No Pattern";
      if (box.Clip->Pattern) {
        name = box.Clip->Pattern->Name;
        if (name.empty()) name = "Untitled";
      }
      SetStatusText("Track Clip: " + name + " (SHIFT+MOUSE = Drags Multiple; CTRL+MOUSE = Drags Copies)");
      SetMouseCursor(TArrCursor::Drag);
      return true;
    }
  }
  const int32_t code = TrackSubArea(row.Obj, {x, y});
  if (code == saNone) {
    GeneralText(row, x, y);
    return true;
  }
  if (const char* hint = SubAreaHint(code)) {
    SetStatusText(hint);
    SetMouseCursor(TArrCursor::Hand);
  } else if (row.Obj == this) {
    GeneralText(row, x, y);
  } else {
    SetStatusText("Drag track - hold mouse down and drag the track onto another track or folder to move it.");
    SetMouseCursor(TArrCursor::Drag);
  }
  return true;
}

// Recomputes what lies under the mouse. MouseMove calls it while no button is held and during a
// track drag; the other drags leave the hover as it was at the press and rely on that to know
// their clip and track.
void TTrackMaster::UpdateHover(int32_t x, int32_t y) {
  if (Lay.Rows.empty()) Layout();
  OverClip = OverTrack = OverMixTrack = false;
  HoverEdge = 0;
  const TArrRect rootRow = Lay.Rows.empty() ? TArrRect{} : Lay.Rows.front().Row;
  // Reaches from the left of the row headers to the right end of the clips, but only over the
  // height of ClipArea. The root row is tested separately for that reason.
  const TArrRect region{rootRow.Left, Lay.ClipArea.Top, Lay.ClipArea.Right, Lay.ClipArea.Bottom};
  bool found = false;
  if (rootRow.Contains(x, y) || region.Contains(x, y)) {
    // Rows lie in tree order and never overlap: the first one under the point is the one.
    for (const TArrRow& row : Lay.Rows)
      if (row.Row.Contains(x, y)) {
        found = HoverRow(row, x, y);
        break;
      }
    // The Over flags were cleared above, but the pointers and the id still hold the last hit. They
    // are dropped here when this pass found nothing new for them.
    if (!OverClip) HoverClipId_ = -1;
    if (!OverTrack) HoverTrack_ = nullptr;
    if (!OverMixTrack) HoverMixTrack_ = nullptr;
  }
  if (found) return;
  for (int32_t a : kHoverOrder)
    if (Lay.Areas[static_cast<size_t>(a)].Contains(x, y)) {
      SetStatusText(kAreaHints[a]);
      SetMouseCursor(TArrCursor::Hand);
      return;
    }
  SetStatusText(std::string("Sequencer : Current Selection Mode Is '") +
                (SelectMode == 1 ? "Select And Drag Clips" : "Select Ranges") + "'");
  SetMouseCursor(TArrCursor::Default);
}

// ---- buttons and scrolling ---------------------------------------------------------------------------

void TTrackMaster::ScrollRight(double f) {
  // One unit of f moves a tenth of the visible width, converted to ticks. With 800 pixels at 4
  // ticks per pixel, f = 1 scrolls 320 ticks and the coarse f = 10 a full view of 3200.
  SetHScroll(HScroll + RoundToInt((Lay.ClipArea.Right - Lay.ClipArea.Left) * static_cast<double>(TicksPerPixel) *
                                  0.1 * f));
}

void TTrackMaster::ScrollLeft(double f) {
  SetHScroll(HScroll - RoundToInt((Lay.ClipArea.Right - Lay.ClipArea.Left) * static_cast<double>(TicksPerPixel) *
                                  0.1 * f));
}

void TTrackMaster::ScrollDown(double f) {
  // The step grows with the vertical zoom: at VZoomStep 1 and f = 1 it is (2 + 1) * 16 = 48.
  SetVScroll(RoundToInt(VScroll + (VZoomStep * 2.0 + 1.0) * f * 16.0));
}

void TTrackMaster::ScrollUp(double f) { SetVScroll(RoundToInt(VScroll - (VZoomStep * 2.0 + 1.0) * f * 16.0)); }

// Carries out one step of the pressed zoom or scroll area. It runs on mouse moves, on auto scroll
// ticks and once more on release, so a short click without movement gives exactly one step. Areas
// that act as plain buttons end in the default case and are handled by MouseUp.
void TTrackMaster::DoAreaAction(int32_t x, int32_t y) {
  if (MouseButton == 2 || PressedArea == -1) return;
  const bool coarse = MouseButton == 1;
  const double f = coarse ? 10.0 : 1.0;
  // Position of v between lo and hi as 0 to 1, held at the ends when the mouse leaves the track.
  // With a track from 100 to 500, x = 200 gives 0.25, which on a scroll range of 8000 becomes
  // 2000. An empty track gives 0 instead of dividing by zero.
  auto fraction = [](int32_t v, int32_t lo, int32_t hi) {
    v = std::clamp(v, lo, std::max(lo, hi));
    return hi > lo ? static_cast<double>(v - lo) / (hi - lo) : 0.0;
  };
  switch (PressedArea) {
    case arVZoomIn: SetVZoom(VZoom + (coarse ? 40 : 10)); break;
    case arVZoomOut: SetVZoom(VZoom - (coarse ? 40 : 10)); break;
    // HZoom runs opposite to VZoom: zooming in lowers it.
    case arHZoomIn: SetHZoom(HZoom - (coarse ? 320 : 40)); break;
    case arHZoomOut: SetHZoom(HZoom + (coarse ? 320 : 40)); break;
    case arVDown: ScrollDown(f); break;
    case arVUp: ScrollUp(f); break;
    case arHRight: ScrollRight(f); break;
    case arHLeft: ScrollLeft(f); break;
    case arHTrack:
      if (MouseButton == 0) {
        const double fr = fraction(x, Lay.HTrack.Left, Lay.HTrack.Right);
        SetHScroll(RoundToInt(static_cast<double>(Lay.HScrollRange) * fr));
      }
      break;
    case arVTrack:
      if (MouseButton == 0) SetVScroll(RoundToInt(Lay.VScrollRange * fraction(y, Lay.VTrack.Top, Lay.VTrack.Bottom)));
      break;
    default: break;
  }
}

void TTrackMaster::StartAutoScroll() {
  // Stops a running timer first, so a new press starts with a fresh one.
  StopAutoScroll();
  // TickCount replaces the steady clock when it is set. AutoScrollTick has to read the same
  // source, or the elapsed time means nothing.
  AutoScrollStart = TickCount ? TickCount() : static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  // Qt timers below ~16 ms gain nothing: the speed follows the elapsed time, not the tick rate.
  if (ArrangerWindow) ArrangerWindow->StartTimer(TArrTimer::AutoScroll, 16);
}

void TTrackMaster::StopAutoScroll() {
  if (ArrangerWindow) ArrangerWindow->StopTimer(TArrTimer::AutoScroll);
}

void TTrackMaster::OnArrangerTimer(TArrTimer kind) {
  if (kind == TArrTimer::AutoScroll && !Destroying) AutoScrollTick();
}

void TTrackMaster::AutoScrollTick() {
  const uint32_t now = TickCount ? TickCount() : static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
  // Unsigned subtraction stays correct when the 32 bit millisecond counter wraps between the two
  // readings.
  const uint32_t elapsed = now - AutoScrollStart;
  // Nothing repeats in the first 150 ms, so a quick click on a scroll button does not run on.
  if (elapsed < 150) return;
  // Speed rises with the time since the press: 1000 ms gives 0.5, squared to 0.25; 2000 ms gives
  // 1; from 4000 ms on it stays at 2. Time counts from the press, not from the moment the mouse
  // reaches the border.
  double s = elapsed / 2000.0;
  if (s < 1) s *= s;
  if (s > 2) s = 2;
  const double vs = s * 1.75;
  if (PressedArea == -1) {
    const int32_t x = LastPoint.X, y = LastPoint.Y;
    const TArrRect& C = Lay.ClipArea;
    const bool horizontal = MouseState == 1 || MouseState == 2 || MouseState == 4 || MouseState == 5 ||
                            MouseState == 6 || MouseState == 3;
    const bool vertical = MouseState == 1 || MouseState == 2 || MouseState == 3;
    // Scrolling moves the content under a mouse that may be standing still, so the drag is
    // recomputed from the last point after each scroll. Without this the band or the clip targets
    // would lag until the next mouse move.
    auto step = [&] {
      switch (MouseState) {
        case 1: DragClipsStep(x, y); break;
        case 2: BandStep(x, y); break;
        case 4: TimelineBandStep(x); break;
        default: break;
      }
    };
    if (horizontal && x >= C.Right - 4) {
      ScrollRight(s);
      step();
    }
    if (horizontal && MouseState != 3 && x < C.Left + 4) {
      ScrollLeft(s);
      step();
    }
    if (vertical && y > C.Bottom - 4) {
      ScrollDown(vs);
      step();
    }
    if (vertical && y < C.Top + 4) {
      ScrollUp(vs);
      step();
    }
  } else if (PressedArea != arHTrack && PressedArea != arVTrack) {
    DoAreaAction(LastPoint.X, LastPoint.Y);
  }
}

// ---- drag steps ------------------------------------------------------------------------------------

std::vector<TTrackMaster::TDragTarget> TTrackMaster::DragTargets() const {
  // Works out where each selected clip would land, without changing any clip. Targets carry clip
  // ids instead of pointers, and CommitClipDrag looks the clips up again.
  std::vector<TDragTarget> out;
  TSequencerTrackList* tracks = Owner_ ? Owner_->TrackList() : nullptr;
  const int32_t trackCount = tracks ? tracks->Count() : 0;
  auto* self = const_cast<TTrackMaster*>(this);
  int64_t d = self->SnapToGrid(DragTickDelta);
  // Clips never land before the song start: the earliest one stops at 0.
  int64_t earliest = INT64_MAX;
  for (void* p : SelectedClips.Raw())
    if (p) earliest = std::min(earliest, static_cast<TTrackClip*>(p)->GetStart());
  // The whole group is held back by its earliest clip, so the spacing survives. With clips at 960
  // and 1920 and a distance of -1440, the distance becomes -960 and they land at 0 and 960.
  if (earliest != INT64_MAX && earliest >= 0 && earliest + d < 0) d = -earliest;
  for (void* p : SelectedClips.Raw()) {
    auto* c = static_cast<TTrackClip*>(p);
    if (!c) continue;
    TDragTarget t;
    t.ClipId = c->ClipId;
    t.Start = c->GetStart() + d;
    // The length is carried over unchanged.
    t.End = t.Start + (c->GetEndTime() - c->GetStart());
    // Track ids count from 1. Each clip is clamped by itself: with 8 tracks, a clip on track 7
    // moved down by 3 lands on 8, and so does one from track 6.
    if (trackCount > 0 && c->Track)
      t.Track = std::clamp(c->Track->TrackId() + DragTrackDelta, 1, trackCount);
    out.push_back(t);
  }
  return out;
}

void TTrackMaster::DragClipsStep(int32_t x, int32_t y) {
  if (Lay.Rows.empty()) Layout();
  const int32_t oldTick = DragTickDelta, oldTrack = DragTrackDelta;
  // Kept unsnapped; DragTargets applies the grid, so preview and commit share one rounding.
  DragTickDelta = XToTick(x) - DownTick;
  TSequencerTrackList* tracks = Owner_ ? Owner_->TrackList() : nullptr;
  TSequencerTrack* target = nullptr;
  if (tracks) {
    for (int i = 0; i < tracks->Count() && !target; ++i) {
      TSequencerTrack* t = tracks->GetTrack(i);
      // Takes the first shown track whose bottom edge is at or below the mouse. A point above all
      // tracks gives the first shown one, and a point below them falls back to the last track of
      // the list.
      const TArrRow* r = RowOf(t);
      if (r && r->Shown && r->Row.Bottom >= y) target = t;
    }
    if (!target && tracks->Count() > 0) target = tracks->GetTrack(tracks->Count() - 1);
  }
  // This is the track the drag started on, because the hover is not updated while clips are
  // dragged. If it has been removed meanwhile, the clips move in time only.
  TSequencerTrack* from = HoverMixTrack();
  if (target && from) {
    DropTrack_ = target;
    DragTrackDelta = target->TrackId() - from->TrackId();
  } else {
    DropTrack_ = nullptr;
    DragTrackDelta = 0;
  }
  if (oldTick != DragTickDelta || oldTrack != DragTrackDelta) Refresh(true);
}

void TTrackMaster::BandStep(int32_t x, int32_t y) {
  // The anchor is kept as a tick, so it stays with the song when the view scrolls sideways. Its
  // trip through pixels gives it the same rounding as the mouse end. Dragging left makes a larger
  // than b, which the min and max below sort out.
  int64_t a = XToTick(TickToX(BandStartTick)), b = XToTick(x);
  SnapRangeToGrid(a, b, false);
  const int32_t xa = TickToX(static_cast<int32_t>(a)), xb = TickToX(static_cast<int32_t>(b));
  BandRect.Left = std::min(xa, xb);
  BandRect.Right = std::max(xa, xb);
  // Moves the pressed point along with vertical scrolling: pressed at y = 200 with VScroll 0 and
  // scrolled to 50 since, the band's fixed edge is now at 150.
  const int32_t f = DownVScroll + DownPoint.Y - VScroll;
  BandRect.Top = std::min(y, f);
  BandRect.Bottom = std::max(y, f);
}

void TTrackMaster::TimelineBandStep(int32_t x) {
  // The band covers the timeline row whatever the mouse height, so the vertical extent from
  // BandStep is replaced.
  BandStep(x, Lay.TimelineRow.Top);
  BandRect.Top = Lay.TimelineRow.Top;
  BandRect.Bottom = Lay.TimelineRow.Bottom;
}

void TTrackMaster::EdgeStep(int32_t x) {
  const int32_t old = EdgeTickDelta;
  // The distance is snapped here, not the resulting position. EdgeX and EdgeTickDelta only
  // describe the drag; the clip stays untouched until CommitEdge.
  EdgeTickDelta = static_cast<int32_t>(SnapTime(static_cast<int64_t>(XToTick(x)) - DownTick, ClipOffsetSnap));
  EdgeX = TickToX(DownTick + EdgeTickDelta);
  if (old != EdgeTickDelta) Refresh(true);
}

// Unlike the other drags, this one changes the track on each step, so there is nothing left to
// commit at the end. MouseState 7, 8 and 9 select volume, pan and amp.
void TTrackMaster::MixStep(int32_t x) {
  if (Lay.Rows.empty()) Layout();
  TTrackObject* obj = Alive(DownTrack_);
  if (!obj || !obj->IsSequencerTrack()) return;
  auto* track = static_cast<TSequencerTrack*>(obj);
  const TArrRow* row = RowOf(track);
  if (!row) return;
  const TArrRect& r = MouseState == 7 ? row->Volume : MouseState == 8 ? row->Pan : row->Amp;
  // A control with a negative Left is treated as absent from this row.
  if (r.Left < 0) return;
  double f = r.Width() > 0 ? static_cast<double>(x - r.Left) / r.Width() : 0.0;
  f = std::clamp(f, 0.0, 1.0);
  if (MouseState == 7) {
    // A quarter of the slider width gives 0.25 * 127 = 31.75, rounded to 32. The clamp above keeps
    // volume and pan within 0 to 127 even when the mouse is far outside.
    track->SetTrackVolume(static_cast<int16_t>(RoundToInt(f * 127)));
    SendTrackVolume(*track);
  } else if (MouseState == 8) {
    track->SetPan(static_cast<int16_t>(RoundToInt(f * 127)));
    // Controller 10 is pan in the MIDI standard.
    SendTrackController(*track, track->Pan, 10);
  } else {
    track->SetTrackAmp(static_cast<int16_t>(RoundToInt(f * 1130)));
  }
  HoverMixTrack_ = track;
}

// ---- events -----------------------------------------------------------------------------------------

void TTrackMaster::MouseDown(int32_t button, uint32_t shift, int32_t x, int32_t y) {
  if (Destroying) return;
  // A second button pressed while one is held is ignored, so the running drag keeps its button and
  // start point.
  if (PressedArea != -1 || button == 2 || MouseButton != 2) return;
  DownTrack_ = HoverTrack_;
  Moved = 0;
  DownPoint = LastPoint = {x, y};
  MouseButton = button;
  DownTick = XToTick(x);
  // The modifiers at the press decide between copy and move and set the band mode; what is held at
  // release does not count.
  DownShift = shift;
  PressedArea = -1;
  for (int32_t a = 0; a < kArrAreaCount; ++a)
    if (Lay.Areas[static_cast<size_t>(a)].Contains(x, y)) {
      PressedArea = a;
      break;
    }
  switch (PressedArea) {
    case arHTrack:
    case arVTrack:
      DoAreaAction(x, y);
      break;
    case arEventEdit:
    case arSnap:
    case arHelp:
    case arZoomMenu:
    case arHMenu:
    case arVMenu: {
      const int32_t area = PressedArea;
      // With no button and no area set, MouseMove takes its hover path and refreshes the text. The
      // area is put back before the menu callback runs. The reset afterwards clears MouseButton,
      // so auto scroll does not start below.
      MouseButton = 2;
      PressedArea = -1;
      MouseMove(shift, x, y);
      PressedArea = area;
      if (OnAreaMenu) OnAreaMenu(area);
      ResetMouseState();
      break;
    }
    case -1:
      if (button == 1) {
        MouseButton = 2;
        MouseMove(shift, x, y);
        if (OnContextPopup) OnContextPopup(x, y);
        ResetMouseState();
        return;
      } else {
        int s = -1;
        if (OverClip && HoverEdge != 0) s = 2;
        // Later tests win: a double click beats a clip drag, and a clip drag beats an edge drag.
        if (OverClip && SelectMode == 1) s = 3;
        // A double click opens in either mode: the clip under the mouse, else the first selected one.
        if (shift & ssDouble) s = 1;
        if (s == 1) {
          TTrackClip* open = OverClip ? HoverClip() : nullptr;
          if (!open && SelectedClips.Count() > 0) open = static_cast<TTrackClip*>(SelectedClips.Raw()[0]);
          if (open && OnOpenClipEditor) OnOpenClipEditor(*open);
          ResetMouseState();
        } else if (s == 2) {
          MouseState = HoverEdge;
          SelectAllClips(false);
          // Run at the press so that the distance left from an earlier edge drag is replaced.
          EdgeStep(x);
        } else if (s == 3) {
          TTrackClip* clip = HoverClip();
          // With SHIFT or CTRL the clip joins the current selection, and with both all clips are
          // selected. Without them the clip becomes the only selected one.
          if (shift & (ssShift | ssCtrl)) {
            if (clip) clip->SetSelected(true);
            if ((shift & ssShift) && (shift & ssCtrl)) SelectAllClips(true);
            CollectSelectedClips(SelectedClips);
            if (AutoSelectTime) SelectionFromClips();
          } else {
            SelectAllClips(false);
            if (clip) clip->SetSelected(true);
            CollectSelectedClips(SelectedClips);
            if (AutoSelectTime) SelectionFromClips();
            if (OnClipSelected) OnClipSelected(false);
          }
          MouseState = 1;
          DragTickDelta = DragTrackDelta = 0;
          DragClipsStep(x, y);
        } else if (Lay.ClipsRect.Contains(x, y)) {
          MouseState = 2;
          BandStartTick = XToTick(x);
          DownVScroll = VScroll;
          BandStep(x, y);
        } else if (Lay.TimelineRow.Contains(x, y)) {
          MouseState = 4;
          BandStartTick = XToTick(x);
          DownVScroll = VScroll;
          TimelineBandStep(x);
        } else if (OverTrack && HoverTrack()) {
          // Remembered so that ClickTrackHeader can require the release on the same sub area.
          DownTrackArea = TrackSubArea(HoverTrack(), DownPoint);
          switch (DownTrackArea) {
            // The master row cannot be dragged, so a press on its header leaves the state at 0 and
            // the release counts as a plain click.
            case saHeader: MouseState = HoverTrack() == this ? 0 : 3; break;
            case saVolume: MouseState = 7; break;
            case saPan: MouseState = 8; break;
            case saAmp: MouseState = 9; break;
            default: break;
          }
        } else {
          DownTrackArea = 0;
        }
      }
      break;
    default:
      break;
  }
  // Paths that finished within the press have reset MouseButton to 2 and must not leave a timer
  // running.
  if (MouseButton != 2) StartAutoScroll();
  Refresh(true);
}

void TTrackMaster::MouseMove(uint32_t shift, int32_t x, int32_t y) {
  (void)shift;
  if (Destroying) return;
  // Tells MouseUp to commit a drag instead of handling a click. There is no minimum distance: one
  // move event after the press is enough.
  Moved = 1;
  LastPoint = {x, y};
  if (PressedArea != -1) {
    DoAreaAction(x, y);
    return;
  }
  if (MouseButton == 2) {
    UpdateHover(x, y);
    return;
  }
  if (MouseButton != 0) return;
  switch (MouseState) {
    case 1:
      SetStatusText("Dragging Clips - Use SHIFT to drag or select multiple clips. Use CTRL to drag copy.");
      SetMouseCursor(TArrCursor::MultiDrag);
      DragClipsStep(x, y);
      break;
    case 2:
      SetStatusText("Defining Selection - Also select on timeline to select over all tracks");
      SetMouseCursor(TArrCursor::Hand);
      BandStep(x, y);
      break;
    case 3:
      // The track drag needs the live hover to find its drop target. The dragged track itself
      // stays in DownTrack_.
      UpdateHover(x, y);
      SetStatusText(OverTrack ? "Dragging track" : "Cannot drop track there");
      SetMouseCursor(OverTrack ? TArrCursor::Drag : TArrCursor::NoDrop);
      break;
    case 4:
      SetStatusText("Defining Selection");
      SetMouseCursor(TArrCursor::Hand);
      TimelineBandStep(x);
      break;
    case 5:
    case 6:
      SetStatusText(MouseState == 5 ? "Adjusting start offset of clip" : "Adjusting duration of clip");
      SetMouseCursor(TArrCursor::HSize);
      EdgeStep(x);
      break;
    case 7:
    case 8:
    case 9:
      SetStatusText(MouseState == 7   ? "Adjusting track output volume"
                    : MouseState == 8 ? "Adjusting track output pan"
                                      : "Adjusting track output amp");
      SetMouseCursor(TArrCursor::Hand);
      MixStep(x);
      break;
    default:
      SetStatusText("");
      SetMouseCursor(TArrCursor::Default);
      break;
  }
  Refresh(true);
}

void TTrackMaster::MouseUp(int32_t button, uint32_t shift, int32_t x, int32_t y) {
  (void)shift;
  // A left or right release is dropped unless that button started the action, which also covers
  // presses that have already reset the state.
  if (Destroying || MouseButton != button) return;
  StopAutoScroll();
  LastPoint = {x, y};
  if (PressedArea != -1) {
    // Buttons act on release and go by the area that was pressed, wherever the mouse is now.
    switch (PressedArea) {
      case arVZoomIn: case arVZoomOut: case arHZoomIn: case arHZoomOut: case arVDown: case arVUp:
      case arHRight: case arHLeft: case arHTrack: case arVTrack:
        DoAreaAction(x, y);
        break;
      case arSelectMode: SetSelectMode(1 - SelectMode); break;
      case arAutoSelect: SetAutoSelectTime(AutoSelectTime ? 0 : 1); break;
      case arPool:
        if (OnShowAudioPool) OnShowAudioPool();
        break;
      case arTrackControls: case arCopy: case arPaste: case arDelete: case arUndo: case arRedo:
        if (OnAreaCommand) OnAreaCommand(PressedArea);
        break;
      default: break;
    }
  } else if (!Moved) {
    switch (MouseState) {
      case 1:
        // The press has already selected the clip, so a click only makes its track current and
        // brings the collected selection up to date.
        MakeHoverTrackCurrent();
        if (HoverClip()) {
          CollectSelectedClips(SelectedClips);
          if (AutoSelectTime) SelectionFromClips();
        }
        break;
      case 2: break;
      case 4: {
        // A click on the timeline moves the song position instead of drawing a band, never to
        // before 0.
        int64_t t = XToTick(x);
        if (SnapPosToBeats) t = SnapTime(t, -2);
        if (Owner_) Owner_->SetSongPosition(static_cast<int32_t>(std::max<int64_t>(t, 0)));
        break;
      }
      default: ClickTrackHeader(x, y); break;
    }
  } else {
    switch (MouseState) {
      case 1: CommitClipDrag(); break;
      case 2: case 4: CommitBand(); break;
      case 5: case 6:
        EdgeStep(x);
        CommitEdge(x);
        break;
      case 3: CommitTrackDrag(); break;
      case 7: case 8: case 9: MixStep(x); break;
      default: ClickTrackHeader(x, y); break;
    }
  }
  // Has to come last, since the commits above read the hover, MouseState and DownShift.
  ResetMouseState();
  Refresh(true);
}

// ---- commits ----------------------------------------------------------------------------------------

void TTrackMaster::MakeHoverTrackCurrent() {
  TTrackObject* t = HoverTrack();
  if (OverTrack && t && t->IsSequencerTrack()) CurrentTrackId = static_cast<TSequencerTrack*>(t)->TrackId();
}

void TTrackMaster::ClickTrackHeader(int32_t x, int32_t y) {
  if (Lay.Rows.empty()) Layout();
  TTrackObject* obj = HoverTrack();
  if (!OverTrack || !obj) return;
  MakeHoverTrackCurrent();
  const int32_t c = TrackSubArea(obj, {x, y});
  // Leaving the pressed control before the release cancels the click.
  if (c != DownTrackArea) return;
  TSequencerTrack* track = obj->IsSequencerTrack() ? static_cast<TSequencerTrack*>(obj) : nullptr;
  TSequencerTrackList* tracks = Owner_ ? Owner_->TrackList() : nullptr;
  // Tracks frozen into one store entry mute and solo together.
  auto frozenSiblings = [&](auto&& apply) {
    // Applies to the other tracks that share this track's OfflineTrack; with none set nothing
    // happens.
    if (!track || !track->OfflineTrack || !tracks) return;
    for (int i = 0; i < tracks->Count(); ++i) {
      TSequencerTrack* t = tracks->GetTrack(i);
      if (t && t != track && t->OfflineTrack == track->OfflineTrack) apply(*t);
    }
  };
  switch (c) {
    case saMute:
      if (track) {
        TAudioLockGuard lock;
        // The new value is computed once and given to the siblings, not toggled on each. If this
        // track is unmuted and a sibling is muted, both end up muted. The lock is held across all
        // of them.
        const bool v = !track->Mute;
        track->SetMute(v);
        frozenSiblings([&](TSequencerTrack& t) { t.SetMute(v); });
      } else {
        obj->SetMute(!obj->Mute);
      }
      break;
    case saSolo:
      if (track) {
        TAudioLockGuard lock;
        const bool v = !track->Solo;
        track->SetSolo(v);
        frozenSiblings([&](TSequencerTrack& t) { t.SetSolo(v); });
      } else {
        obj->SetSolo(!obj->Solo);
      }
      break;
    case saRecord: obj->SetRecord(!obj->Record); break;
    // If the row has selected clips the click deselects, otherwise it selects, both within the
    // current time selection.
    case saSelector: obj->SelectClips(GetSelectionStart(), GetSelectionEnd(), 0, !obj->HasSelectedClips); break;
    case saName:
      obj->EditSettings();
      break;
    case saOutEditor:
      if (track) track->ShowPlugin();
      break;
    case saOutChannel: case saOutPort: case saInPort: case saRecSource: case saInChannel:
      if (track && OnHeaderMenu) OnHeaderMenu(*track, c, {x, y});
      break;
    default: break;
  }
}

void TTrackMaster::CommitClipDrag() {
  MakeHoverTrackCurrent();
  // CTRL alone copies; together with SHIFT the clips are moved.
  const bool copy = (DownShift & ssCtrl) && !(DownShift & ssShift);
  const std::vector<TDragTarget> targets = DragTargets();
  TEditStep step(Owner_, "Drag Clip/s", copy ? ukCopyClips : ukMoveClips);
  if (!step.Ok()) return;
  TSequencerTrackList* tracks = Owner_->TrackList();
  {
    // The inner scope ends the update bracket before the selection is collected again, while the
    // edit step stays open until the function returns.
    TUpdateBracket<TTrackMaster> update(*this);
    for (const TDragTarget& t : targets) {
      TTrackClip* c = GetClipById(t.ClipId);
      if (!c) continue;
      TTrackClip* n = c;
      if (copy && c->Track && c->Track->IsSequencerTrack()) {
        n = static_cast<TSequencerTrack*>(c->Track)->AddClip();
        n->BeginUpdate();
        n->Assign(*c);
        // Set after Assign, so the copy has its own id whatever Assign took over from the source.
        // The selection then passes from the original to the copy.
        n->ClipId = NewClipId();
        n->EndUpdate();
        c->SetSelected(false);
        n->SetSelected(true);
      }
      n->BeginUpdate();
      // The target is the audible start, while the setter wants the pattern's origin, which lies
      // StartOffset earlier: a target of 1000 with an offset of 240 gives 760.
      n->SetPatternStart(t.Start - n->StartOffset);
      if (t.Track != -1 && tracks) {
        TSequencerTrack* dest = tracks->FindById(t.Track);
        if (dest && dest != n->Track) n->SetTrack(dest);
      }
      n->EndUpdate();
    }
  }
  CollectSelectedClips(SelectedClips);
  if (AutoSelectTime) SelectionFromClips();
  if (OnClipSelected) OnClipSelected(true);
}

void TTrackMaster::CommitBand() {
  if (Lay.Rows.empty()) Layout();
  // CTRL takes precedence over SHIFT, and without either the configured AutoSelectMode applies.
  const int mode = (DownShift & ssCtrl) ? 2 : (DownShift & ssShift) ? 1 : AutoSelectMode;
  if (MouseState == 2) MakeHoverTrackCurrent();
  // BandRect is already sorted, so a is the left end even if the user dragged from right to left.
  int64_t a = XToTick(BandRect.Left), b = XToTick(BandRect.Right);
  SnapRangeToGrid(a, b, true);
  TUpdateBracket<TTrackMaster> update(*this);
  SetTimeSelection(static_cast<int32_t>(a), static_cast<int32_t>(b));
  SelectAllClips(false);
  if (MouseState == 4) {
    SelectClips(static_cast<int32_t>(a), static_cast<int32_t>(b), mode, true);
  } else {
    for (const TArrRow& row : Lay.Rows) {
      if (!row.IsTrack) continue;
      const TArrRect& r = row.Row;
      // Strict comparisons: a row that only touches the band's edge is not selected.
      if (r.Left < BandRect.Right && BandRect.Left < r.Right && r.Top < BandRect.Bottom && BandRect.Top < r.Bottom)
        static_cast<TSequencerTrack*>(row.Obj)->ClipList.SelectClipsInRange(static_cast<int32_t>(a),
                                                                             static_cast<int32_t>(b), mode, true);
    }
  }
  if (SelectMode == 1) CollectSelectedClips(SelectedClips);
}

void TTrackMaster::CommitEdge(int32_t x) {
  TTrackClip* clip = HoverClip();
  if (!clip) return;
  const int32_t state = MouseState;
  TEditStep step(Owner_, state == 5 ? "Adjust Start Offset" : "Adjust Clip Duration",
                 state == 5 ? ukAdjustStartOffset : ukAdjustClipDuration);
  if (!step.Ok()) return;
  // The unsnapped mouse distance is used, and the resulting offset or duration is snapped, not
  // EdgeTickDelta.
  const int64_t d = static_cast<int64_t>(XToTick(x)) - DownTick;
  if (state == 5) {
    // Clamped before and after snapping, so the offset stays at 0 or above whatever the grid
    // returns. An offset of 100 with a distance of -250 ends at 0.
    int64_t v = std::max<int64_t>(clip->StartOffset + d, 0);
    v = std::max<int64_t>(SnapTime(v, ClipOffsetSnap), 0);
    clip->SetStartOffset(static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)));
  } else {
    // New length from the moved end, kept at 1 tick or more so that a clip cannot vanish when its
    // end is dragged past its start.
    int64_t v = std::max<int64_t>(clip->GetEndTime() + d - clip->GetStart(), 1);
    v = std::max<int64_t>(SnapTime(v, ClipOffsetSnap), 1);
    clip->SetDuration(static_cast<int32_t>(std::min<int64_t>(v, INT32_MAX)));
  }
}

void TTrackMaster::CommitTrackDrag() {
  TTrackObject* target = HoverTrack();
  TTrackObject* dragged = Alive(DownTrack_);
  // A drop on itself or into its own folder changes nothing and leaves no step.
  if (!OverTrack || !target || !dragged || target == dragged || dragged == this || dragged->Contains(target)) return;
  TEditStep step(Owner_, "Drag Track", ukDragTrack);
  if (!step.Ok()) return;
  // Makes the drop target the current track, if it is a track and not a folder, before the
  // insertion can change the order.
  MakeHoverTrackCurrent();
  target->InsertHere(dragged);
}
