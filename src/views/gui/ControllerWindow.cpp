/*
 * Shows controller, pitch bend or velocity values as a lane over song time and lets the mouse
 * draw, erase or ramp them. A press fixes the clip, opens one edit with its undo step and, for
 * drawing and lines, keeps a picture of the lane to paint the feedback on. Moves change events at
 * once in draw and erase mode, while a line is written on release. A release, a cancel, hiding the
 * window or losing the mouse all lead to CloseEdit, which undoes what OpenEdit opened. Values and
 * pixels are converted through Axis_, which the legend shares in kind so that its labels meet the
 * lane's grid lines.
 */
#include "views/gui/ControllerWindow.h"

#include <QEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>

#include "arrangement/EditGuard.h"
#include "base/NumberHelpers.h"
#include "base/UndoManager.h"
#include "sequencer/Sequencer.h"
#include "song/EventList.h"
#include "song/Pattern.h"
#include "song/SongWindowLinks.h"
#include "song/TrackClip.h"
#include "song/TrackObject.h"
#include "ui/gui/GraphicsX.h"
#include "views/ClipViewLink.h"
#include "views/ViewColors.h"
#include "views/gui/BarView.h"

namespace {

// The result doubles as the DragState value: 0 for a left gesture, 1 for a right one. Buttons that
// start no gesture give -1.
int32_t LaneButtonIndex(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return 0;
  if (b == Qt::RightButton) return 1;
  return -1;
}

QPoint EventPoint(const QMouseEvent* e) { return e->position().toPoint(); }

// Handed to Template_ as its deleter, so the event record goes back through FreeEvent and not
// through delete.
void FreeTemplate(TEventRecord* e) { FreeEvent(e); }

}  // namespace

const QFont& LaneScaleFont() {
  static const QFont font = [] {
    // An empty family name leaves the choice to Qt when DejaVu Sans is not installed. The size is
    // in pixels, so it does not grow with the screen's DPI.
    QFont f(QFontDatabase::hasFamily("DejaVu Sans") ? QStringLiteral("DejaVu Sans") : QString());
    f.setPixelSize(9);
    return f;
  }();
  return font;
}

// ---- TCustomControllerWindow ----------------------------------------------------------------

TCustomControllerWindow::TCustomControllerWindow(QWidget* parent) : TBarViewWindow(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  // Virtual calls made by base constructors do not reach this class, so the axis needs its first
  // computation here.
  Axis_.Recompute(EventType_, ZoomY(), TopRow());
}

TCustomControllerWindow::~TCustomControllerWindow() { Stroke_.clear(); }

void TCustomControllerWindow::SetEventType(int32_t type) {
  if (type == EventType_) return;
  EventType_ = type;
  SequencerChanged();
}

void TCustomControllerWindow::SetEventNumber(int32_t number) {
  if (number == EventNumber_) return;
  EventNumber_ = number;
  SequencerChanged();
}

void TCustomControllerWindow::SequencerChanged() {
  TBarViewWindow::SequencerChanged();
  // The base setters for zoom and top row end in SequencerChanged, so this one place keeps the
  // axis in step with them as well as with the event type.
  Axis_.Recompute(EventType_, ZoomY(), TopRow());
}

void TCustomControllerWindow::SetSequencer(TSequencer* s) {
  // Must come before the switch: an open edit has to be ended on the sequencer it was begun on.
  if (s != Sequencer()) CancelGesture();
  TBarViewWindow::SetSequencer(s);
}

void TCustomControllerWindow::mousePressEvent(QMouseEvent* e) {
  TBarViewWindow::mousePressEvent(e);
  SetValueAtMouseDown(Axis_.ValueAtY(e->position().y()));
  // A press writes where it is, not where the last hover left the mouse tick.
  MouseTickF = PressTickF;
  MouseTick = PressTick;
  SetCurrentValue(ValueAtMouseDown());
}

void TCustomControllerWindow::mouseMoveEvent(QMouseEvent* e) {
  TBarViewWindow::mouseMoveEvent(e);
  // The view end is exclusive: a view of 960 to 1920 gives 1919. The max keeps the upper bound
  // from falling below the lower one in an empty view, which std::clamp does not allow.
  const int32_t last = std::max(ViewStart(), GetViewEnd() - 1);
  MouseTickF = std::clamp(MouseTickF, static_cast<double>(ViewStart()), static_cast<double>(last));
  MouseTick = RoundToInt(MouseTickF);
  SetCurrentValue(Axis_.ValueAtY(e->position().y()));
}

