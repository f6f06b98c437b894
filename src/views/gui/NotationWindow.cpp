/*
 * Turns mouse input on the piano roll's note area into edits, selections and painting. The base
 * class keeps the row layout and the pitch under the mouse current, and the derived class passes
 * that pitch and song ticks to Editor_, which finds, inserts, drags and erases notes. A press
 * binds Editor_ to a clip and picks the gesture, moves feed it, and the release finishes it.
 * Button_ holds 2 while no gesture runs, and CancelGesture returns everything to that state. A
 * drag outside the pane is carried on by a timer that scrolls and repeats the edit.
 */
#include "views/gui/NotationWindow.h"

#include "sequencer/SequencerGone.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "arrangement/TrackMaster.h"
#include "base/NumberHelpers.h"
#include "sequencer/Sequencer.h"
#include "song/EventList.h"
#include "song/Pattern.h"
#include "song/SongWindowLinks.h"
#include "song/TrackClip.h"
#include "song/TrackNameTables.h"
#include "ui/ColorMath.h"
#include "ui/gui/GraphicsX.h"
#include "ui/xsMusic.h"
#include "views/ViewColors.h"

namespace {
// Gives 0 for left, 1 for right and -1 for other buttons; Button_ uses 2 for idle, so no result
// here can be mistaken for it.
int32_t NotationButtonIndex(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return 0;
  if (b == Qt::RightButton) return 1;
  return -1;
}
}  // namespace

// ---- TCustomNotationWindow ----------------------------------------------------------------

TCustomNotationWindow::TCustomNotationWindow(QWidget* parent) : TBarViewWindow(parent) {
  // Qt no longer clears the background before a paint event, so painting has to cover the whole
  // pane itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is held, and the hover cursor, hint and
  // pitch readout would stand still.
  setMouseTracking(true);
}

TCustomNotationWindow::~TCustomNotationWindow() = default;

// Rows_ works on copies of the zoom, top row and height, so this must run after one of them
// changes and before Rows_ converts between pitch and y.
void TCustomNotationWindow::RecomputeRows() {
  Rows_.RowHeight = ZoomY();
  Rows_.TopRow = TopRow();
  Rows_.Height = height();
  Rows_.Recompute();
}

void TCustomNotationWindow::SequencerChanged() {
  TBarViewWindow::SequencerChanged();
  RecomputeRows();
  update();
}

void TCustomNotationWindow::EditModeChanged() {
  // The note area has no line tool: it draws instead.
  if (RequestedEditMode_ == emLine) RequestedEditMode_ = emDraw;
  TBarViewWindow::EditModeChanged();
  // Tested again after the base call, so that emLine cannot reach EditMode_ whatever the base call
  // leaves in the request.
  if (RequestedEditMode_ == emLine) RequestedEditMode_ = emDraw;
  EditMode_ = RequestedEditMode_;
}

void TCustomNotationWindow::resizeEvent(QResizeEvent* e) {
  TBarViewWindow::resizeEvent(e);
  RecomputeRows();
}

// The rows are refreshed first because the view may have been scrolled or zoomed since the last
// mouse event.
void TCustomNotationWindow::UpdateMousePitch(const QPointF& p) {
  RecomputeRows();
  MousePitch_ = Rows_.PitchAtY(p.y());
}

// Lets other code set the pitch. Values outside the note range are clamped, an unchanged pitch
// costs no repaint, and the next mouse event overwrites the value.
void TCustomNotationWindow::SetPitchUnderMouse(int32_t pitch) {
  const int32_t p = std::clamp(pitch, kNotationBottomNote, kNotationTopNote);
  if (p == MousePitch_) return;
  MousePitch_ = p;
  ReportMousePitch();
  update();
}

// Sends the pitch to the info bar, legend and time bar, skipping those that are not linked. Pitch
// 60 shows as its name followed by " - 60"; the time bar caption is emptied when there is no clip
// or the clip has no track.
void TCustomNotationWindow::ReportMousePitch() {
  const int32_t p = MousePitch_;
  if (InfoBar()) InfoBar()->SetValueText(NoteNumberToName(p) + " - " + std::to_string(p));
  if (Legend) Legend->update();
  if (TimeBar) {
    TTrackClip* clip = GetCurrentClip();
    TimeBar->SetCaption(clip && clip->Track ? SongNoteName(p) : std::string());
  }
}

