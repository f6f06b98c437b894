/*
 * Frames two kinds of song window around views that are drawn elsewhere. Qt events on the client
 * area go to its form, which looks up the sequencer and passes the work on to the shared hook
 * table. SetSequencer has to come before InitWindow, which ties the sequencer window to the track
 * master or loads the clip into the track editor. Full paints and play-cursor draws share one
 * recursive lock and the Painting_ flag. The clip editor also keeps its window state in the layout
 * settings and reports its end through OnClosed at most once.
 */
#include "views/gui/SequencerWindows.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "arrangement/TrackMaster.h"
#include "views/ClipViewLink.h"
#include "views/LayoutSettings.h"
#include "views/ViewColors.h"
#include "views/gui/NotationWindow.h"
#include "views/gui/SequencerViewPort.h"
#include "views/gui/TrackEditor.h"
#include "song/SongAudioPool.h"
#include "ui/gui/HelpContextProperty.h"

namespace {
constexpr const char* kTrackEditorSection = "TRACKEDITOR";
// F1's pages: "EditArranging" and "TracksEditor".
constexpr int kArrangementHelpContext = 4137, kClipEditorHelpContext = 1008;

// The low byte is red and the third byte blue: 0xFF8000 gives red 0, green 128, blue 255. The
// masks drop the top byte.
QColor ToQColor(int32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }
}  // namespace

// The table is built on the first call, so it exists however early an installer runs. Callers get
// a reference, so a hook set later also reaches windows that are already open.
TSequencerWindowHooks& SequencerWindowHooks() {
  static TSequencerWindowHooks hooks;
  return hooks;
}

// ---- client area ------------------------------------------------------------------------

TSequencerClientArea::TSequencerClientArea(TAForm_Sequencer* form) : QWidget(form), Form_(form) {
  // Qt no longer erases the background before a paint, so PaintArea has to cover the exposed
  // pixels itself, even when there is no arrangement to draw.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, Qt sends moves only while a button is held, and the MouseMove hook would
  // miss plain hovering.
  setMouseTracking(true);
  setObjectName("SequencerClientArea");
}

void TSequencerClientArea::paintEvent(QPaintEvent* e) {
  QPainter p(this);
  Form_->PaintArea(p, e->region());
}

void TSequencerClientArea::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  Form_->AreaResized();
}

void TSequencerClientArea::mousePressEvent(QMouseEvent* e) { Form_->AreaMouse(*e, 0); }
void TSequencerClientArea::mouseMoveEvent(QMouseEvent* e) { Form_->AreaMouse(*e, 1); }
void TSequencerClientArea::mouseReleaseEvent(QMouseEvent* e) { Form_->AreaMouse(*e, 2); }

// ---- sequencer window -----------------------------------------------------------------------

std::recursive_mutex& TAForm_Sequencer::PaintLock() {
  static std::recursive_mutex lock;
  return lock;
}

TAForm_Sequencer::TAForm_Sequencer(QWidget* owner) : TSequencerMDIForm(owner) {
  setWindowTitle("Sequencer");
  setObjectName("AForm_Sequencer");
  SetHelpContext(this, kArrangementHelpContext);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  Area_ = new TSequencerClientArea(this);
  layout->addWidget(Area_);
  resize(640, 400);
}

// The track master's callbacks hold pointers to the client area and the sequencer, so they are
// emptied while both still exist. The sequencer is fetched first, ahead of DetachFromSequencer,
// and Attached_ limits the undoing to windows whose InitWindow found a sequencer.
TAForm_Sequencer::~TAForm_Sequencer() {
  TSequencer* seq = Sequencer();
  if (seq && Attached_) {
    if (seq->TrackMaster) seq->TrackMaster->OnRepaint = nullptr;
    if (seq->TrackMaster) seq->TrackMaster->OnShowAudioPool = nullptr;
    if (SequencerWindowHooks().Detach) SequencerWindowHooks().Detach(*this, *seq);
  }
  DetachFromSequencer();
}

void TAForm_Sequencer::SetSequencer(TSequencer* s) {
  TSequencerMDIForm::SetSequencer(s);
  update();
}