void TCustomControllerWindow::mouseReleaseEvent(QMouseEvent* e) {
  TBarViewWindow::mouseReleaseEvent(e);
  Freehand_ = false;
  Line_ = false;
  // Read at release for the end value of a line, so subclasses must call this handler before using
  // ValueAtMouseUp.
  SetValueAtMouseUp(Axis_.ValueAtY(e->position().y()));
}

void TCustomControllerWindow::hideEvent(QHideEvent* e) {
  CancelGesture();
  TBarViewWindow::hideEvent(e);
}

bool TCustomControllerWindow::event(QEvent* e) {
  // The mouse taken away mid-gesture: nothing else will end it.
  if (e->type() == QEvent::UngrabMouse || e->type() == QEvent::WindowDeactivate) CancelGesture();
  return TBarViewWindow::event(e);
}

// Paints the lane into an image as it looks before the edit. Both flags are off meanwhile, as
// PaintView would otherwise take the feedback path and copy the old picture in place of the
// events.
void TCustomControllerWindow::TakeSnapshot() {
  const bool freehand = std::exchange(Freehand_, false), line = std::exchange(Line_, false);
  // A QImage of zero size is null and cannot be painted on, so an unsized window still gets one
  // pixel.
  Snapshot_ = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  Snapshot_.fill(Qt::white);
  {
    QPainter p(&Snapshot_);
    PaintView(p);
  }
  Freehand_ = freehand;
  Line_ = line;
}

// Tells PaintView whether the picture and the stroke have replaced the normal drawing. Line_ wins
// if both flags are set.
bool TCustomControllerWindow::PaintFeedback(QPainter& dc) {
  if (!Line_ && !Freehand_) return false;
  dc.drawImage(0, 0, Snapshot_);
  QPen pen(ToQColor(static_cast<TColor>(CurrentViewColors().Feedback)));
  pen.setWidth(2);
  dc.setPen(pen);
  if (Line_) {
    dc.drawLine(LineStart_, LineEnd_);
  } else if (!Stroke_.empty()) {
    dc.drawPolyline(Stroke_.data(), static_cast<int>(Stroke_.size()));
  }
  return true;
}

void TCustomControllerWindow::EndFeedback() {
  Freehand_ = false;
  Line_ = false;
  Stroke_.clear();
}

// ---- TControllerWindow ----------------------------------------------------------------------

TControllerWindow::TControllerWindow(QWidget* parent)
    : TCustomControllerWindow(parent), Template_(NewEvent(), &FreeTemplate) {
  ShadeInverted = true;
}

// Closes an open edit while this class's members still exist.
TControllerWindow::~TControllerWindow() { CancelGesture(); }

// Keeps the template event in step with the lane's type, number and current value. ShowHover does
// the same on mouse moves.
void TControllerWindow::SequencerChanged() {
  TCustomControllerWindow::SequencerChanged();
  Template_->EventType = static_cast<uint8_t>(EventType_);
  TLaneData d = LaneEventData(EventType_, EventNumber_, CurrentValue());
  Template_->Data1 = d.Data1;
  Template_->Data2 = d.Data2;
}

TTrackClip* TControllerWindow::GestureClip() {
  TClipViewLink link;
  link.Sequencer = Sequencer();
  // During a gesture the clip noted at the press counts, even if the view's clip number changes.
  // EditOpen_ is tested too because a release sets DragState to 2 before the last events are
  // written. The clip is looked up anew each time, so callers must test for null.
  link.ClipNumber = DragState != 2 || EditOpen_ ? ClipAtDown_ : ClipNumber();
  return link.GetCurrentClip();
}