void TCustomNotationWindow::mousePressEvent(QMouseEvent* e) {
  TBarViewWindow::mousePressEvent(e);
  UpdateMousePitch(e->position());
  // Kept as the fixed end of the pitch band that a selection drag covers; the release supplies the
  // other end.
  DownPitch_ = MousePitch_;
}

void TCustomNotationWindow::mouseMoveEvent(QMouseEvent* e) {
  TBarViewWindow::mouseMoveEvent(e);
  UpdateMousePitch(e->position());
  ReportMousePitch();
}

void TCustomNotationWindow::mouseReleaseEvent(QMouseEvent* e) {
  TBarViewWindow::mouseReleaseEvent(e);
  UpdateMousePitch(e->position());
}

// ---- TNotationWindow ----------------------------------------------------------------------

TNotationWindow::TNotationWindow(QWidget* parent) : TCustomNotationWindow(parent) {
  AutoTimer_.setInterval(16);
  connect(&AutoTimer_, &QTimer::timeout, this, [this] { AutoScrollStep(); });
  // The clock runs for the window's whole life; scroll steps are timed as differences from
  // LastAutoStepMs_, so it is not restarted.
  AutoClock_.start();
}

TNotationWindow::~TNotationWindow() {
  AutoTimer_.stop();
  // A drag still open is cancelled only while the editor has a sequencer to work on.
  if (Editor_.Active() && Editor_.Seq) Editor_.Cancel();
}

void TNotationWindow::SequencerChanged() {
  TCustomNotationWindow::SequencerChanged();
  update();
}

void TNotationWindow::DataChanged() {
  // An undo or delete from elsewhere may have replaced the notes under a drag.
  if (Editor_.Active() && !Editor_.SongUnchanged()) CancelGesture();
  // PaintView passes this cached value to its note search, so it has to be dropped whenever the
  // notes may have changed.
  Editor_.Longest.Invalidate();
  TCustomNotationWindow::DataChanged();
  update();
}

void TNotationWindow::ClipChanged() {
  // A notification that leaves the same clip current does not disturb a running drag.
  if (Editor_.Active() && ClipNumber() != Editor_.ClipId) CancelGesture();
  TCustomNotationWindow::ClipChanged();
}

void TNotationWindow::SequencerMessage(int32_t message, int32_t lParam) {
  // The gesture is dropped before the message goes on, because the notes it refers to belong to
  // the song being cleared, replaced or closed.
  if (message == WM_SEQ_CLEARED || message == WM_SEQ_LOADED || message == WM_SEQ_GONE) CancelGesture();
  TCustomNotationWindow::SequencerMessage(message, lParam);
}

// Abandons whatever is in progress and may also be called when idle. With Button_ back at 2, the
// release that still follows is ignored. EditMode_ is restored because a press with Shift or Ctrl
// may have switched it to emSelect.
void TNotationWindow::CancelGesture() {
  StopAutoScroll();
  if (Editor_.Active()) Editor_.Cancel();
  Editor_.Silence();
  Button_ = 2;
  EditingStarted = false;
  Erasing_ = false;
  Selecting_ = false;
  CurrentPoint.setX(kNoSelectionX);
  EditMode_ = RequestedEditMode_;
  SelectWholeRange = false;
  update();
}

void TNotationWindow::hideEvent(QHideEvent* e) {
  if (Button_ != 2) CancelGesture();
  TCustomNotationWindow::hideEvent(e);
}

// Being enabled or activated also raises these events, so the state is checked and only a window
// that became disabled or inactive cancels.
void TNotationWindow::changeEvent(QEvent* e) {
  // A window that loses the mouse mid-gesture never sees the release.
  if (Button_ != 2 && (e->type() == QEvent::EnabledChange ? !isEnabled()
                                                           : e->type() == QEvent::ActivationChange && !isActiveWindow()))
    CancelGesture();
  TCustomNotationWindow::changeEvent(e);
}