// Connects the window to its song; without a sequencer it does nothing beyond the base class's
// work.
void TAForm_Sequencer::InitWindow() {
  TSequencerMDIForm::InitWindow();
  TSequencer* seq = Sequencer();
  if (seq) {
    if (seq->TrackMaster) {
      QWidget* area = Area_;
      seq->TrackMaster->OnRepaint = [area](TTrackMaster*) { area->update(); };
      seq->TrackMaster->OnShowAudioPool = [seq] {
        if (seq->AudioFiles) seq->AudioFiles->ShowPoolDialog();
      };
    }
    if (SequencerWindowHooks().Attach) SequencerWindowHooks().Attach(*this, *seq);
    // Set even when there is no track master or Attach hook; the destructor tests each of them
    // again.
    Attached_ = true;
  }
  // A resize that came before the sequencer was set returned early, so the current rectangle is
  // handed over here.
  AreaResized();
}

void TAForm_Sequencer::PaintArea(QPainter& p, const QRegion& exposed) {
  TSequencer* seq = Sequencer();
  const TSequencerWindowHooks& hooks = SequencerWindowHooks();
  if (!seq || !hooks.Paint) {
    // Nothing to show yet: the pane's background.
    p.fillRect(Area_->rect(), ToQColor(CurrentViewColors().PaneBackground));
    return;
  }
  // Held for the whole paint, so a cursor draw from another thread waits until the picture is
  // complete.
  std::lock_guard<std::recursive_mutex> guard(PaintLock());
  Painting_ = true;
  // An empty region means the caller named no part, and the whole area is taken.
  Exposed_ = exposed.isEmpty() ? QRegion(Area_->rect()) : exposed;
  // An exception from the hook ends here: it must not travel into Qt's event delivery, and
  // Painting_ has to be reset or later cursor draws would all be skipped.
  try {
    hooks.Paint(*this, *seq, p);
  } catch (...) {
  }
  Painting_ = false;
}

// Draws only the cursor, without a full repaint. A hidden window is passed over before the lock is
// taken.
void TAForm_Sequencer::PositionChanged() {
  TSequencer* seq = Sequencer();
  if (!seq || !isVisible()) return;
  std::lock_guard<std::recursive_mutex> guard(PaintLock());
  // True here only when this same thread is inside PaintArea, since another thread would still be
  // waiting for the lock.
  if (Painting_) return;
  ++CursorDraws_;
  if (SequencerWindowHooks().DrawPositionCursor) SequencerWindowHooks().DrawPositionCursor(*this, *seq);
}

void TAForm_Sequencer::LoopChanged() {
  TSequencer* seq = Sequencer();
  if (seq && seq->TrackMaster) seq->TrackMaster->Refresh(false);
}

void TAForm_Sequencer::SongCleared() {
  TSequencer* seq = Sequencer();
  if (seq && seq->TrackMaster) seq->TrackMaster->Refresh(false);
  update();
}

// The new rectangle goes to the arrangement before the refresh and the repaint, so both work with
// the new size.
void TAForm_Sequencer::AreaResized() {
  TSequencer* seq = Sequencer();
  if (!seq) return;
  if (SequencerWindowHooks().SetViewRect) SequencerWindowHooks().SetViewRect(*this, *seq, Area_->rect());
  if (seq->TrackMaster) seq->TrackMaster->Refresh(false);
  Area_->update();
}

void TAForm_Sequencer::AreaMouse(QMouseEvent& e, int kind) {
  TSequencer* seq = Sequencer();
  if (!seq) return;
  const TSequencerWindowHooks& hooks = SequencerWindowHooks();
  switch (kind) {
    case 0:
      // Runs before MouseDown, so it sees the current track as it was before the press is handled.
      if (hooks.KeyboardFollowsTrack) hooks.KeyboardFollowsTrack(*seq);
      if (hooks.MouseDown) hooks.MouseDown(*this, *seq, e);
      break;
    case 1:
      if (hooks.MouseMove) hooks.MouseMove(*this, *seq, e);
      break;
    default:
      if (hooks.MouseUp) hooks.MouseUp(*this, *seq, e);
      break;
  }
}

// Refusing the event stops a close but not a delete, which sends no close event; that is how
// TSongWindows::SequencerGoing still ends the window.
void TAForm_Sequencer::closeEvent(QCloseEvent* e) {
  // The user cannot close it: it lives as long as its song.
  e->ignore();
}

// ---- clip editor ------------------------------------------------------------------------------

TAForm_ClipEditor::TAForm_ClipEditor(QWidget* owner) : TSequencerMDIForm(owner) {
  setWindowTitle("Piano Roll Editor");
  setObjectName("AForm_ClipEditor");
  SetHelpContext(this, kClipEditorHelpContext);
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  fEditor = new TTrackEditor(this);
  fEditor->setObjectName("fEditor");
  layout->addWidget(fEditor);
  resize(800, 560);
}

