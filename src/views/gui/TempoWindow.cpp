/*
 * Edits a song's tempo list with the mouse and draws it as steps, with a BPM scale beside it. A
 * left press in draw, erase or line mode opens an edit level and an undo step, moves work within
 * them and the release closes them. Draw and erase change the list as the mouse moves, while a
 * line touches it only on release. DragState holds the button in use, with 2 for none, and
 * EditOpen_ tells whether a step must still be closed. Tempos are stored in hundredths of a BPM,
 * so 120 BPM is 12000.
 */
#include "views/gui/TempoWindow.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cstdio>

#include "base/NumberHelpers.h"
#include "base/UndoManager.h"
#include "sequencer/Sequencer.h"
#include "song/EventList.h"
#include "song/TempoList.h"
#include "ui/gui/GraphicsX.h"
#include "ui/gui/QuickButtons.h"
#include "views/ViewColors.h"

namespace {

// Gives the DragState number for a button: 0 left, 1 right. Other buttons give -1 and go to the
// base handler, so they neither start nor end a gesture.
int32_t TempoButtonIndex(Qt::MouseButton b) {
  if (b == Qt::LeftButton) return 0;
  if (b == Qt::RightButton) return 1;
  return -1;
}

}  // namespace

TCustomTempoWindow::TCustomTempoWindow(QWidget* parent) : TCustomControllerWindow(parent) {
  EventType_ = kLaneTempo;
  EventNumber_ = 0;
  Axis_.Recompute(EventType_, ZoomY(), TopRow());
}

// ---- TTempoWindow ---------------------------------------------------------------------------

TTempoWindow::TTempoWindow(QWidget* parent) : TCustomTempoWindow(parent) {
  setToolTip(QStringLiteral(
      "Tempo editor - use SHIFT and drag to select, or drag on timeline. LEFT button is coarse, RIGHT button is fine"));
}

// Closes a step still open, which would otherwise leave the song with an unfinished undo and edit
// level.
TTempoWindow::~TTempoWindow() { CancelGesture(); }

TEventRecord* TTempoWindow::AddTempo() {
  TSequencer* seq = Sequencer();
  if (!seq || !seq->TempoList) return nullptr;
  return TTempoListEdit(*seq->TempoList).Add(MouseTick, CurrentValue());
}

bool TTempoWindow::OpenEdit(const char* caption) {
  TSequencer* seq = Sequencer();
  // BeginEdit comes last in the test because a success must be paired with EndEdit. If it refuses,
  // nothing has been opened and the callers stop.
  if (!seq || !seq->TempoList || !seq->BeginEdit()) return false;
  EditOpen_ = true;
  EditingStarted = true;
  seq->BeginUndo(caption, ukTempoList);
  return true;
}

void TTempoWindow::CloseEdit(bool keep) {
  if (!EditOpen_) return;
  // Cleared before the calls below, so a nested CloseEdit returns at once and the step is not
  // ended twice.
  EditOpen_ = false;
  TSequencer* seq = Sequencer();
  if (!seq) return;
  if (keep)
    seq->EndUndo();
  else
    seq->CancelUndo();
  seq->EndEdit();
}

// Tempo edits are heard at once: the map follows each step of a gesture.
void TTempoWindow::TempoChanged() {
  if (TSequencer* seq = Sequencer()) seq->RecalcTempoMap();
  update();
}

void TTempoWindow::CancelGesture() {
  if (DragState == 2 && !EditOpen_) return;
  // Draw and erase have already changed the list, so their undo step is kept and the user can undo
  // it. A line has changed nothing before the release, so its step is dropped.
  const bool keep = EditMode_ != emLine;
  EndFeedback();
  CloseEdit(keep);
  DragState = 2;
  EditingStarted = false;
  EditMode_ = RequestedEditMode_;
  update();
}

void TTempoWindow::mousePressEvent(QMouseEvent* e) {
  const int32_t button = TempoButtonIndex(e->button());
  // A second button pressed during a drag is left to the base control, so the first button keeps
  // the gesture.
  if (DragState != 2 || button < 0) {
    TSequencerControl::mousePressEvent(e);
    return;
  }
  DragState = button;
  TCustomControllerWindow::mousePressEvent(e);
  EditingStarted = false;
  EditMode_ = RequestedEditMode_;
  // Shift overrides the chosen mode for this gesture only; the release or a cancel puts
  // RequestedEditMode_ back.
  if (e->modifiers() & Qt::ShiftModifier) EditMode_ = emSelect;
  TSequencer* seq = Sequencer();
  if (button != 0 || !seq || !seq->TempoList) return;
  TTempoListEdit edit(*seq->TempoList);
  switch (EditMode_) {
    case emDraw: {
      TakeSnapshot();
      // When the song refuses the edit, the drag still runs to its release, but EditOpen_ stays
      // false and moves leave the list alone.
      if (!OpenEdit("Draw Tempos")) return;
      Freehand_ = true;
      Stroke_.assign(1, e->position().toPoint());
      {
        TUpdateBracket<TCustomSequencerList> bracket(*seq->TempoList);
        edit.DeleteRange(MouseTick, MouseTick, false);
        AddTempo();
      }
      TempoChanged();
      break;
    }
    case emErase: {
      if (!OpenEdit("Erase Tempos")) return;
      {
        TUpdateBracket<TCustomSequencerList> bracket(*seq->TempoList);
        edit.DeleteRange(PressTick, PressTick, true);
      }
      TempoChanged();
      break;
    }
    case emLine:
      TakeSnapshot();
      if (!OpenEdit("Draw Line Of Tempos")) return;
      LineStart_ = LineEnd_ = e->position().toPoint();
      Line_ = true;
      break;
    default:
      break;
  }
}

