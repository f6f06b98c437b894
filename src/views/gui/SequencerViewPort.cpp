/*
 * Builds the song view ports and keeps their bars in step. Each kind sets its zoom and then runs
 * CreateBars, which makes the panels, gets the kind's bars from the virtual MakeBars and links
 * them through callbacks. Scrolling runs both ways: a bar that moved itself reports to
 * BarHorzScrolled or BarVertScrolled, while the scroll bars come in through HorzScrolled and
 * VertScrolled, and both paths move the other bars quietly so that no event echoes back. Song
 * messages enter at SequencerMessage, become one virtual call and go out through ForEachBar. Any
 * bar pointer may be null, so each use is checked.
 */
#include "views/gui/SequencerViewPort.h"

#include "sequencer/SequencerGone.h"

#include <QApplication>
#include <QBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

#include "arrangement/TrackMaster.h"
#include "ui/gui/QuickPanels.h"
#include "views/LayoutSettings.h"
#include "views/gui/BarView.h"
#include "views/gui/ControllerWindow.h"
#include "views/gui/KeyRecordKeysDlg.h"
#include "views/gui/NotationLegend.h"
#include "views/gui/NotationToolBar.h"
#include "views/gui/NotationWindow.h"
#include "views/gui/SequencerForm.h"
#include "views/gui/TempoWindow.h"

namespace {
constexpr const char* kTempoSection = "TEMPOEDITOR";

// Sets a bar's view start or top row without raising its own event.
void QuietViewStart(TCustomBarView* bar, int32_t tick) {
  if (!bar) return;
  // The old flag is put back rather than set to true, so a bar that was already quiet stays quiet.
  bool keep = bar->NotifyHorz;
  bar->NotifyHorz = false;
  bar->SetViewStart(tick);
  bar->NotifyHorz = keep;
}

void QuietTopRow(TCustomBarView* bar, int32_t row) {
  if (!bar) return;
  bool keep = bar->NotifyVert;
  bar->NotifyVert = false;
  bar->SetTopRow(row);
  bar->NotifyVert = keep;
}

TQuickPanel* MakePanel(QWidget* parent, const char* name) {
  auto* p = new TQuickPanel(parent);
  p->setObjectName(name);
  p->SetCaption(QString());
  return p;
}
}  // namespace

// ---- TSequencerViewPort -------------------------------------------------------------------

TSequencerViewPort::TSequencerViewPort(QWidget* parent) : TSequencerViewPort(parent, true) {}

// Within a constructor a virtual call reaches only the class being built, so CreateBars here would
// use this class's MakeBars. Descendants therefore pass false and call CreateBars from their own
// constructor.
TSequencerViewPort::TSequencerViewPort(QWidget* parent, bool createBars) : TViewPort(parent) {
  SetHorzZoom(1.0);
  SetVertZoom(1.0);
  if (createBars) CreateBars();
}

// Destroying_ goes up first, so AcceptsMessages already refuses messages while the view detaches.
TSequencerViewPort::~TSequencerViewPort() {
  Destroying_ = true;
  if (Sequencer_) Sequencer_->DetachView(this);
  Sequencer_ = nullptr;
}

// The parents decide the row a bar lands in and, by Qt's rules, own it: the bars die with their
// panels. Legend and pane are the same class here.
TViewPortBars TSequencerViewPort::MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel) {
  TViewPortBars b;
  b.Legend = new TBarViewWindow(clientPanel);
  b.Window = new TBarViewWindow(clientPanel);
  b.InfoBar = new TBarViewInfoBar(middlePanel);
  b.Toolbar = new TBarViewToolbar(topPanel);
  b.TimeBar = new TBarViewTimeBar(middlePanel);
  return b;
}

