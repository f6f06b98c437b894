/*
 * Stacks a notation pane over a controller pane in a splitter and keeps the two on the same clip,
 * scroll position and horizontal zoom. Both work from the notation pane's toolbar, info bar and
 * time bar. Scrolling either pane moves the other, with ScrollGuard_ stopping the echo.
 * InitControl restores the stored layout, spreads ClipNumberToShow and asks for the clip's notes
 * to be brought into view, which waits until the note window is visible and has a height. The
 * destructor writes the layout back.
 */
#include "views/gui/TrackEditor.h"

#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>

#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "views/LayoutSettings.h"
#include "views/gui/BarView.h"
#include "views/gui/ControllerWindow.h"
#include "views/gui/NotationToolBar.h"
#include "views/gui/NotationWindow.h"
#include "views/gui/SequencerViewPort.h"

namespace {
constexpr const char* kTrackEditorLayoutSection = "TRACKEDITOR";
constexpr int32_t kDefaultTopRow = 66;
}  // namespace

TCustomTrackEditor::TCustomTrackEditor(QWidget* parent) : TSequencerControl(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Splitter_ = new QSplitter(Qt::Vertical, this);
  Splitter_->setObjectName("Splitter");
  Splitter_->setHandleWidth(4);
  Splitter_->setChildrenCollapsible(false);
  layout->addWidget(Splitter_);
  Controller_ = new TControllerView(Splitter_);
  Controller_->setObjectName("ControllerView");
  Notation_ = new TNotationView(Splitter_);
  Notation_->setObjectName("NotationView");
  // QSplitter takes in child widgets in the order they are created, so the controller pane is on
  // top until this moves the notation pane to index 0.
  Splitter_->insertWidget(0, Notation_);
  Splitter_->setStretchFactor(0, 1);
  Splitter_->setStretchFactor(1, 0);
  Controller_->setMinimumHeight(1);
  Notation_->setMinimumHeight(1);
  // The owning form is the note window's first link.
  if (Notation_->Window() && parent) Notation_->Window()->OwnerForm = parent->window();

  // The controller view shares the notation view's toolbar, info bar and time bar.
  Controller_->TakeSharedBars(Notation_->Toolbar(), Notation_->InfoBar(), Notation_->TimeBar());
  if (auto* bar = NotationToolBar()) {
    bar->ControllerWindows = {Controller_->Window(), Controller_->Legend()};
    bar->SetLaneEventType = [](TCustomBarView* lane, int32_t type) {
      if (auto* c = dynamic_cast<TCustomControllerWindow*>(lane)) c->SetEventType(type);
    };
    bar->SetLaneEventNumber = [](TCustomBarView* lane, int32_t number) {
      if (auto* c = dynamic_cast<TCustomControllerWindow*>(lane)) c->SetEventNumber(number);
    };
    if (parent) bar->TitleWindow = parent->window();
  }
  Controller_->OnHorzScroll = [this](QObject*) { ControllerScrolled(); };
  Controller_->OnHorzZoomIn = [this](QObject*) { ControllerZoomed(); };
  Controller_->OnHorzZoomOut = [this](QObject*) { ControllerZoomed(); };
  Notation_->OnPositionChanged = [this](TSequencerViewPort*) { NotationPositionChanged(); };
  if (Notation_->Window()) Notation_->Window()->installEventFilter(this);
  resize(160, 160);
}

// The child panes are deleted by the base destructor, after this body, so their sizes and zooms
// can still be read here.
TCustomTrackEditor::~TCustomTrackEditor() {
  Destroying_ = true;
  CancelGestures();
  WriteLayout();
}

void TCustomTrackEditor::WriteLayout() {
  if (!LayoutKeysInUse()) return;
  WriteLayoutInt(kTrackEditorLayoutSection, "NOTEVIEWHEIGHT", NotationHeight());
  if (Notation_->Window()) WriteLayoutInt(kTrackEditorLayoutSection, "NOTEVIEWY", Notation_->Window()->TopRow());
  WriteLayoutZoom(kTrackEditorLayoutSection, "XZOOM", Notation_->HorzZoom());
  WriteLayoutZoom(kTrackEditorLayoutSection, "YZOOM", Notation_->VertZoom());
  WriteLayoutZoom(kTrackEditorLayoutSection, "CTRLYZOOM", Controller_->VertZoom());
}

void TCustomTrackEditor::SetSequencer(TSequencer* s) {
  TSequencerControl::SetSequencer(s);
  Notation_->SetSequencer(s);
  Controller_->SetSequencer(s);
}

// From 235 pixels up the controller pane gets 150. Below that it gives way first: with the 4-pixel
// handle, an editor of 200 leaves it 116 and the notation pane 80. At 84 or less it is held at 1.
int32_t TCustomTrackEditor::ControllerHeightFor(int32_t editorHeight) {
  if (editorHeight >= 235) return 150;
  return std::max(1, editorHeight - 84);
}

int32_t TCustomTrackEditor::NotationHeight() const { return Notation_->height(); }
int32_t TCustomTrackEditor::ControllerHeight() const { return Controller_->height(); }