// Binds the editor to the current sequencer and clip, but only while no gesture is active; a
// running drag keeps the clip it started on. The result can be null.
TTrackClip* TNotationWindow::GestureClip() {
  if (!Editor_.Active()) {
    Editor_.Seq = Sequencer();
    Editor_.ClipId = ClipNumber();
  }
  return Editor_.FindClip();
}

int32_t TNotationWindow::DeleteSelectedNotes() {
  // Refused during a gesture, since the drag may hold pointers to the notes that would be deleted.
  if (Button_ != 2 || !GestureClip()) return 0;
  const int32_t n = Editor_.DeleteSelected();
  update();
  return n;
}

TEventRecord* TNotationWindow::HitTest(TTrackClip* clip, int32_t songTick, int32_t pitch) {
  if (!Sequencer() || !clip) return nullptr;
  return Editor_.HitTest(clip, songTick, pitch);
}

// Sets the cursor, hint and Hover for the note under the pointer. MousePitch_ must already match
// p, as it does after the base move handler.
void TNotationWindow::HoverAt(const QPointF& p) {
  TTrackClip* clip = GestureClip();
  const double tick = ViewStart() + p.x() * TicksPerPixel();
  TEventRecord* note = clip ? HitTest(clip, RoundToInt(tick), MousePitch_) : nullptr;
  if (!note) {
    unsetCursor();
    Hover = false;
    setToolTip(QString::fromUtf8(kNotationHint));
    return;
  }
  Hover = true;
  if (EditMode_ == emErase) {
    setCursor(Qt::ForbiddenCursor);
  } else {
    // Note times count from the clip's start. A note at 480 in a clip starting at 960 begins at
    // song tick 1440, so a pointer at tick 1450 is 10 ticks into it.
    HitZone_ = NoteZoneAt(tick - (static_cast<double>(note->Time) + clip->PatternStart), note->Length);
    setCursor(HitZone_ == nzMiddle ? Qt::SizeAllCursor : Qt::SizeHorCursor);
  }
  setToolTip(QString::fromStdString(NoteHint(note, Sequencer() ? Sequencer()->TPQN : 120)));
}

void TNotationWindow::mousePressEvent(QMouseEvent* e) {
  const int32_t button = NotationButtonIndex(e->button());
  // One gesture at a time: a second button pressed during a drag is swallowed, as are buttons
  // other than left and right.
  if (Button_ != 2 || button < 0) {
    e->accept();
    return;
  }
  Button_ = button;
  TCustomNotationWindow::mousePressEvent(e);
  const QPointF pos = e->position();
  LastPos_ = pos;
  Erasing_ = false;
  EditingStarted = false;
  Selecting_ = false;
  DownPoint = CurrentPoint = pos.toPoint();
  SelectWholeRange = false;
  EditMode_ = RequestedEditMode_;
  TTrackClip* clip = GestureClip();
  TSequencer* seq = Sequencer();
  // Button_ stays set here, so the matching release still runs and resets the state through
  // EndGesture.
  if (!clip || !seq) return;
  SelectClipTrack();
  const double tickF = ViewStart() + pos.x() * TicksPerPixel();
  const int32_t tick = RoundToInt(tickF);
  PressTick_ = tick;
  TEventRecord* note = HitTest(clip, tick, MousePitch_);
  const bool shift = e->modifiers() & Qt::ShiftModifier, ctrl = e->modifiers() & Qt::ControlModifier;
  // A right click on a note is complete within the press; Button_ returns to idle so that the
  // release does nothing.
  if (button == 1 && note) {
    ArrangementUi().ModifyNote(*seq, *clip, *note);
    update();
    Button_ = 2;
    return;
  }
  // On empty space, Shift or Ctrl turns this one gesture into a selection whatever the tool. Shift
  // selects a time range over all pitches, Ctrl a band between two pitches; if both are held,
  // Shift wins.
  if (!note && shift) {
    EditMode_ = emSelect;
    SelectWholeRange = true;
  } else if (!note && ctrl) {
    EditMode_ = emSelect;
    SelectWholeRange = false;
  }
  if (!note && button == 1 && !shift && !ctrl) {
    const QPoint g = mapToGlobal(pos.toPoint());
    ArrangementUi().ShowClipPopupMenu(*seq, *clip, g.x(), g.y());
    Button_ = 2;
    return;
  }
  if (EditMode_ == emDraw && !note) {
    Editor_.InsertNote(tick, MousePitch_);
    update();
  } else if (EditMode_ == emDraw) {
    // The unrounded tick is used, so the zone under the pointer stays exact when one pixel is less
    // than a tick.
    HitZone_ = NoteZoneAt(tickF - (static_cast<double>(note->Time) + clip->PatternStart), note->Length);
    EditingStarted = Editor_.BeginDrag(note, static_cast<TNoteZone>(HitZone_), shift, ctrl);
    update();
  } else if (EditMode_ == emErase) {
    if (note && Editor_.BeginErase(note)) {
      EditingStarted = true;
      Erasing_ = true;
      // Cleared so that the next note is erased only after HoverAt has found one under the pointer
      // again.
      Hover = false;
      update();
    }
  } else if (EditMode_ == emSelect) {
    Selecting_ = true;
  }
}