// The order matters: the panels must exist before MakeBars can use them as parents, and the bars
// must exist before they are linked. If MakeBars throws, Bars_ is not assigned and keeps its null
// pointers.
void TSequencerViewPort::CreateBars() {
  try {
    QWidget* panel = ViewPanel();
    auto* rows = new QVBoxLayout(panel);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    TopPanel_ = MakePanel(panel, "TopPanel");
    TopPanel_->setFixedHeight(28);
    MiddlePanel_ = MakePanel(panel, "MiddlePanel");
    MiddlePanel_->setFixedHeight(42);
    ClientPanel_ = MakePanel(panel, "ClientPanel");
    rows->addWidget(TopPanel_);
    rows->addWidget(MiddlePanel_);
    // The stretch of 1 gives this panel all the height left under the two fixed rows, 28 + 42 = 70
    // pixels.
    rows->addWidget(ClientPanel_, 1);

    Bars_ = MakeBars(ClientPanel_, MiddlePanel_, TopPanel_);

    auto* client = new QHBoxLayout(ClientPanel_);
    client->setContentsMargins(0, 0, 0, 0);
    client->setSpacing(0);
    auto* middle = new QHBoxLayout(MiddlePanel_);
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    auto* top = new QHBoxLayout(TopPanel_);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    if (Bars_.Legend) {
      // The same width as the info bar in the row above, so the pane and the time bar start at the
      // same x and their ticks line up.
      Bars_.Legend->setFixedWidth(100);
      client->addWidget(Bars_.Legend);
    }
    if (Bars_.Window) {
      client->addWidget(Bars_.Window, 1);
      Bars_.Window->OnVertScrolled = [this](TCustomBarView* v) { BarVertScrolled(v); };
      Bars_.Window->OnHorzScrolled = [this](TCustomBarView* v) { BarHorzScrolled(v); };
    }
    if (Bars_.InfoBar) {
      Bars_.InfoBar->setFixedWidth(100);
      middle->addWidget(Bars_.InfoBar);
    }
    if (Bars_.Toolbar) {
      top->addWidget(Bars_.Toolbar, 1);
      Bars_.Toolbar->View1 = Bars_.Legend;
      Bars_.Toolbar->View2 = Bars_.Window;
    }
    if (Bars_.TimeBar) {
      middle->addWidget(Bars_.TimeBar, 1);
      Bars_.TimeBar->SetInfoBar(Bars_.InfoBar);
      Bars_.TimeBar->OnHorzScrolled = [this](TCustomBarView* v) { BarHorzScrolled(v); };
    }
    if (Bars_.Window) {
      Bars_.Window->SetInfoBar(Bars_.InfoBar);
      Bars_.Window->Legend = Bars_.Legend;
      Bars_.Window->Toolbar = Bars_.Toolbar;
      Bars_.Window->TimeBar = Bars_.TimeBar;
      Bars_.Window->SetTopRow(0);
      Bars_.Window->SetViewStart(0);
    }
    if (Bars_.Legend) {
      Bars_.Legend->Partner = Bars_.Window;
      Bars_.Legend->TimeBar = Bars_.TimeBar;
    }
  } catch (...) {
    // A pane that failed leaves the view port with what was made.
  }
}

// Only the pane reports vertical scrolling, so the scroll bar and the legend are what is left to
// move.
void TSequencerViewPort::BarVertScrolled(TCustomBarView* sender) {
  if (!sender) return;
  VertScrollBar()->SetPosition(sender->TopRow());
  QuietTopRow(Bars_.Legend, sender->TopRow());
}

// The sender already stands at the new start and is skipped. OnPositionChanged comes last, when
// the scroll bar, time bar and pane agree.
void TSequencerViewPort::BarHorzScrolled(TCustomBarView* sender) {
  if (!sender) return;
  int32_t start = sender->ViewStart();
  HorzScrollBar()->SetPosition(start);
  if (sender != Bars_.TimeBar) QuietViewStart(Bars_.TimeBar, start);
  if (sender != Bars_.Window) QuietViewStart(Bars_.Window, start);
  if (OnPositionChanged) OnPositionChanged(this);
}

// The quiet setters keep the bars from calling BarHorzScrolled, which would set the scroll bar
// again and raise OnPositionChanged.
void TSequencerViewPort::HorzScrolled(int, int32_t position) {
  QuietViewStart(Bars_.Window, position);
  QuietViewStart(Bars_.TimeBar, position);
}