void TTempoWindow::mouseMoveEvent(QMouseEvent* e) {
  // Keeps the drag inside the window when the mouse leaves it: with a width of 400, x = 450
  // becomes 399 and x = -15 becomes 0.
  const QPointF p(std::clamp(e->position().x(), 0.0, std::max(0.0, width() - 1.0)),
                  std::clamp(e->position().y(), 0.0, static_cast<double>(height())));
  QMouseEvent clamped(e->type(), p, e->globalPosition(), e->button(), e->buttons(), e->modifiers());
  TCustomControllerWindow::mouseMoveEvent(&clamped);
  if (InfoBar()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", CurrentValue() * 0.01);
    InfoBar()->SetValueText(text);
  }
  TSequencer* seq = Sequencer();
  if (!seq || !seq->TempoList) return;
  TTempoListEdit edit(*seq->TempoList);
  switch (EditMode_) {
    case emDraw:
      if (DragState != 0) break;
      if (EditOpen_) {
        Stroke_.push_back(p.toPoint());
        {
          TUpdateBracket<TCustomSequencerList> bracket(*seq->TempoList);
          // Sweeps only the stretch crossed since the last move, then brings PressTick up to the
          // mouse. After a press at 0, moves to ticks 480 and 960 sweep 0 to 480, then 480 to 960,
          // so the earlier part of the stroke is not swept again.
          edit.DeleteSwept(PressTick, MouseTick, false);
          PressTick = MouseTick;
          PressTickF = MouseTickF;
          AddTempo();
        }
        TempoChanged();
      }
      update();
      break;
    case emErase:
      if (DragState != 0) break;
      if (EditOpen_) {
        {
          TUpdateBracket<TCustomSequencerList> bracket(*seq->TempoList);
          // PressTick stays at the press here, so each move sweeps the whole range from there to
          // the mouse.
          edit.DeleteSwept(PressTick, MouseTick, true);
        }
        TempoChanged();
      }
      update();
      break;
    case emSelect:
      if (DragState == 2) break;
      ApplyMouseSelection(DragState == 0 ? -1 : -2);
      update();
      break;
    case emLine:
      if (DragState != 0) break;
      if (EditOpen_) LineEnd_ = p.toPoint();
      update();
      break;
    default:
      break;
  }
}

void TTempoWindow::mouseReleaseEvent(QMouseEvent* e) {
  const int32_t button = TempoButtonIndex(e->button());
  if (button < 0 || button != DragState) {
    TSequencerControl::mouseReleaseEvent(e);
    return;
  }
  // Idle from here on, yet EditMode_ is kept until the end because the switch below still needs
  // the gesture's mode.
  DragState = 2;
  TCustomControllerWindow::mouseReleaseEvent(e);
  EndFeedback();
  TSequencer* seq = Sequencer();
  if (button == 0 && seq && seq->TempoList) {
    switch (EditMode_) {
      case emDraw:
        if (EditOpen_) {
          // One change notification for the whole stroke.
          { TUpdateBracket<TCustomSequencerList> bracket(*seq->TempoList); }
          CloseEdit(true);
          TempoChanged();
        }
        break;
      case emErase:
        CloseEdit(true);
        update();
        break;
      case emSelect:
        ApplyMouseSelection(-1);
        break;
      case emLine:
        if (EditOpen_) {
          const auto points = TempoLinePoints(PressTick, ReleaseTick, ValueAtMouseDown(), ValueAtMouseUp(), seq->TPQN);
          // A ramp that does not reach the song start leaves its first tempo alone.
          const bool keepStart =
              std::none_of(points.begin(), points.end(), [](const TLanePoint& pt) { return pt.Tick == 0; });
          {
            TUpdateBracket<TCustomSequencerList> bracket(*seq->TempoList);
            TTempoListEdit(*seq->TempoList).DeleteLineRange(PressTick, ReleaseTick, keepStart);
            for (const TLanePoint& pt : points) {
              // AddTempo takes its tick and value from the mouse state, so each point of the ramp
              // is written there first.
              MouseTickF = static_cast<double>(pt.Tick);
              MouseTick = static_cast<int32_t>(pt.Tick);
              SetCurrentValue(pt.Value);
              AddTempo();
            }
          }
          TempoChanged();
          CloseEdit(true);
        }
        break;
      default:
        break;
    }
  }
  CloseEdit(true);
  EditingStarted = false;
  EditMode_ = RequestedEditMode_;
  update();
}