void TNotationWindow::mouseMoveEvent(QMouseEvent* e) {
  TCustomNotationWindow::mouseMoveEvent(e);
  const QPointF pos = e->position();
  LastPos_ = pos;
  const TNoteGesture g = Editor_.Gesture();
  const bool dragging = g == ngMove || g == ngResize || g == ngPitch;
  // Skipped during note drags and selection drags, but not while erasing: the erase branch below
  // depends on the Hover value set here.
  if (!dragging && (Button_ == 2 || EditMode_ != emSelect)) HoverAt(pos);
  if (Button_ == 2) return;
  const bool insideX = pos.x() >= 0 && pos.x() < width();
  if (EditMode_ == emDraw && dragging) {
    bool alive = true;
    if (g == ngPitch) {
      // The last row's height is left out of the direct range. With a height of 400 and rows of
      // 10, y from 0 to 390 sets the pitch directly, and 395 starts the autoscroll.
      if (pos.y() >= 0 && pos.y() <= height() - RowHeight()) {
        StopAutoScroll();
        alive = Editor_.PitchTo(MousePitch_);
        if (alive && insideX)
          alive = Editor_.PitchDragTimeTo(PressTick_, RoundToInt(ViewStart() + pos.x() * TicksPerPixel()));
      } else {
        StartAutoScroll();
      }
    } else if (insideX) {
      // Move and resize follow x alone, so leaving the pane at the top or bottom neither stops
      // them nor scrolls.
      StopAutoScroll();
      const double tick = ViewStart() + pos.x() * TicksPerPixel();
      alive = g == ngMove ? Editor_.MoveTo(RoundToInt(tick)) : Editor_.ResizeTo(tick);
    } else {
      StartAutoScroll();
    }
    // A false result from an edit call means the drag cannot go on, so the whole gesture is
    // dropped.
    if (!alive) CancelGesture();
    update();
  } else if (EditMode_ == emErase) {
    if ((e->buttons() & Qt::LeftButton) && EditingStarted && Editor_.Gesture() == ngErase && Hover) {
      TTrackClip* clip = Editor_.FindClip();
      const int32_t tick = RoundToInt(ViewStart() + pos.x() * TicksPerPixel());
      if (TEventRecord* note = clip ? HitTest(clip, tick, MousePitch_) : nullptr) Editor_.EraseMore(note);
      Hover = false;
      update();
    }
  } else if (EditMode_ == emSelect && Selecting_) {
    CurrentPoint = pos.toPoint();
    ApplyMouseSelection(Button_ == 0 ? -1 : -2);
    update();
  }
}