void TSequencerViewPort::VertScrolled(int, int32_t position) {
  QuietTopRow(Bars_.Window, position);
  QuietTopRow(Bars_.Legend, position);
}

// Null detaches the view port. The old sequencer is left before the new one is joined, so the view
// is never attached to two.
void TSequencerViewPort::SetSequencer(TSequencer* s) {
  if (s == Sequencer_) return;
  if (Sequencer_) Sequencer_->DetachView(this);
  Sequencer_ = s;
  if (s) s->AttachView(this);
  // Passes true whatever ForwardsToSharedBars says: bars taken over from another view port get the
  // sequencer too.
  ForEachBar([s](TSequencerControl* c) { c->SetSequencer(s); }, true);
  // Must come before the jump to the loop start, since a Qt scroll bar clamps its value to the
  // range it has at that moment.
  UpdateGeometry();
  if (s && Bars_.Window) {
    int32_t from = 0, to = 0;
    s->GetLoopRange(from, to);
    // Not a quiet call, so the pane's own event can take the scroll bar and the time bar along.
    Bars_.Window->SetViewStart(from);
  }
  update();
}

void TSequencerViewPort::SetClipNumber(int32_t n) {
  if (n == ClipNumber_) return;
  ClipNumber_ = n;
  if (Bars_.Window) Bars_.Window->SetClipNumber(n);
  if (Bars_.Toolbar) Bars_.Toolbar->SetClipNumber(n);
  if (Bars_.Legend) Bars_.Legend->SetClipNumber(n);
}

template <typename F>
void TSequencerViewPort::ForEachBar(F f, bool shared) {
  // With shared false the round ends after pane and legend. The controller view relies on this:
  // its other three bars belong to another view port, which passes the messages to them itself.
  if (Bars_.Window) f(Bars_.Window);
  if (Bars_.Legend) f(Bars_.Legend);
  if (!shared) return;
  if (Bars_.Toolbar) f(Bars_.Toolbar);
  if (Bars_.InfoBar) f(Bars_.InfoBar);
  if (Bars_.TimeBar) f(Bars_.TimeBar);
}

void TSequencerViewPort::UpdateGeometry() {
  QScrollBar* h = HorzScrollBar() ? HorzScrollBar()->ScrollBar() : nullptr;
  if (h) {
    h->setMinimum(0);
    if (Sequencer_) {
      int32_t tpqn = Sequencer_->Tpqn();
      int64_t end = Sequencer_->TrackMaster ? Sequencer_->TrackMaster->SongEndTick() : 0;
      // Leaves 256 beats of room after the song end. With 480 ticks a beat and an end at 19200 the
      // range is 122880 + 19200 = 142080, a page 1920 and a step 480. The sum is made in 64 bits
      // and then capped, so a long song cannot overflow the int.
      int64_t range = int64_t(tpqn) * 256 + end;
      h->setMaximum(static_cast<int>(std::min<int64_t>(range, INT32_MAX)));
      h->setPageStep(tpqn * 4);
      h->setSingleStep(tpqn);
    }
  }
  // The pane takes both zooms; the time bar shares only its horizontal axis and the legend only
  // its vertical one.
  if (Bars_.Window) {
    Bars_.Window->SetZoomX(HorzZoom());
    Bars_.Window->SetZoomY(VertZoom());
  }
  if (Bars_.TimeBar) Bars_.TimeBar->SetZoomX(HorzZoom());
  if (Bars_.Legend) Bars_.Legend->SetZoomY(VertZoom());
  SetVertRange();
}

void TSequencerViewPort::SetVertRange() {}

void TSequencerViewPort::TracksChanged() {
  // The song end may have moved, so the scroll range is renewed before the bars react.
  UpdateGeometry();
  ForEachBar([](TSequencerControl* c) { c->TracksChanged(); }, ForwardsToSharedBars());
}

void TSequencerViewPort::PositionChanged() {
  ForEachBar([](TSequencerControl* c) { c->PositionChanged(); }, ForwardsToSharedBars());
}

void TSequencerViewPort::LoopChanged() {
  ForEachBar([](TSequencerControl* c) { c->LoopChanged(); }, ForwardsToSharedBars());
}

