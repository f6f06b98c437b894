/*
 * Gives song windows their attachment to a sequencer, their message dispatch and their placement
 * on screen. A message arrives in SequencerMessage and becomes one virtual call; the message that
 * the sequencer is gone is instead passed down to the child controls, view ports and grids. The
 * child window class adds a one-time placement on first show and offers key presses to the owner's
 * menu bar, and the dock form centres itself once on its screen.
 */
#include "views/gui/SequencerForm.h"

#include "sequencer/SequencerGone.h"
#include "views/gui/SequencerControl.h"
#include "views/gui/SequencerGrid.h"
#include "views/gui/SequencerViewPort.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>

// A widget with a parent would be embedded in it unless Qt::Window is given; one without a parent
// is a top-level window anyway.
TSequencerForm::TSequencerForm(QWidget* owner) : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()) {}

TSequencerForm::~TSequencerForm() { DetachFromSequencer(); }

// Can be called more than once: a descendant's destructor may run it and the base destructor
// repeats it, finding a null pointer the second time.
void TSequencerForm::DetachFromSequencer() {
  Destroying_ = true;
  if (Sequencer_) Sequencer_->DetachView(this);
  Sequencer_ = nullptr;
  Synth_ = nullptr;
  SamplerEngine_ = nullptr;
}

// Null is ignored and the form keeps its song; the pointer is cleared only by DetachFromSequencer
// or WM_SEQ_GONE. The two engine links are copies taken from the sequencer, so they must change
// together with it.
void TSequencerForm::SetSequencer(TSequencer* s) {
  if (s == Sequencer_ || !s) return;
  // Moving to another song: the old list must not deliver here any more.
  if (Sequencer_) Sequencer_->DetachView(this);
  Sequencer_ = s;
  Synth_ = s->Synth;
  SamplerEngine_ = s->SamplerEngine;
  s->AttachView(this);
}

void TSequencerForm::SettingsChanged() { update(); }

void TSequencerForm::InitWindow() { SettingsChanged(); }

// Paints at once instead of pumping the message loop, so no song message can
// arrive (and free what the caller holds) inside the call.
void TSequencerForm::Refresh() {
  update();
  if (isVisible()) repaint();
}

// Calls must pair with BeginUpdate. With two nested pairs the count goes 1, 2, 1, 0 and only the
// last step repaints.
void TSequencerForm::EndUpdate() {
  if (--UpdateCounter_ == 0) Refresh();
}

void TSequencerForm::SongCleared() { close(); }

void TSequencerForm::SequencerMessage(int32_t message, int32_t lParam) {
  (void)lParam;
  if (message == WM_SEQ_GONE) {
    Sequencer_ = nullptr;
    Synth_ = nullptr;
    SamplerEngine_ = nullptr;
    // Controls that do not listen to the song hold it too: they forget it with the window.
    for (TSequencerControl* c : findChildren<TSequencerControl*>()) c->SequencerMessage(WM_SEQ_GONE, 0);
    for (TSequencerViewPort* v : findChildren<TSequencerViewPort*>()) v->SequencerMessage(WM_SEQ_GONE, 0);
    for (TSequencerGrid* g : findChildren<TSequencerGrid*>()) g->SequencerMessage(WM_SEQ_GONE, 0);
    return;
  }
  if (Destroying_) return;
  switch (message) {
    case WM_SEQ_SETTINGS: SettingsChanged(); break;
    case WM_SEQ_LOOP: LoopChanged(); break;
    case WM_SEQ_DATA: DataChanged(); break;
    case WM_SEQ_CLEARED: SongCleared(); break;
    case WM_SEQ_POSITION: PositionChanged(); break;
    case WM_SEQ_TRACKS: TracksChanged(); break;
    case WM_SEQ_LOADED: SongLoaded(); break;
    case WM_SEQ_TRANSPORT: TransportChanged(); break;
    default: break;
  }
}

// ---- child windows -------------------------------------------------------------------------

TSequencerMDIForm::TSequencerMDIForm(QWidget* owner) : TSequencerForm(owner) { setWindowFlag(Qt::Window, true); }

void TSequencerMDIForm::showEvent(QShowEvent* e) {
  TSequencerForm::showEvent(e);
  // A spontaneous show comes from the window system, such as restoring a minimised window, and
  // must not move it.
  if (Position == poDesigned || e->spontaneous()) return;
  QRect area;
  QWidget* ownerWindow = parentWidget() ? parentWidget()->window() : nullptr;
  if (Position == poOwnerFormCenter && ownerWindow) {
    area = ownerWindow->frameGeometry();
  } else if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    area = Position == poDesktopCenter ? screen->availableVirtualGeometry() : screen->geometry();
  }
  // Later shows now stop at the first test, which leaves the window where the user put it.
  Position = poDesigned;
  if (area.isValid()) {
    // Both frameGeometry() and move() count the title bar and borders, so the whole frame is
    // centred. On an area of 1920 by 1080 at the origin, a 400 by 300 frame lands at (760, 390).
    QRect r = frameGeometry();
    r.moveCenter(area.center());
    move(r.topLeft());
  }
}

namespace {
// Searches depth first in menu order and returns the first exact match. An action that opens a
// submenu is not compared itself, and a shortcut of several strokes does not match a single key
// press.
QAction* FindShortcut(const QList<QAction*>& actions, const QKeySequence& key) {
  for (QAction* a : actions) {
    if (!a) continue;
    if (QMenu* m = a->menu()) {
      if (QAction* found = FindShortcut(m->actions(), key)) return found;
      continue;
    }
    for (const QKeySequence& k : a->shortcuts())
      if (!k.isEmpty() && k.matches(key) == QKeySequence::ExactMatch) return a;
  }
  return nullptr;
}
}  // namespace

bool OfferShortcutToOwner(QWidget* owner, const QKeySequence& key) {
  if (!owner || key.isEmpty()) return false;
  QWidget* w = owner->window();
  QMenuBar* bar = w->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
  if (!bar) bar = w->findChild<QMenuBar*>();
  if (!bar) return false;
  QAction* a = FindShortcut(bar->actions(), key);
  // Only the first match counts: if it is disabled, the key is reported as not taken, even if a
  // later action has the same shortcut.
  if (!a || !a->isEnabled()) return false;
  a->trigger();
  return true;
}

bool TSequencerMDIForm::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* ke = static_cast<QKeyEvent*>(e);
    int key = ke->key();
    bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                        key == Qt::Key_Meta || key == Qt::Key_unknown;
    // The owner's menu is asked before this window's own key handling. A focused child has had its
    // chance by then, since the press reaches the window only when the child ignored it.
    if (!modifierOnly && OfferShortcutToOwner(parentWidget(), QKeySequence(ke->keyCombination()))) {
      e->accept();
      return true;
    }
  }
  return TSequencerForm::event(e);
}

// ---- dock form -----------------------------------------------------------------------------

TSequencerDockForm::TSequencerDockForm(QWidget* owner) : QWidget(owner, Qt::Window | Qt::WindowStaysOnTopHint) {
  setAttribute(Qt::WA_DeleteOnClose);
}

void TSequencerDockForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (Placed_) return;
  Placed_ = true;
  if (QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen()) {
    QRect r = frameGeometry();
    r.moveCenter(screen->geometry().center());
    move(r.topLeft());
  }
}