void TTempoWindow::PaintView(QPainter& dc) {
  TBarViewWindow::PaintView(dc);
  const TViewColors colors = CurrentViewColors();
  const double ppv = Axis_.PixelsPerValue;
  dc.setPen(QPen(ToQColor(static_cast<TColor>(colors.Grid)), 1));
  // Thirteen lines, 20 BPM apart, from 0 to 240. The line for 120 BPM is k = 6, drawn 6 * 20 * 100
  // = 12000 values above the bottom.
  for (int k = 0; k <= 12; ++k) {
    const int y = RoundToInt(Axis_.Bottom - k * ppv * 20 * 100);
    dc.drawLine(0, y, width(), y);
  }
  if (PaintFeedback(dc)) return;
  TSequencer* seq = Sequencer();
  if (!seq || !seq->TempoList) return;
  const TTempoList& list = *seq->TempoList;
  const QColor curve = ToQColor(static_cast<TColor>(colors.Feedback));
  dc.setPen(QPen(curve, 1));
  const int n = list.Count();
  const auto yOf = [&](const TEventRecord* e) { return RoundToInt(Axis_.Bottom - e->Data1 * ppv); };
  for (int i = n > 0 ? list.IndexOfTime(ViewStart()) : 0; i < n; ++i) {
    const TEventRecord* e = list.GetEvent(i);
    if (!e) continue;
    // A tempo set before the view still governs its left edge, so its line starts at x = 0 and it
    // gets no handle.
    const bool before = e->Time < ViewStart();
    const int xe = before ? 0 : TickToX(e->Time);
    const int ye = yOf(e);
    if (!before) dc.fillRect(xe - 2, ye - 2, 4, 4, curve);
    const TEventRecord* next = i + 1 < n ? list.GetEvent(i + 1) : nullptr;
    if (!next) {
      dc.drawLine(xe, ye, width(), ye);
      break;
    }
    const int xn = TickToX(next->Time);
    // Each tempo holds until the next: 120 BPM at tick 0 and 90 at tick 1920 give a level line at
    // 12000, then a vertical drop to 9000 at tick 1920.
    dc.drawLine(xe, ye, xn, ye);
    dc.drawLine(xn, ye, xn, yOf(next));
    // Checked after drawing, so the step that leaves the view still reaches the right edge.
    if (next->Time > GetViewEnd()) break;
  }
  PaintLoopRange(dc);
}

// ---- TTempoLegend ---------------------------------------------------------------------------

TTempoLegend::TTempoLegend(QWidget* parent) : TCustomTempoWindow(parent) {}

void TTempoLegend::PaintView(QPainter& dc) {
  const TViewColors colors = CurrentViewColors();
  if (!Sequencer()) {
    dc.fillRect(rect(), QColor(0xCC, 0xCC, 0xCC));
    return;
  }
  FillRectShaded(dc, rect(), static_cast<TColor>(colors.PaneBackground), colors.PaneShade);
  dc.setFont(LaneScaleFont());
  dc.setPen(ToQColor(static_cast<TColor>(colors.LegendText)));
  const int h = dc.fontMetrics().height();
  for (int k = 0; k <= 12; ++k) {
    const double y = Axis_.Bottom - k * Axis_.PixelsPerValue * 20 * 100;
    dc.drawText(QRect(0, RoundToInt(y - h / 2.0), std::max(0, width() - 4), h), Qt::AlignRight | Qt::AlignTop,
                QString::number(k * 20));
  }
}

// ---- toolbar and info bar -------------------------------------------------------------------

TTempoToolbar::TTempoToolbar(QWidget* parent) : TBarViewToolbar(parent) {
  setToolTip(QStringLiteral("Commands for adjusting edit mode of tempos. Use SHIFT key for selecting."));
  if (SelectButton) SelectButton->hide();
}

void TTempoToolbar::ArrangeButtons() {
  TBarViewToolbar::ArrangeButtons();
  // Hidden again after the base has arranged the buttons, whatever that did to its visibility.
  if (SelectButton) SelectButton->hide();
}

TTempoInfoBar::TTempoInfoBar(QWidget* parent) : TBarViewInfoBar(parent) {
  setToolTip(QStringLiteral("Shows information for the tempo position and value at the mouse position ."));
}