void TSequencerViewPort::SettingsChanged() {
  ForEachBar([](TSequencerControl* c) { c->SettingsChanged(); }, ForwardsToSharedBars());
}

void TSequencerViewPort::TransportChanged() {
  // The bars' method for a transport change is SequencerChanged; the sequencer itself is not
  // replaced here.
  ForEachBar([](TSequencerControl* c) { c->SequencerChanged(); }, ForwardsToSharedBars());
}

void TSequencerViewPort::RepaintAll() {
  if (Bars_.Window) Bars_.Window->update();
  if (Bars_.Toolbar) Bars_.Toolbar->update();
  if (Bars_.Legend) Bars_.Legend->update();
  if (Bars_.InfoBar) Bars_.InfoBar->update();
}

void TSequencerViewPort::SequencerMessage(int32_t message, int32_t) {
  switch (message) {
    case WM_SEQ_GONE:
      // The pointer is dropped without DetachView, so neither the destructor nor SetSequencer
      // calls into a sequencer that is gone.
      Sequencer_ = nullptr;
      break;
    case WM_SEQ_SETTINGS:
      SettingsChanged();
      break;
    case WM_SEQ_LOOP:
      LoopChanged();
      break;
    // Changed data can move the song end as well, so it takes the same path as changed tracks.
    case WM_SEQ_DATA:
    case WM_SEQ_TRACKS:
      TracksChanged();
      break;
    case WM_SEQ_POSITION:
      PositionChanged();
      break;
    case WM_SEQ_TRANSPORT:
      TransportChanged();
      break;
    default:
      break;
  }
}

// ---- TNotationView ----------------------------------------------------------------------------

TNotationView::TNotationView(QWidget* parent) : TSequencerViewPort(parent, false) {
  SetVertZoom(10.0);
  CreateBars();
  // Hidden but still in use: wheelEvent reads its maximum as the limit for sideways scrolling.
  HorzScrollBar()->hide();
}

TViewPortBars TNotationView::MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel) {
  TViewPortBars b;
  auto* legend = new TNotationLegend(clientPanel);
  auto* window = new TNotationWindow(clientPanel);
  // Both callbacks go to the pane, so legend and pane work with one pitch under the mouse, kept by
  // the pane.
  legend->NoteAreaPitch = [window] { return window->PitchUnderMouse(); };
  legend->SetNoteAreaPitch = [window](int32_t pitch) { window->SetPitchUnderMouse(pitch); };
  b.Legend = legend;
  b.Window = window;
  b.InfoBar = new TNotationInfoBar(middlePanel);
  auto* toolbar = new TNotationToolBar(topPanel);
  toolbar->ShowKeyRecordKeys = [](QWidget* owner) { return ShowKeyRecordKeysDialog(owner); };
  b.Toolbar = toolbar;
  b.TimeBar = new TBarViewTimeBar(middlePanel);
  return b;
}

void TNotationView::SetVertRange() {
  QScrollBar* v = VertScrollBar()->ScrollBar();
  v->setRange(0, 151);
  v->setPageStep(12);
}