// The notation pane gets what it asks for as long as the controller pane keeps one pixel. In an
// editor 300 high with a 4-pixel handle, 240 leaves 56 for the controller pane; 500 is cut to 295
// and leaves 1.
void TCustomTrackEditor::ApplyHeights(int32_t notationHeight) {
  int32_t total = std::max(0, height() - Splitter_->handleWidth());
  int32_t ctrl = std::max(1, total - notationHeight);
  Splitter_->setSizes({std::max(1, total - ctrl), ctrl});
}

void TCustomTrackEditor::SetNotationHeight(int32_t h) { ApplyHeights(h); }

void TCustomTrackEditor::resizeEvent(QResizeEvent* e) {
  TSequencerControl::resizeEvent(e);
  int32_t total = std::max(0, height() - Splitter_->handleWidth());
  int32_t ctrl = ControllerHeightFor(height());
  Splitter_->setSizes({std::max(1, total - ctrl), ctrl});
}

void TCustomTrackEditor::ControllerScrolled() {
  // Moving the notation pane can report a position change, which would come straight back to the
  // controller pane. The counter makes NotationPositionChanged ignore it, and nested scrolls stay
  // balanced.
  ++ScrollGuard_;
  int32_t pos = Controller_->HorzScrollBar()->Position();
  Notation_->HorzScrollBar()->SetPosition(pos);
  if (Notation_->Window()) Notation_->Window()->SetViewStart(pos);
  --ScrollGuard_;
}

// The panes lie one above the other, so a tick lines up in both only while their horizontal zooms
// are equal.
void TCustomTrackEditor::ControllerZoomed() { Notation_->SetHorzZoom(Controller_->HorzZoom()); }

void TCustomTrackEditor::NotationPositionChanged() {
  if (ScrollGuard_ > 0 || !Notation_->Window()) return;
  int32_t start = Notation_->Window()->ViewStart();
  Controller_->HorzScrollBar()->SetPosition(start);
  if (Controller_->Window()) Controller_->Window()->SetViewStart(start);
}

void TCustomTrackEditor::InitControl() {
  update();
  TLayoutOptions options = CurrentLayoutOptions();
  if (options.HasApplication) {
    int32_t defHeight = height() / 2 + 50;
    if (options.RememberLayout) {
      SetNotationHeight(ReadLayoutInt(kTrackEditorLayoutSection, "NOTEVIEWHEIGHT", defHeight, 1, 100000));
      if (Notation_->Window())
        Notation_->Window()->SetTopRow(ReadLayoutInt(kTrackEditorLayoutSection, "NOTEVIEWY", kDefaultTopRow, 0, 151));
      // One stored zoom serves both panes horizontally; the vertical zooms are stored apart, as
      // notes and controller values have scales of their own.
      double zx = ReadLayoutZoom(kTrackEditorLayoutSection, "XZOOM", Notation_->HorzZoom(), kMinViewPortZoom, kMaxViewPortZoomX);
      Notation_->SetHorzZoom(zx);
      Controller_->SetHorzZoom(zx);
      Notation_->SetVertZoom(
          ReadLayoutZoom(kTrackEditorLayoutSection, "YZOOM", Notation_->VertZoom(), kMinViewPortZoom, kMaxViewPortZoomY));
      Controller_->SetVertZoom(
          ReadLayoutZoom(kTrackEditorLayoutSection, "CTRLYZOOM", Controller_->VertZoom(), kMinViewPortZoom, kMaxViewPortZoomY));
    } else {
      SetNotationHeight(defHeight);
      if (Notation_->Window()) Notation_->Window()->SetTopRow(kDefaultTopRow);
    }
  }
  // The toolbar spreads the clip to the panes and lanes; the view shows its first event.
  Notation_->SetClipNumber(ClipNumberToShow);
  Controller_->SetClipNumber(ClipNumberToShow);
  SetClipNumber(ClipNumberToShow);
  TNotationToolBar* bar = NotationToolBar();
  if (bar) bar->Locate(notebar::lcFirstEvent);
  TSequencerControl::TracksChanged();
  Notation_->TracksChanged();
  Controller_->TracksChanged();
  if (bar) {
    if (Notation_->Window()) Notation_->Window()->SetViewStart(12);
    bar->Locate(notebar::lcFirstEvent);
  }
  if (TSequencer* seq = Sequencer()) {
    (void)seq;
    if (TTrackClip* clip = GetCurrentClip()) {
      clip->Selected = 0;
      SelectClipTrack();
    }
  }
  // The pane's real height is known only once it shows.
  NotesToShow_ = true;
  ShowNotesOnceShown();
}

void TCustomTrackEditor::ShowNotesOnceShown() {
  TBarViewWindow* w = Notation_->Window();
  if (!NotesToShow_ || !w || !w->isVisible() || w->height() <= 0) return;
  // Cleared so that later resizes do not undo the user's own scrolling.
  NotesToShow_ = false;
  ShowClipNotes();
}