// Writes one event at MouseTick with the current value, so callers set both first. Pass false when
// adding many and sort the list afterwards, as the line mode does.
TEventRecord* TControllerWindow::AddEvent(bool sorted) {
  TClipViewLink link;
  link.Sequencer = Sequencer();
  link.ClipNumber = DragState != 2 || EditOpen_ ? ClipAtDown_ : ClipNumber();
  TTrackClip* clip = link.GetCurrentClip();
  if (!clip || !clip->Pattern) return nullptr;
  const int16_t channel = clip->Track ? clip->Track->MidiChannel() : 0;
  TControllerLaneEdit edit(*clip->Pattern, EventType_, EventNumber_, channel, link.ClipToSong(0));
  return edit.Add(MouseTick, CurrentValue(), sorted);
}

// Sets velocities over the ticks a to b, running from valueFrom to valueTo. Freehand drawing
// passes the same value twice for a level stretch.
void TControllerWindow::SetVelocityRange(double valueFrom, double valueTo, double a, double b) {
  TClipViewLink link;
  link.Sequencer = Sequencer();
  link.ClipNumber = DragState != 2 || EditOpen_ ? ClipAtDown_ : ClipNumber();
  TTrackClip* clip = link.GetCurrentClip();
  if (!clip || !clip->Pattern) return;
  TControllerLaneEdit(*clip->Pattern, kLaneVelocity, 0, 0, link.ClipToSong(0)).SetVelocityRange(valueFrom, valueTo, a, b);
}

// Opens the edit, the list's update bracket and the undo step, in that order and before callers
// change an event. On false nothing was opened, so there is nothing to close.
bool TControllerWindow::OpenEdit(const char* caption, TTrackClip* clip) {
  TSequencer* seq = Sequencer();
  if (!seq || !seq->EditGuard || !clip || !clip->Pattern) return false;
  if (!seq->BeginEdit()) return false;
  EditOpen_ = true;
  EditingStarted = true;
  Bracketed_ = clip->Pattern;
  Bracketed_->BeginUpdate();
  Undo_ = seq->EditGuard->BeginTrackUndo(caption, ukControllerLane, clip);
  return true;
}

void TControllerWindow::CloseEdit(bool keep) {
  if (!EditOpen_) return;
  // Cleared before anything else, so a nested or second call returns at once. The release handler
  // counts on this when it calls again at its end.
  EditOpen_ = false;
  TSequencer* seq = Sequencer();
  TClipViewLink link;
  link.Sequencer = seq;
  link.ClipNumber = ClipAtDown_;
  TTrackClip* clip = link.GetCurrentClip();
  // The bracket is closed only on the list it was opened on; a list freed meanwhile took its count along.
  if (Bracketed_ && clip && clip->Pattern == Bracketed_) Bracketed_->EndUpdate();
  Bracketed_ = nullptr;
  if (!seq) return;
  seq->EndEdit();
  if (Undo_ && seq->EditGuard) {
    // The step is kept only if the clip still exists. Undo_ is emptied before the call, so the
    // step cannot be ended twice.
    if (keep && clip)
      seq->EditGuard->EndTrackUndo(std::exchange(Undo_, nullptr), clip);
    else
      seq->EditGuard->FreeUndoStep(Undo_);
  }
  Undo_ = nullptr;
}

void TControllerWindow::CancelGesture() {
  // An edit can still be open with DragState at 2 during a release, so both have to be idle to
  // skip.
  if (DragState == 2 && !EditOpen_) return;
  // A line writes only on release; strokes and erasing keep what they did so far.
  const bool keep = EditMode_ != emLine;
  EndFeedback();
  // Has to run before EditMode_ is reset below, as keep was judged by the mode the gesture ran in,
  // and before EditingStarted is cleared.
  CloseEdit(keep);
  DragState = 2;
  EditingStarted = false;
  EditMode_ = RequestedEditMode_;
  update();
}