void TNotationWindow::mouseReleaseEvent(QMouseEvent* e) {
  const int32_t button = NotationButtonIndex(e->button());
  // Only the button that began the gesture ends it. Releases after a cancelled gesture or a
  // finished right click find Button_ at 2 and stop here.
  if (Button_ == 2 || button != Button_) {
    e->accept();
    return;
  }
  Button_ = 2;
  // The base handler updates MousePitch_ for the release point, which the hit test and the pitch
  // band below rely on.
  TCustomNotationWindow::mouseReleaseEvent(e);
  StopAutoScroll();
  const QPointF pos = e->position();
  // Compares only the end points in whole pixels, so a drag that returns to its starting pixel
  // counts as a click.
  const bool moved = (pos.toPoint() - DownPoint).manhattanLength() > 0;
  const bool shift = e->modifiers() & Qt::ShiftModifier;
  Editor_.Silence();
  if (EditMode_ == emDraw || EditMode_ == emErase) {
    // Read before Finish, so that it still describes what the press took hold of.
    const TNoteGesture g = Editor_.Gesture();
    const bool pressedOnNote = g == ngMove || g == ngPitch || g == ngResize;
    if (Editor_.Active()) Editor_.Finish(moved);
    TTrackClip* clip = Editor_.FindClip();
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    // Selection changes only on a click without movement. Ctrl without Shift leaves it alone, and
    // a plain click must have started on an existing note.
    if (EditMode_ == emDraw && (shift || (pressedOnNote && !ctrl)) && !moved && clip) {
      const int32_t tick = RoundToInt(ViewStart() + pos.x() * TicksPerPixel());
      // A click on a note selects it alone (so Del and the Edit menu act on it); Shift-click adds or removes it.
      if (TEventRecord* note = HitTest(clip, tick, MousePitch_)) {
        // With nothing selected yet, a Shift-click acts like a plain click and selects just this
        // note.
        if (!shift || !clip->HasSelectedEvents) {
          clip->Pattern->SetAllSelected(false);
          note->Selected = true;
          clip->HasSelectedEvents = 1;
        } else {
          note->Selected = !note->Selected;
        }
        clip->UpdateHighlight(true);
        clip->SelectOnlyWidenLoop();
      }
    }
  } else if (EditMode_ == emSelect && Selecting_) {
    CurrentPoint.setX(kNoSelectionX);
    TTrackClip* clip = Editor_.FindClip();
    TSequencer* seq = Sequencer();
    if (clip && seq) {
      if (!SelectWholeRange) {
        seq->TrackMaster->SelectAllClips(false);
        clip->SetSelected(true);
        // The time range comes from the loop, converted to ticks from the clip's start: a loop of
        // 1920 to 3840 over a clip at 960 selects from 960 to 2880. The pitches go in drag order,
        // so the first may be the higher one.
        const int64_t from = seq->LoopStart - clip->PatternStart, to = seq->LoopEnd - clip->PatternStart;
        clip->Pattern->SelectNotesInRange(static_cast<int32_t>(std::clamp<int64_t>(from, INT32_MIN, INT32_MAX)),
                                          static_cast<int32_t>(std::clamp<int64_t>(to, INT32_MIN, INT32_MAX)),
                                          DownPitch_, MousePitch_);
        clip->UpdateHighlight(true);
      } else {
        // A Shift selection covers time only, so the selection of single notes is cleared.
        clip->Pattern->SetAllSelected(false);
        clip->UpdateHighlight(true);
      }
    }
  }
  EndGesture();
}

// Clears the state of a gesture that ended normally. Unlike CancelGesture it leaves Button_, the
// autoscroll and the sounding note alone, because the release handler has dealt with them already.
void TNotationWindow::EndGesture() {
  if (Editor_.Active()) Editor_.Cancel();
  EditingStarted = false;
  Erasing_ = false;
  Selecting_ = false;
  CurrentPoint.setX(kNoSelectionX);
  EditMode_ = RequestedEditMode_;
  SelectWholeRange = false;
  update();
}

// ---- autoscroll ---------------------------------------------------------------------------

