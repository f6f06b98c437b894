/*
 * Hosts one song's tempo view in a floating window and finds that window again by song.
 * ShowTempoTrackEditor looks through the list of open editors and builds a window only when none
 * holds the song, attaching the song before InitWindow. The constructor enters the window in the
 * list and the destructor takes it out. Closing deletes the window, whether the user or the song's
 * WM_SEQ_GONE message closes it.
 */
#include "views/gui/TempoTrackEditor.h"

#include <QAction>
#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/SequencerGone.h"
#include "views/gui/SequencerViewPort.h"

namespace {

constexpr int kTempoEditorHelp = 1012;

std::vector<TAForm_TempoTrackEditor*>& OpenEditors() {
  static std::vector<TAForm_TempoTrackEditor*> editors;
  return editors;
}

}  // namespace

TAForm_TempoTrackEditor::TAForm_TempoTrackEditor(QWidget* owner) : TSequencerMDIForm(owner) {
  setObjectName("AForm_TempoTrackEditor");
  setWindowTitle("Tempo Track Editor");
  setAttribute(Qt::WA_DeleteOnClose);
  // A window of its own over the main window, not a child of its work area.
  setWindowFlags(Qt::Window);
  resize(720, 320);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  TempoView1 = new TTempoView(this);
  TempoView1->setObjectName("TempoView1");
  layout->addWidget(TempoView1);
  // The window holds its view: dragging the view's frame does not float it out.
  TempoView1->installEventFilter(this);
  auto* help = new QAction(this);
  help->setShortcut(Qt::Key_F1);
  help->setShortcutContext(Qt::WindowShortcut);
  connect(help, &QAction::triggered, this, [] { ShowSequencerDialogHelp(kTempoEditorHelp); });
  addAction(help);
  OpenEditors().push_back(this);
}

// Leaves the list before detaching, so that a lookup made during the detach cannot return a
// half-destroyed window.
TAForm_TempoTrackEditor::~TAForm_TempoTrackEditor() {
  auto& v = OpenEditors();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  DetachFromSequencer();
}

void TAForm_TempoTrackEditor::SetSequencer(TSequencer* s) {
  TSequencerMDIForm::SetSequencer(s);
  if (!s) return;
  TempoView1->SetSequencer(s);
  TempoView1->LoadZoom();
}

// WA_DeleteOnClose makes close() delete the window later, through the event loop, so this object
// is still valid when the handler returns.
void TAForm_TempoTrackEditor::SequencerMessage(int32_t message, int32_t lParam) {
  TSequencerMDIForm::SequencerMessage(message, lParam);
  // The song is gone: so is its tempo window.
  if (message == WM_SEQ_GONE) close();
}

// Swallows presses that reach the view itself, including those its child widgets ignore and Qt
// passes up.
bool TAForm_TempoTrackEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TempoView1 && event->type() == QEvent::MouseButtonPress) return true;
  return TSequencerMDIForm::eventFilter(watched, event);
}

TAForm_TempoTrackEditor* FindTempoTrackEditor(const TSequencer& seq) {
  for (TAForm_TempoTrackEditor* e : OpenEditors())
    if (e->Sequencer() == &seq) return e;
  return nullptr;
}

TAForm_TempoTrackEditor* ShowTempoTrackEditor(TSequencer& seq, QWidget* owner) {
  TAForm_TempoTrackEditor* e = FindTempoTrackEditor(seq);
  if (!e) {
    e = new TAForm_TempoTrackEditor(owner);
    e->SetSequencer(&seq);
    e->InitWindow();
  }
  e->show();
  e->raise();
  e->activateWindow();
  return e;
}