// The layout is stored here rather than in closeEvent, so an editor deleted along with its song
// saves it too. Window states are flags that can be set together, and the first match wins: a
// maximized window that is also minimized is stored as maximized.
TAForm_ClipEditor::~TAForm_ClipEditor() {
  if (LayoutKeysInUse()) {
    int32_t state = wsNormal;
    if (windowState() & Qt::WindowFullScreen)
      state = wsFullScreen;
    else if (windowState() & Qt::WindowMaximized)
      state = wsMaximized;
    else if (windowState() & Qt::WindowMinimized)
      state = wsMinimized;
    WriteLayoutInt(kTrackEditorSection, "WINDOWSTATE", state);
    WriteLayoutInt(kTrackEditorSection, "FORMHEIGHT", height());
    WriteLayoutInt(kTrackEditorSection, "FORMWIDTH", width());
  }
  // After a normal close Closed_ is already true and the callback has run; only an editor deleted
  // directly still has to report.
  if (!Closed_ && OnClosed) OnClosed(this);
  DetachFromSequencer();
}

void TAForm_ClipEditor::SetSequencer(TSequencer* s) {
  TSequencerMDIForm::SetSequencer(s);
  if (fEditor) fEditor->SetSequencer(s);
}

void TAForm_ClipEditor::InitWindow() {
  TSequencerMDIForm::InitWindow();
  if (fEditor) {
    // Copied only here, so ClipNumber has to be set before InitWindow; a later change would not
    // reach the track editor.
    fEditor->ClipNumberToShow = ClipNumber;
    fEditor->InitControl();
  }
  if (LayoutKeysInUse()) {
    switch (CheckedWindowState(ReadLayoutInt(kTrackEditorSection, "WINDOWSTATE", wsNormal, wsNormal, wsFullScreen))) {
      case wsMinimized:
        StoredState_ = Qt::WindowMinimized;
        break;
      case wsMaximized:
        StoredState_ = Qt::WindowMaximized;
        break;
      case wsFullScreen:
        StoredState_ = Qt::WindowFullScreen;
        break;
      default:
        StoredState_ = Qt::WindowNoState;
        break;
    }
    // Applied now and kept in StoredState_, since showEvent needs it a second time.
    setWindowState(StoredState_);
  }
}

void TAForm_ClipEditor::showEvent(QShowEvent* e) {
  TSequencerMDIForm::showEvent(e);
  // The first placement moves the window; the stored state holds after it.
  if (StatePending_ && !e->spontaneous()) {
    // Cleared on the first show made by the program, so a later hide and show keeps whatever state
    // the user has chosen since. Spontaneous shows come from the window system and do not count.
    StatePending_ = false;
    if (StoredState_ != Qt::WindowNoState) setWindowState(StoredState_);
  }
}

int32_t TAForm_ClipEditor::GetClipNumber() const { return fEditor ? fEditor->GetClipNumber() : -1; }

TTrackClip* TAForm_ClipEditor::Clip() const {
  TClipViewLink link;
  link.Sequencer = Sequencer();
  link.ClipNumber = GetClipNumber();
  return link.GetCurrentClip();
}

void TAForm_ClipEditor::ScrollToNote(int32_t key, int32_t tick, bool force) {
  if (fEditor) fEditor->ScrollToNote(key, tick, force);
}

void TAForm_ClipEditor::ScrollToTick(int32_t tick, bool force) {
  if (fEditor) fEditor->ScrollToTick(tick, force);
}

// Handles the delete message alone, and only if the notation view holds a TNotationWindow; false
// tells the caller that nothing was done here. With no notes selected the answer is still true, so
// the message counts as handled.
bool TAForm_ClipEditor::handleEditCommand(int32_t message) {
  constexpr int32_t kDeleteMessage = 0x61B;
  auto* notes = fEditor ? dynamic_cast<TNotationWindow*>(fEditor->NotationView()->Window()) : nullptr;
  if (message != kDeleteMessage || !notes) return false;
  notes->DeleteSelectedNotes();
  return true;
}

void TAForm_ClipEditor::closeEvent(QCloseEvent* e) {
  // Any running gesture ends first, so no edit bracket stays open.
  if (fEditor) fEditor->CancelGestures();
  if (!Closed_) {
    // Set before the callback, so neither a second close nor the destructor reports again.
    Closed_ = true;
    if (OnClosed) OnClosed(this);
  }
  TSequencerMDIForm::closeEvent(e);
}