void TNotationView::wheelEvent(QWheelEvent* e) {
  TBarViewWindow* w = Window();
  if (!w || (e->modifiers() & Qt::ControlModifier)) {
    // An ignored wheel event goes on to the parent widget, which leaves Ctrl with the wheel free
    // for others.
    e->ignore();
    return;
  }
  const QPoint d = e->angleDelta();
  const bool horizontal = (e->modifiers() & Qt::ShiftModifier) || (d.y() == 0 && d.x() != 0);
  // Some systems turn a Shift-wheel into a sideways one.
  WheelRest_ += horizontal && d.x() != 0 ? d.x() : d.y();
  // Qt reports 120 for a usual wheel notch, and finer wheels send less. Three events of 50 add up
  // to 50, 100 and 150: the third gives one notch and leaves 30. Division truncates toward zero,
  // so -150 gives -1 and leaves -30.
  const int32_t notches = WheelRest_ / 120;
  WheelRest_ -= notches * 120;
  // Accepted even when no notch is complete, so the parent does not scroll on the parts.
  e->accept();
  if (notches == 0) return;
  if (horizontal) {
    const int64_t beat = Sequencer() ? Sequencer()->Tpqn() : 120;
    const int64_t last = std::max(0, HorzScrollBar()->ScrollBar()->maximum());
    // A positive delta goes back in time. From tick 1000, three notches of 480 give -440, which is
    // clamped to 0. The bar is set loudly, so BarHorzScrolled can bring the time bar along.
    w->SetViewStart(static_cast<int32_t>(std::clamp<int64_t>(w->ViewStart() - notches * beat, 0, last)));
  } else {
    auto* notes = dynamic_cast<TCustomNotationWindow*>(w);
    const int32_t shown = notes ? static_cast<int32_t>(notes->Rows().VisibleRows) : 0;
    // The last top row that still fills the pane. If the pane shows more rows than there are, this
    // is 0; if the number shown is unknown, it is the very last row.
    const int32_t last = std::clamp(kNotationRows - shown, 0, kNotationRows - 1);
    w->SetTopRow(std::clamp(w->TopRow() - notches * kWheelRows, 0, last));
  }
}

// ---- TCtrlSequencerPort -----------------------------------------------------------------------

TCtrlSequencerPort::TCtrlSequencerPort(QWidget* parent) : TCtrlSequencerPort(parent, true) {}

TCtrlSequencerPort::TCtrlSequencerPort(QWidget* parent, bool createBars) : TSequencerViewPort(parent, false) {
  SetVertZoom(1.0);
  if (createBars) CreateBars();
}

void TCtrlSequencerPort::ZoomInY() { SetVertZoom(ZoomInFactor(VertZoom())); }
void TCtrlSequencerPort::ZoomOutY() { SetVertZoom(ZoomOutFactor(VertZoom())); }

void TCtrlSequencerPort::SetVertRange() {
  QScrollBar* v = VertScrollBar()->ScrollBar();
  v->setRange(0, 127);
  v->setPageStep(16);
}

// ---- TControllerView ----------------------------------------------------------------------------

TControllerView::TControllerView(QWidget* parent) : TCtrlSequencerPort(parent, false) { CreateBars(); }

TViewPortBars TControllerView::MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel) {
  TViewPortBars b;
  b.Legend = new TControllerLegend(clientPanel);
  b.Window = new TControllerWindow(clientPanel);
  b.InfoBar = new TControllerInfoBar(middlePanel);
  b.Toolbar = new TControllerToolbar(topPanel);
  b.TimeBar = new TControllerTimeBar(middlePanel);
  return b;
}

void TControllerView::CreateBars() {
  // The base builds and links all five bars first, so its code needs no special case for this
  // kind.
  TSequencerViewPort::CreateBars();
  // Only the pane and its legend stay; the track editor hands over the notation view's bars.
  delete Bars_.Toolbar;
  // The bars go before their panels: deleting a panel deletes its children too, and the pointers
  // in Bars_ would be left dangling. For the same reason the links held by pane and legend are
  // cleared below.
  delete Bars_.InfoBar;
  delete Bars_.TimeBar;
  Bars_.Toolbar = nullptr;
  Bars_.InfoBar = nullptr;
  Bars_.TimeBar = nullptr;
  delete TopPanel_;
  delete MiddlePanel_;
  TopPanel_ = MiddlePanel_ = nullptr;
  if (Bars_.Window) {
    Bars_.Window->SetInfoBar(nullptr);
    Bars_.Window->Toolbar = nullptr;
    Bars_.Window->TimeBar = nullptr;
  }
  if (Bars_.Legend) Bars_.Legend->TimeBar = nullptr;
}