void TNotationWindow::StartAutoScroll() {
  // Each move outside the pane calls this again; restarting the clock every time would put off the
  // next step for as long as the mouse moves.
  if (AutoScrolling_) return;
  AutoScrolling_ = true;
  LastAutoStepMs_ = AutoClock_.elapsed();
  AutoTimer_.start();
}

void TNotationWindow::StopAutoScroll() {
  AutoScrolling_ = false;
  AutoTimer_.stop();
}

void TNotationWindow::AutoScrollStep() {
  TSequencer* seq = Sequencer();
  // The timer switches itself off if the gesture ended by some other route.
  if (Button_ == 2 || !Editor_.Active() || !seq) {
    StopAutoScroll();
    return;
  }
  const qint64 now = AutoClock_.elapsed();
  const qint64 since = now - LastAutoStepMs_;
  const double x = LastPos_.x(), y = LastPos_.y();
  // The step follows the zoom so that it looks the same on screen: 2 ticks per pixel gives 28
  // ticks. The minimum of 1 keeps the view moving at high zoom.
  const int32_t step = std::max(1, RoundToInt(14.0 * TicksPerPixel()));
  bool alive = true;
  switch (Editor_.Gesture()) {
    case ngMove:
      // Back inside the pane, mouse moves drive the drag again.
      if (x >= 0 && x < width()) return StopAutoScroll();
      if (since <= 10) return;
      if (x < 0) {
        SetViewStart(std::max(0, ViewStart() - step));
        // ViewStart is read again after the scroll, so the note lands on the new left edge.
        alive = Editor_.MoveTo(ViewStart());
      } else {
        SetViewStart(ViewStart() + step);
        // The target lies a little inside the right edge: with a TPQN of 120 it is 40 ticks before
        // the view's end.
        alive = Editor_.MoveTo(GetViewEnd() - seq->TPQN / 3);
      }
      break;
    case ngResize: {
      if (x >= 0 && x < width()) return StopAutoScroll();
      if (x < 0) {
        TTrackClip* clip = Editor_.FindClip();
        // The drag list must not be empty here, as front() has no valid result on an empty
        // container.
        const auto& first = Editor_.DragList().front();
        // Scrolling left stops once the first dragged note starts beyond the first quarter of the
        // view. For a view from 1000 to 5000 the limit is 2000, so a note starting at 2500 ends
        // it.
        if (!clip || static_cast<double>(first.Event->Time) + clip->PatternStart >
                         ViewStart() + 0.25 * (GetViewEnd() - ViewStart()))
          return StopAutoScroll();
        if (since <= 10) return;
        SetViewStart(std::max(0, ViewStart() - step));
        alive = Editor_.ResizeTo(ViewStart());
      } else {
        if (since <= 10) return;
        SetViewStart(ViewStart() + step);
        alive = Editor_.ResizeTo(GetViewEnd());
      }
      break;
    }
    case ngPitch: {
      const double bottomLine = height() - RowHeight();
      if (y >= 0 && y <= bottomLine) return StopAutoScroll();
      const double distance = y < 0 ? -y : y - bottomLine;
      // The further out the pointer, the faster the scroll: 20 pixels gives a row every 50 ms, and
      // less than one pixel a row per second.
      const double interval = distance >= 1 ? 1000.0 / distance : 1000.0;
      if (since < interval) return;
      if (y < 0) {
        SetTopRow(std::max(0, TopRow() - 1));
        RecomputeRows();
        // The pointer is above the pane, so the pitch is taken from the new top row instead of
        // from y.
        MousePitch_ = std::min(kNotationTopNote, kNotationTopNote - TopRow());
      } else {
        const int32_t v = std::min(TopRow() + 1, kNotationRows);
        // Takes the pitch at the lower edge of the scrolled view: top row 40 with 30 visible rows
        // gives 128 - 70 = 58.
        MousePitch_ = std::max(kNotationBottomNote, RoundToInt(128.0 - (v + Rows_.VisibleRows)));
        SetTopRow(std::min(v, kNotationRows - 1));
        RecomputeRows();
      }
      alive = Editor_.PitchTo(MousePitch_);
      break;
    }
    default:
      return StopAutoScroll();
  }
  // Reached only by a step that scrolled. The early returns keep the old time, so the wait goes on
  // adding up.
  LastAutoStepMs_ = now;
  if (!alive) CancelGesture();
  update();
}