void TControllerWindow::mousePressEvent(QMouseEvent* e) {
  const int32_t button = LaneButtonIndex(e->button());
  if (DragState != 2 || button < 0) {
    TSequencerControl::mousePressEvent(e);  // only the button flags
    return;
  }
  // Set before GestureClip is called, which then uses ClipAtDown_ in place of the view's present
  // clip number.
  DragState = button;
  TCustomControllerWindow::mousePressEvent(e);
  ClipAtDown_ = ClipNumber();
  EditingStarted = false;
  EditMode_ = RequestedEditMode_;
  TTrackClip* clip = GestureClip();
  TSequencer* seq = Sequencer();
  // DragState stays set on this path, so the matching release still ends the gesture.
  if (!seq || !clip || !clip->Pattern || !clip->Track) return;
  SelectClipTrack();
  if (e->modifiers() & Qt::ShiftModifier) {
    // Holds for this gesture; the release restores the requested mode. Shift with the right button
    // also lands here, giving a fine loop drag and no menu.
    EditMode_ = emSelect;
  } else if (button == 1) {
    // The gesture ends before the menu opens, since the release that would reset it may go to the
    // menu.
    DragState = 2;
    const QPoint g = e->globalPosition().toPoint();
    ArrangementUi().ShowClipPopupMenu(*seq, *clip, g.x(), g.y());
    return;
  }
  if (button != 0) return;
  const bool velocity = EventType_ == kLaneVelocity;
  const int16_t channel = clip->Track->MidiChannel();
  switch (EditMode_) {
    case emDraw: {
      // Before OpenEdit and the first change, so the stroke is drawn over the old lane.
      TakeSnapshot();
      if (!OpenEdit(velocity ? "Draw Note Velocity" : "Draw Controller Events", clip)) return;
      Freehand_ = true;
      Stroke_.assign(1, EventPoint(e));
      if (!velocity) {
        // Clears the lane's event at this tick first, so the new one replaces it and does not
        // stand beside it. Velocity belongs to existing notes, so there is nothing to delete or
        // add.
        TControllerLaneEdit(*clip->Pattern, EventType_, EventNumber_, channel, ClipToSong(0))
            .DeleteRange(PressTick, PressTick);
        AddEvent(true);
      }
      update();
      break;
    }
    case emErase:
      if (!OpenEdit("Erase Controllers", clip)) return;
      TControllerLaneEdit(*clip->Pattern, EventType_, EventNumber_, channel, ClipToSong(0))
          .DeleteRange(PressTick, PressTick);
      update();
      break;
    case emLine:
      TakeSnapshot();
      if (!OpenEdit(velocity ? "Draw Velocity Line" : "Draw Controller Lines", clip)) return;
      LineStart_ = LineEnd_ = EventPoint(e);
      Line_ = true;
      // From here on moves shift just the end point; the events are written on release.
      break;
    default:
      break;
  }
}

void TControllerWindow::mouseMoveEvent(QMouseEvent* e) {
  // Dragging outside sticks to the pane's edge: in a pane 400 wide and 100 high, (-5, 130) becomes
  // (0, 100). The max keeps the upper bound valid at zero width.
  const QPointF p(std::clamp(e->position().x(), 0.0, std::max(0.0, width() - 1.0)),
                  std::clamp(e->position().y(), 0.0, static_cast<double>(height())));
  QMouseEvent clamped(e->type(), p, e->globalPosition(), e->button(), e->buttons(), e->modifiers());
  TCustomControllerWindow::mouseMoveEvent(&clamped);
  // Runs without a pressed button too, since mouse tracking is on.
  ShowHover();
  TTrackClip* clip = GestureClip();
  if (!clip || !clip->Pattern) return;
  const bool velocity = EventType_ == kLaneVelocity;
  const int16_t channel = clip->Track ? clip->Track->MidiChannel() : 0;
  TControllerLaneEdit edit(*clip->Pattern, EventType_, EventNumber_, channel, ClipToSong(0));
  switch (EditMode_) {
    case emDraw:
      if (DragState != 0 || !EditOpen_) break;
      Stroke_.push_back(p.toPoint());
      if (velocity) {
        SetVelocityRange(CurrentValue(), CurrentValue(), std::min(PressTick, MouseTick), std::max(PressTick, MouseTick));
      } else {
        // The mouse can jump many ticks between two events, so the stretch since the last one is
        // swept of old events before the new one is added.
        edit.DeleteSwept(PressTick, MouseTick);
        AddEvent(true);
      }
      // The next move continues from here. With a press at 100 and moves to 148 and 190, the first
      // covers 100 to 148 and the second 148 to 190.
      PressTick = MouseTick;
      PressTickF = MouseTickF;
      update();
      break;
    case emErase:
      if (DragState != 0 || !EditOpen_) break;
      // PressTick stays put in this mode, so each move sweeps the whole stretch from the press to
      // the mouse. Moving back restores nothing.
      edit.DeleteSwept(PressTick, MouseTick);
      update();
      break;
    case emSelect:
      if (DragState == 2) break;
      // The left button selects coarsely, the right one finely, as on the ruler.
      ApplyMouseSelection(DragState == 0 ? -1 : -2);
      update();
      break;
    case emLine:
      if (DragState != 0 || !EditOpen_) break;
      LineEnd_ = p.toPoint();
      update();
      break;
    default:
      break;
  }
}

