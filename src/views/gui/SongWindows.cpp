/*
 * Keeps track of the open song windows, making a sequencer window or clip editor on demand and
 * bringing it to the front. The lists hold guarded pointers, which turn null when a window is
 * deleted elsewhere, so they are purged or tested before use. An event filter on each window made
 * here remembers the one last activated, which lets edit messages find their target while another
 * window is active. When a song goes, SequencerGoing deletes its windows first.
 */
#include "views/gui/SongWindows.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>

#include <algorithm>

#include "arrangement/TrackMaster.h"
#include "song/TrackClip.h"
#include "views/ClipViewLink.h"
#include "views/gui/SequencerWindows.h"

TSongWindows::TSongWindows(QWidget* owner) : QObject(owner), Owner_(owner) {}

TSongWindows::~TSongWindows() {
  // Editors that outlive the list (children of the same owner) must not report to it.
  for (const auto& e : ClipEditors_)
    if (e) e->OnClosed = nullptr;
  // Cleared only if this object is still the installed link, so one installed since then stays in
  // place.
  if (SongWindowLink() == this) SetSongWindowLink(nullptr);
}

void TSongWindows::Watch(TSequencerForm* form) { form->installEventFilter(this); }

// Only notes the activation; the event itself still goes on to the window.
bool TSongWindows::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::WindowActivate)
    if (auto* form = qobject_cast<TSequencerForm*>(watched)) LastActive_ = form;
  return QObject::eventFilter(watched, event);
}

TAForm_Sequencer* TSongWindows::SequencerWindow(TSequencer& seq) {
  // Purging first lets the loop below use each pointer without a null test.
  SequencerWindows_.erase(std::remove(SequencerWindows_.begin(), SequencerWindows_.end(), nullptr),
                          SequencerWindows_.end());
  for (const auto& w : SequencerWindows_)
    if (w->Sequencer() == &seq) return w;
  auto* w = new TAForm_Sequencer(Owner_);
  w->SetSequencer(&seq);
  w->InitWindow();
  Watch(w);
  SequencerWindows_.emplace_back(w);
  return w;
}

void TSongWindows::ShowSequencerWindow(TSequencer& seq) {
  TAForm_Sequencer* w = SequencerWindow(seq);
  w->show();
  w->raise();
  w->activateWindow();
}

// An editor matches only if both its song and its clip number agree.
TAForm_ClipEditor* TSongWindows::FindClipEditor(TSequencer& seq, int32_t clipId) const {
  for (const auto& e : ClipEditors_)
    if (e && e->Sequencer() == &seq && e->GetClipNumber() == clipId) return e;
  return nullptr;
}

// The clip is looked up first, so an id that no longer exists opens nothing and returns false. The
// clip becomes the sole selection even when its editor is already open.
bool TSongWindows::OpenClipEditor(TSequencer& seq, int32_t clipId) {
  TClipViewLink link;
  link.Sequencer = &seq;
  link.ClipNumber = clipId;
  TTrackClip* clip = link.GetCurrentClip();
  if (!clip) return false;
  clip->SelectOnly();
  TAForm_ClipEditor* editor = FindClipEditor(seq, clipId);
  if (!editor) {
    // Built with the audio lock free: the window is the GUI thread's alone
    // (the song reaches its views through the GUI hand-off), and it reads the
    // song as its paints do. Under the lock, a clip's notes laid out held the
    // song's sound up for milliseconds: silent slices while it played.
    editor = new TAForm_ClipEditor(Owner_);
    editor->SetSequencer(&seq);
    // Has to be set before InitWindow, which hands the number to the track editor.
    editor->ClipNumber = clipId;
    editor->InitWindow();
    // This may be called from the editor's destructor. The guarded pointers are not cleared until
    // the QObject part is destroyed, so the comparison with e still finds the entry.
    editor->OnClosed = [this](TAForm_ClipEditor* e) {
      ClipEditors_.erase(std::remove(ClipEditors_.begin(), ClipEditors_.end(), e), ClipEditors_.end());
    };
    Watch(editor);
    ClipEditors_.emplace_back(editor);
  }
  editor->show();
  editor->raise();
  editor->activateWindow();
  return true;
}

// The active window may be the main window or a dialog; then the last activated song window
// answers, provided it is still visible.
TSequencerForm* TSongWindows::FrontSongWindow() const {
  if (auto* active = qobject_cast<TSequencerForm*>(QApplication::activeWindow())) return active;
  if (LastActive_ && LastActive_->isVisible()) return LastActive_;
  return nullptr;
}

TTrackClip* TSongWindows::FrontClipEditorClip() {
  auto* editor = qobject_cast<TAForm_ClipEditor*>(FrontSongWindow());
  return editor ? editor->Clip() : nullptr;
}

int TSongWindows::FrontEditMessage(int32_t message) {
  TSequencerForm* front = FrontSongWindow();
  return front && front->handleEditCommand(message) ? 1 : 0;
}

void TSongWindows::SequencerGoing(TSequencer& seq) {
  // Windows of a song never outlive it.
  for (const auto& e : std::vector<QPointer<TAForm_ClipEditor>>(ClipEditors_))
    if (e && e->Sequencer() == &seq) {
      // Without this the destructor would call back and erase from ClipEditors_. The loop walks a
      // copy, so the list can change without upsetting it.
      e->OnClosed = nullptr;
      delete e.data();
    }
  ClipEditors_.erase(std::remove(ClipEditors_.begin(), ClipEditors_.end(), nullptr), ClipEditors_.end());
  // No copy is needed here: a sequencer window's destructor does not touch this list, and the
  // deleted entries just turn null until the purge below.
  for (auto& w : SequencerWindows_)
    if (w && w->Sequencer() == &seq) delete w.data();
  SequencerWindows_.erase(std::remove(SequencerWindows_.begin(), SequencerWindows_.end(), nullptr),
                          SequencerWindows_.end());
}

QMenu* TSongWindows::BuildClipEditorsMenu(TSequencer* seq, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setObjectName("ClipEditorsMenu");
  for (const auto& e : ClipEditors_) {
    if (!e || e->Sequencer() != seq) continue;
    QString caption = e->windowTitle().trimmed();
    QAction* a = menu->addAction(caption.isEmpty() ? QString("Untitled") : caption);
    a->setData(e->GetClipNumber());
    // The menu can outlive an editor; the guarded pointer is then null and a click does nothing.
    QPointer<TAForm_ClipEditor> target = e;
    connect(a, &QAction::triggered, this, [this, target] {
      // Goes through OpenClipEditor, so a click also selects the clip and does nothing if that
      // clip is gone.
      if (target && target->Sequencer()) OpenClipEditor(*target->Sequencer(), target->GetClipNumber());
    });
  }
  if (menu->actions().isEmpty()) menu->addAction("No Clip Editors - Right Click Sequencer And Clips For Commands")->setEnabled(false);
  return menu;
}