// Nothing is owned here, so the bars must outlive their use by this view or be replaced by another
// call, with null if need be. Once in Bars_ they also follow this view's sequencer, clip number,
// zoom and scrolling, but not its song messages.
void TControllerView::TakeSharedBars(TBarViewToolbar* toolbar, TBarViewInfoBar* infoBar, TBarViewTimeBar* timeBar) {
  Bars_.Toolbar = toolbar;
  Bars_.InfoBar = infoBar;
  Bars_.TimeBar = timeBar;
  if (Bars_.Window) {
    Bars_.Window->SetInfoBar(infoBar);
    Bars_.Window->TimeBar = timeBar;
  }
  if (Bars_.Legend) {
    Bars_.Legend->SetInfoBar(infoBar);
    Bars_.Legend->TimeBar = timeBar;
  }
}

// ---- TTempoView ------------------------------------------------------------------------------------

TTempoView::TTempoView(QWidget* parent) : TCtrlSequencerPort(parent, false) {
  SetVertZoom(2.0);
  CreateBars();
}

TTempoView::~TTempoView() {
  // Written under the same keys that LoadZoom reads, and under the same condition.
  if (LayoutKeysInUse()) {
    WriteLayoutZoom(kTempoSection, "XZOOM", HorzZoom());
    WriteLayoutZoom(kTempoSection, "YZOOM", VertZoom());
  }
}

void TTempoView::LoadZoom() {
  if (!LayoutKeysInUse()) return;
  // The current zoom is the fallback for a missing value. The constructor does not load anything,
  // so the view stays at 1.0 by 2.0 until this is called.
  SetHorzZoom(ReadLayoutZoom(kTempoSection, "XZOOM", HorzZoom(), kMinViewPortZoom, kMaxViewPortZoomX));
  SetVertZoom(ReadLayoutZoom(kTempoSection, "YZOOM", VertZoom(), kMinViewPortZoom, kMaxViewPortZoomY));
}

TSequencerDockForm* TTempoView::Undock(const QPoint& globalPos) {
  // Disarmed first, so the rest of the same drag cannot float the view again.
  DragArmed_ = false;
  if (auto* current = qobject_cast<TSequencerDockForm*>(parentWidget())) return current;
  // Taken before the move to the new parent, whose layout then decides the view's size.
  const QSize size = this->size();
  // window() has to be asked before setParent, while it still names the window the view is
  // leaving.
  auto* dock = new TSequencerDockForm(window());
  auto* layout = new QVBoxLayout(dock);
  layout->setContentsMargins(0, 0, 0, 0);
  setParent(dock);
  layout->addWidget(this);
  dock->resize(size);
  dock->move(globalPos);
  // Qt hides a widget when its parent changes, so it has to be shown again explicitly.
  show();
  dock->show();
  return dock;
}

void TTempoView::mousePressEvent(QMouseEvent* e) {
  // Only a left press on a view that is not yet floating can start a drag.
  DragArmed_ = e->button() == Qt::LeftButton && !qobject_cast<TSequencerDockForm*>(parentWidget());
  // Kept in screen coordinates, the same as in mouseMoveEvent, so the distance does not depend on
  // the widget's position.
  DragStart_ = e->globalPosition().toPoint();
  TCtrlSequencerPort::mousePressEvent(e);
}

void TTempoView::mouseMoveEvent(QMouseEvent* e) {
  const QPoint at = e->globalPosition().toPoint();
  // The distance is the sum of both axes: 6 across and 5 down make 11, enough for a drag distance
  // of 10. Smaller movements still count as a click.
  if (DragArmed_ && (e->buttons() & Qt::LeftButton) &&
      (at - DragStart_).manhattanLength() >= QApplication::startDragDistance())
    Undock(at);
  TCtrlSequencerPort::mouseMoveEvent(e);
}

void TTempoView::mouseReleaseEvent(QMouseEvent* e) {
  DragArmed_ = false;
  TCtrlSequencerPort::mouseReleaseEvent(e);
}

TViewPortBars TTempoView::MakeBars(QWidget* clientPanel, QWidget* middlePanel, QWidget* topPanel) {
  TViewPortBars b;
  b.Legend = new TTempoLegend(clientPanel);
  b.Window = new TTempoWindow(clientPanel);
  b.InfoBar = new TTempoInfoBar(middlePanel);
  b.Toolbar = new TTempoToolbar(topPanel);
  b.TimeBar = new TTempoTimeBar(middlePanel);
  return b;
}