bool TCustomTrackEditor::eventFilter(QObject* watched, QEvent* e) {
  if (watched == Notation_->Window() && (e->type() == QEvent::Show || e->type() == QEvent::Resize))
    ShowNotesOnceShown();
  return TSequencerControl::eventFilter(watched, e);
}

void TCustomTrackEditor::ShowClipNotes() {
  auto* notes = dynamic_cast<TCustomNotationWindow*>(Notation_->Window());
  TTrackClip* clip = GetCurrentClip();
  if (!notes || !clip || !clip->Pattern) return;
  const TPattern& list = *clip->Pattern;
  // A clip's first event may be a controller bars before its notes: the first note shows.
  for (int i = 0; i < list.Count(); ++i) {
    const TEventRecord* e = list.GetEvent(i);
    // 0x90 is a MIDI note-on, and velocity 0 there means note-off, so such events are skipped, as
    // are notes that lie before the clip's start.
    if (!e || e->EventType != 0x90 || e->Data2 == 0 || clip->PatternStart + e->Time < clip->GetStart()) continue;
    const int64_t tick = clip->PatternStart + e->Time;
    if (tick < notes->ViewStart() || tick >= notes->GetViewEnd())
      notes->SetViewStart(static_cast<int32_t>(std::min<int64_t>(tick, INT32_MAX)));
    break;
  }
  // Event times count from PatternStart, so the view is shifted to match: ticks 1920 to 5760 with
  // PatternStart 960 become 960 to 4800. A note at 900 with length 120 ends at 1020 and so counts
  // as in view.
  const int64_t from = int64_t{notes->ViewStart()} - clip->PatternStart;
  const int64_t to = int64_t{notes->GetViewEnd()} - clip->PatternStart;
  // lo and hi start crossed, so lo > hi means no note was found in view. In that case the whole
  // pattern's range is used, and a pattern without notes leaves the rows alone.
  int32_t lo = INT32_MAX, hi = INT32_MIN, allLo = INT32_MAX, allHi = INT32_MIN;
  for (int i = 0; i < list.Count(); ++i) {
    const TEventRecord* e = list.GetEvent(i);
    if (!e || e->EventType != 0x90) continue;
    allLo = std::min(allLo, e->Data1);
    allHi = std::max(allHi, e->Data1);
    if (e->Time <= to && int64_t{e->Time} + e->Length >= from) {
      lo = std::min(lo, e->Data1);
      hi = std::max(hi, e->Data1);
    }
  }
  if (lo > hi) lo = allLo, hi = allHi;
  if (lo > hi) return;
  lo = std::max(lo, kNotationBottomNote);
  hi = std::min(hi, kNotationTopNote);
  notes->RecomputeRows();
  // Only rows drawn whole count as in view.
  const int32_t whole = static_cast<int32_t>(notes->Rows().VisibleRows);
  const int32_t lowestWhole = notes->TopNote() - whole + 1;
  if (hi <= notes->TopNote() && lo >= lowestWhole) return;
  const int32_t span = hi - lo + 1;
  // Centres the notes when they fit, and otherwise keeps the highest at the top. With 24 whole
  // rows and keys 36 to 47, span is 12 and top is 47 + 6 = 53, leaving 6 rows free on each side.
  const int32_t top = span <= whole ? hi + (whole - span) / 2 : hi;
  // No rows below the lowest key are shown for it.
  notes->SetTopRow(std::clamp(kNotationTopNote - top, 0, std::clamp(kNotationRows - whole, 0, kNotationRows - 1)));
}

TNotationToolBar* TCustomTrackEditor::NotationToolBar() const {
  return dynamic_cast<TNotationToolBar*>(Notation_->Toolbar());
}

int32_t TCustomTrackEditor::GetClipNumber() const {
  return Notation_->Toolbar() ? Notation_->Toolbar()->ClipNumber() : ClipNumberToShow;
}

void TCustomTrackEditor::ScrollToTick(int32_t tick, bool force) {
  TBarViewWindow* w = Notation_->Window();
  if (!w) return;
  // A tick equal to the view's end is already out of view. Negative ticks scroll to 0.
  if (force || tick < w->ViewStart() || tick >= w->GetViewEnd()) w->SetViewStart(std::max(0, tick));
}

void TCustomTrackEditor::ScrollToNote(int32_t key, int32_t tick, bool force) {
  ScrollToTick(tick, force);
  TBarViewWindow* w = Notation_->Window();
  if (!w) return;
  auto* notes = dynamic_cast<TCustomNotationWindow*>(w);
  bool inView = notes && key <= notes->TopNote() && key >= notes->BottomNote();
  // Row 0 is key 127, so key 60 becomes top row 67; the key lands at the top edge, not in the
  // middle.
  if (force || !inView) w->SetTopRow(127 - key);
}

void TCustomTrackEditor::CancelGestures() {
  for (TSequencerViewPort* port : {static_cast<TSequencerViewPort*>(Notation_), static_cast<TSequencerViewPort*>(Controller_)}) {
    if (!port) continue;
    if (port->Window()) port->Window()->CancelGesture();
    if (port->Legend()) port->Legend()->CancelGesture();
  }
}