// ---- painting -----------------------------------------------------------------------------

void TNotationWindow::PaintNote(QPainter& dc, TTrackClip* clip, const TEventRecord& e, int style, int32_t colour) {
  const TViewColors c = CurrentViewColors();
  const TNoteRect nr =
      NoteRectangle(Geometry(), Rows_, static_cast<int64_t>(e.Time) + clip->PatternStart, e.Length, e.Data1);
  // At least one pixel each way, so that very short notes remain visible when zoomed far out.
  const QRect r(nr.Left, nr.Top, std::max(nr.Right - nr.Left, 1), std::max(nr.Bottom - nr.Top, 1));
  const TColor col = static_cast<TColor>(colour);
  if (clip->HasSelectedEvents) {
    dc.fillRect(r, ToQColor(col));
    if (!e.Selected) {
      // The hatch is chosen to contrast with the note colour: 200, 100, 60 has a mean of 120 and
      // gets white. Unselected notes are hatched only while the clip has a selection.
      const int mean = (GetRValue(col) + GetGValue(col) + GetBValue(col)) / 3;
      dc.fillRect(r, QBrush(mean < 128 ? Qt::white : Qt::black, Qt::DiagCrossPattern));
    }
  } else {
    FillRectShaded(dc, r, col, c.NoteGradient);
  }
  // A note's last column is left in the pane's colour, so that notes that meet
  // (legato, or ends quantized onto the grid) still show as separate notes.
  if (r.width() >= 3)
    dc.fillRect(QRect(r.right(), r.top(), 1, r.height()), ToQColor(static_cast<TColor>(c.PaneBackground)));
  TColor light = static_cast<TColor>(c.BevelTopLeft), dark = static_cast<TColor>(c.BevelBottomRight);
  if (c.BevelAmount != 0) {
    // The bevel colours come from the note colour instead of the theme; an amount of 0.25 scales
    // it by 1.25 and 0.75.
    light = ScaleColor(col, static_cast<float>(1.0 + c.BevelAmount));
    dark = ScaleColor(col, static_cast<float>(1.0 - c.BevelAmount));
  }
  // Style 0 is the resting note, which gets a bevel and border only with ThreeDNotes. PaintView
  // uses another style for notes under a drag, and those are always outlined.
  if (style == 0) {
    if (!ThreeDNotes) return;
    DrawBevelDC(dc, r.adjusted(1, 1, -1, -1), light, 1, dark);
    dc.setPen(ToQColor(static_cast<TColor>(c.NoteBorder)));
    dc.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect covers one pixel more than the given size, so the size is cut
    // by one to stay within r.
    dc.drawRect(r.adjusted(0, 0, -1, -1));
  } else {
    dc.setBrush(Qt::NoBrush);
    dc.setPen(ToQColor(static_cast<TColor>(c.NoteBorder)));
    dc.drawRect(r.adjusted(0, 0, -1, -1));
    dc.setPen(ToQColor(dark));
    dc.drawLine(r.left() + 1, r.bottom() - 1, r.right() - 1, r.bottom() - 1);
    dc.drawLine(r.right() - 1, r.top() + 1, r.right() - 1, r.bottom() - 1);
  }
}