void TControllerWindow::mouseReleaseEvent(QMouseEvent* e) {
  const int32_t button = LaneButtonIndex(e->button());
  // A release of another button leaves the running gesture alone and goes past the lane's own
  // handler.
  if (button < 0 || button != DragState) {
    TSequencerControl::mouseReleaseEvent(e);
    return;
  }
  DragState = 2;
  // Provides ReleaseTick and ValueAtMouseUp, which the line mode needs below.
  TCustomControllerWindow::mouseReleaseEvent(e);
  EndFeedback();
  TClipViewLink link;
  link.Sequencer = Sequencer();
  link.ClipNumber = ClipAtDown_;
  TTrackClip* clip = link.GetCurrentClip();
  if (clip && clip->Pattern) {
    const bool velocity = EventType_ == kLaneVelocity;
    if ((EditMode_ == emDraw || EditMode_ == emErase) && button == 0 && EditOpen_) {
      CloseEdit(true);
    } else if (EditMode_ == emSelect) {
      clip->SelectOnly();
    } else if (EditMode_ == emLine && button == 0 && EditOpen_) {
      if (velocity) {
        SetVelocityRange(ValueAtMouseDown(), ValueAtMouseUp(), PressTick, ReleaseTick);
      } else {
        const int16_t channel = clip->Track ? clip->Track->MidiChannel() : 0;
        TControllerLaneEdit(*clip->Pattern, EventType_, EventNumber_, channel, link.ClipToSong(0))
            .DeleteRange(PressTick, ReleaseTick);
        // AddEvent reads the mouse tick and the current value, so each point of the line is put
        // there before it is added.
        for (const TLanePoint& pt : ControllerLinePoints(EventType_, PressTick, ReleaseTick, ValueAtMouseDown(),
                                                         ValueAtMouseUp(), ControllerDrawPrecision())) {
          MouseTickF = static_cast<double>(pt.Tick);
          MouseTick = static_cast<int32_t>(pt.Tick);
          SetCurrentValue(pt.Value);
          AddEvent(false);
        }
      }
      // The points were added unsorted, and painting relies on time order, so this comes before
      // the update bracket closes.
      clip->Pattern->Sort();
      CloseEdit(true);
    }
  }
  // Whatever the gesture left open closes with it (a clip deleted meanwhile keeps no step).
  CloseEdit(clip != nullptr);
  EditingStarted = false;
  EditMode_ = RequestedEditMode_;
  update();
}

// Fills the template from the value under the mouse in any case. The ruler caption and the info
// bar change only for a clip on a track whose list has events.
void TControllerWindow::ShowHover() {
  Template_->EventType = static_cast<uint8_t>(EventType_);
  TLaneData d = LaneEventData(EventType_, EventNumber_, CurrentValue());
  Template_->Data1 = d.Data1;
  Template_->Data2 = d.Data2;
  TTrackClip* clip = GestureClip();
  if (!clip || !clip->Pattern || clip->Pattern->Count() == 0 || !clip->Track) return;
  if (TimeBar) TimeBar->SetCaption(LaneHoverCaption(EventType_, EventNumber_, d.Data2));
  if (InfoBar()) InfoBar()->SetValueText(std::to_string(d.Data2));
}