void TNotationWindow::PaintView(QPainter& dc) {
  TCustomNotationWindow::PaintView(dc);
  RecomputeRows();
  const TViewColors c = CurrentViewColors();
  const int w = width();
  // Row lines; the one between a B and the C above it is an octave line.
  for (int32_t note = Rows_.TopNote; note >= Rows_.BottomNote - 1 && note >= kNotationBottomNote - 1; --note) {
    // The loop runs one note past BottomNote, so the lower edge of the last row gets its line too.
    const int y = Rows_.NoteTop(note);
    if (y > height()) break;
    // Note 59 gives 60 % 12 = 0, so its top line is the octave line. Adding 12 before the second
    // remainder keeps the result from being negative.
    const bool octave = ((note + 1) % 12 + 12) % 12 == 0;
    dc.setPen(QPen(ToQColor(static_cast<TColor>(octave ? c.OctaveLine : c.RowLine)), octave ? 2 : 1));
    dc.drawLine(0, y, w, y);
  }
  // During a gesture the clip it began on is painted; otherwise the editor is first bound to the
  // current one.
  TTrackClip* clip = Editor_.Active() ? Editor_.FindClip() : GestureClip();
  TSequencer* seq = Sequencer();
  if (clip && seq) {
    HatchClipRange(dc, clip);
    TCustomEventList& list = *clip->Pattern;
    // The view's range is converted to ticks from the clip's start, the unit of the note times,
    // and limited to 32 bits only after the overlap test.
    const int64_t from = ViewStart() - clip->PatternStart, to = GetViewEnd() - clip->PatternStart;
    if (to >= INT32_MIN && from <= INT32_MAX) {
      const int32_t lo = static_cast<int32_t>(std::max<int64_t>(from, INT32_MIN));
      const int32_t hi = static_cast<int32_t>(std::min<int64_t>(to, INT32_MAX));
      auto paint = [&](TEventRecord* e) {
        if (e->Data1 >= Rows_.BottomNote && e->Data1 <= Rows_.TopNote) PaintNote(dc, clip, *e, 0, c.Note);
        return true;
      };
      if (Editor_.Gesture() == ngMove || Editor_.Gesture() == ngPitch) {
        // Moved notes are out of order until the release sorts the list: no search, no early stop.
        for (void* p : list.Raw()) {
          auto* e = static_cast<TEventRecord*>(p);
          if (e && e->EventType == 0x90 && e->Time <= hi && static_cast<int64_t>(e->Time) + e->Length >= lo) paint(e);
        }
      } else {
        // A note that starts before lo can still reach into the view, so the search also receives
        // the list's Longest value.
        ForNotesBackFrom(list, Editor_.Longest.Of(list), lo, hi, paint);
      }
    }
    if (Button_ != 2 && Editor_.Active()) {
      // This check must come before the drag list is used, because its entries point at notes that
      // may no longer exist.
      if (Editor_.SongUnchanged()) {
        for (const TNoteDragEntry& d : Editor_.DragList()) PaintNote(dc, clip, *d.Event, 2, c.NoteDrag);
      } else {
        // The notes under the drag are gone: the gesture ends once painting is over.
        QMetaObject::invokeMethod(this, [this] { CancelGesture(); }, Qt::QueuedConnection);
      }
    }
  }
  // The selection band takes its width from the loop range and its height from the press and
  // current points. A Shift selection has no pitch band and shows only the loop range.
  if (Button_ != 2 && EditMode_ == emSelect && CurrentPoint.x() != kNoSelectionX && !SelectWholeRange) {
    if (seq && seq->LoopEnd > ViewStart() && seq->LoopStart < GetViewEnd()) {
      // Loop edges outside the view are cut off at the pane's sides.
      const int x1 = seq->LoopStart > ViewStart() ? TickToX(seq->LoopStart) : 0;
      const int x2 = seq->LoopEnd < GetViewEnd() ? TickToX(seq->LoopEnd) : w;
      const int y1 = std::clamp(std::min(DownPoint.y(), CurrentPoint.y()), 0, height());
      const int y2 = std::clamp(std::max(DownPoint.y(), CurrentPoint.y()), 0, height());
      dc.save();
      // Painting white in difference mode inverts what lies beneath, so the band shows up over any
      // colour; save and restore keep the mode from affecting later painting.
      dc.setCompositionMode(QPainter::CompositionMode_Difference);
      dc.fillRect(QRect(QPoint(x1, y1), QPoint(x2, y2)), Qt::white);
      dc.restore();
    }
  } else {
    PaintLoopRange(dc);
  }
}