void TControllerWindow::PaintView(QPainter& dc) {
  TBarViewWindow::PaintView(dc);
  const TViewColors colors = CurrentViewColors();
  dc.setPen(QPen(ToQColor(static_cast<TColor>(colors.Grid)), 1));
  for (int k = 0; k <= 4; ++k) {
    // Five lines a quarter of the lane apart: a top of 10 and a lane height of 80 give 10, 30, 50,
    // 70 and 90.
    const int y = RoundToInt(Axis_.TopOffset + k * Axis_.LaneHeight * 0.25);
    dc.drawLine(0, y, width(), y);
  }
  // The picture already holds grid, events and loop, so events written during a stroke show as
  // bars only after it ends.
  if (PaintFeedback(dc)) return;
  TSequencer* seq = Sequencer();
  if (!seq) return;
  TTrackClip* clip = GestureClip();
  if (clip && clip->Pattern) {
    TClipViewLink link;
    link.Sequencer = seq;
    link.ClipNumber = clip->ClipId;
    link.GetCurrentClip();
    const int64_t origin = link.ClipToSong(0);
    const TPattern& list = *clip->Pattern;
    const double ppv = Axis_.PixelsPerValue;
    const bool bend = EventType_ == kLanePitchBend;
    // Pitch bend is drawn from its centre, 8192 steps up. With Bottom at 116 and 1/128 pixel per
    // value the zero line is at 52, and a value of -2560 reaches down to 72.
    const int y0 = RoundToInt(bend ? Axis_.Bottom - ppv * 8192.0 : Axis_.Bottom);
    dc.setPen(QPen(ToQColor(static_cast<TColor>(colors.Note)), 1));
    dc.setBrush(ToQColor(static_cast<TColor>(colors.Note)));
    // Clip time may lie far outside 32 bits for a distant origin, so it is limited before the
    // cast.
    const int64_t endClip = std::clamp<int64_t>(GetViewEnd() - origin, INT32_MIN, INT32_MAX);
    // Walks back from the view's end. As the list is in time order, the first event before the
    // view's start ends the loop.
    for (int i = std::min(FindEventIndexFrom(&list, static_cast<int32_t>(endClip)), list.Count()) - 1; i >= 0; --i) {
      const TEventRecord* ev = list.GetEvent(i);
      if (!ev) continue;
      const int64_t s = ev->Time + origin;
      if (s < ViewStart()) break;
      if (!IsLaneEvent(*ev, EventType_, EventNumber_)) continue;
      const int x = TickToX(static_cast<double>(s));
      // A bar of no height would not show, so a zero value is marked by a small square on the zero
      // line.
      if (ev->Data2 == 0) {
        dc.drawRect(x - 2, y0 - 2, 4, 4);
      } else {
        const double base = bend ? Axis_.Bottom - ppv * 8192.0 : Axis_.Bottom;
        dc.drawLine(x, y0, x, RoundToInt(base - ev->Data2 * ppv));
      }
    }
    dc.setBrush(Qt::NoBrush);
  }
  // Comes last because it inverts the pixels already painted.
  PaintLoopRange(dc);
}

// ---- TControllerLegend ----------------------------------------------------------------------

TControllerLegend::TControllerLegend(QWidget* parent) : TCustomControllerWindow(parent) {}

void TControllerLegend::PaintView(QPainter& dc) {
  const TViewColors colors = CurrentViewColors();
  const QRect r = rect();
  const int shade = ShadeInverted ? -colors.LegendGradient : colors.LegendGradient;
  FillRectShaded(dc, r, static_cast<TColor>(colors.PaneBackground), shade);
  dc.setFont(LaneScaleFont());
  dc.setPen(ToQColor(static_cast<TColor>(colors.LegendText)));
  const auto labels = LaneLegendLabels(EventType_);
  const int h = dc.fontMetrics().height();
  for (int k = 0; k < 5; ++k) {
    const double y = Axis_.TopOffset + k * Axis_.LaneHeight * 0.25;
    // Labels are centred on their grid lines, except the first, which starts at the lane's top so
    // as not to rise above it. With a top of 10, a height of 80 and text 12 high, the first starts
    // at 10 and the middle one at 44.
    const int top = k == 0 ? RoundToInt(Axis_.TopOffset) : RoundToInt(y - h / 2.0);
    dc.drawText(QRect(0, top, std::max(0, width() - 2), h), Qt::AlignRight | Qt::AlignTop,
                QString::fromStdString(labels[static_cast<size_t>(k)]));
  }
  dc.drawLine(width() - 1, 0, width() - 1, height());
}
