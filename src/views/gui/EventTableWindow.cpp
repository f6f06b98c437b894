/*
 * Lists the events of a clip in a grid window and hands its pop-up menu commands to that grid.
 * Windows enter a shared list when constructed and leave it when destroyed, and the free functions
 * at the end search that list by sequencer and clip id to reuse, raise or close a window. A new
 * window must get its clip id, then its sequencer, then InitWindow, which passes the id on to the
 * grid.
 */
#include "views/gui/EventTableWindow.h"

#include <QCloseEvent>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "dialogs/gui/DialogConventions.h"
#include "song/Pattern.h"
#include "song/TrackClip.h"
#include "views/ClipViewLink.h"
#include "views/gui/SequencerGrid.h"

namespace {

// The window has no help page of its own yet: its Help item stays disabled.
constexpr int kEventTableHelp = 0;

// The list holds plain pointers and owns nothing. Being a static inside the function, it is built
// on the first call.
std::vector<TAForm_EventTable*>& OpenTables() {
  static std::vector<TAForm_EventTable*> tables;
  return tables;
}

}  // namespace

TAForm_EventTable::TAForm_EventTable(QWidget* owner) : TSequencerMDIForm(owner) {
  setObjectName("AForm_EventTable");
  setWindowTitle("Events");
  // An accepted close also deletes the window, so a pointer kept by a caller must not be used
  // after that.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(640, 400);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  SG_Events = new TSeqEventGrid(this);
  SG_Events->setToolTip("Left click for menu , double click to edit events.");
  layout->addWidget(SG_Events);

  pmEventTable = new QMenu(this);
  pmEventTable->setObjectName("pmEventTable");
  InsertNewEvent1 = pmEventTable->addAction("Insert New Event", this, [this] { SG_Events->InsertEventAt(); });
  InsertProgramChange1 =
      pmEventTable->addAction("Insert Program Change", this, [this] { SG_Events->InsertProgramChangeAt(); });
  miInsertSysXEvent1 = pmEventTable->addAction("Insert SysX Event", this, [this] { SG_Events->InsertSysExAt(); });
  pmEventTable->addSeparator();
  EditEvent1 = pmEventTable->addAction("Edit Event", this, [this] { SG_Events->EditSelectedEvent(); });
  miDeleteEvent1 = pmEventTable->addAction("Delete Event", this, [this] { SG_Events->DeleteSelectedEvent(); });
  pmEventTable->addSeparator();
  Help1 = pmEventTable->addAction("Help", this, [] { ShowSequencerDialogHelp(kEventTableHelp); });
  // Item states are worked out afresh just before the menu appears, so they follow the row
  // selected at that moment.
  connect(pmEventTable, &QMenu::aboutToShow, this, &TAForm_EventTable::UpdateMenu);

  SG_Events->setContextMenuPolicy(Qt::CustomContextMenu);
  // Scroll areas report the menu position in viewport coordinates, hence the mapping through
  // viewport() and not through the grid itself.
  connect(SG_Events, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmEventTable->popup(SG_Events->viewport()->mapToGlobal(pos)); });
  connect(SG_Events, &QAbstractItemView::doubleClicked, this, [this] { SG_Events->EditSelectedEvent(); });
  OpenTables().push_back(this);
}

// Leaves the list first, so no lookup can return a window that is being torn down.
TAForm_EventTable::~TAForm_EventTable() {
  auto& v = OpenTables();
  v.erase(std::remove(v.begin(), v.end(), this), v.end());
  DetachFromSequencer();
}

// A null sequencer goes to the base form only; the grid is not called for it.
void TAForm_EventTable::SetSequencer(TSequencer* s) {
  TSequencerMDIForm::SetSequencer(s);
  if (s) SG_Events->SetSequencer(s);
}

void TAForm_EventTable::SettingsChanged() { TSequencerMDIForm::SettingsChanged(); }

void TAForm_EventTable::InitWindow() {
  TSequencerMDIForm::InitWindow();
  // The grid needs the clip id before ClipAssigned is called.
  SG_Events->SetClipNumber(ClipNumber_);
  SG_Events->ClipAssigned();
}

void TAForm_EventTable::UpdateMenu() {
  // Commands whose dialogs are not installed stay disabled.
  const bool commands = SG_Events->HasEditCommands();
  const bool current = SG_Events->GetSelectedEvent() != nullptr;
  InsertNewEvent1->setEnabled(commands);
  InsertProgramChange1->setEnabled(commands && EventGridProgramChangeAvailable());
  // SysEx insertion needs both the installed commands and a current event, while deletion needs
  // just the event.
  miInsertSysXEvent1->setEnabled(commands && current);
  EditEvent1->setEnabled(commands);
  miDeleteEvent1->setEnabled(current);
  Help1->setEnabled(kEventTableHelp > 0);
}

void TAForm_EventTable::closeEvent(QCloseEvent* e) {
  if (Sequencer()) {
    // The clip is looked up by its id at closing time, so a clip that can no longer be found is
    // skipped.
    TClipViewLink link;
    link.Sequencer = Sequencer();
    link.ClipNumber = ClipNumber_;
    if (TTrackClip* clip = link.GetCurrentClip()) clip->ForgetEventTable();
  }
  TSequencerMDIForm::closeEvent(e);
}

TAForm_EventTable* FindClipEventTable(TSequencer& seq, int32_t clipId) {
  // Both sequencer and id must match, because an id alone does not say which sequencer the clip
  // belongs to.
  for (TAForm_EventTable* t : OpenTables())
    if (t->Sequencer() == &seq && t->ClipNumber() == clipId) return t;
  return nullptr;
}

TAForm_EventTable* ShowClipEventTable(TSequencer& seq, TTrackClip& clip, QWidget* owner) {
  TAForm_EventTable* t = FindClipEventTable(seq, clip.ClipId);
  if (!t) {
    // The empty check applies to new windows only: a window already open is raised even if its
    // clip has lost its events.
    if (!clip.Pattern || clip.Pattern->Count() == 0) return nullptr;
    t = new TAForm_EventTable(owner);
    t->SetClipNumber(clip.ClipId);
    t->SetSequencer(&seq);
    t->InitWindow();
  }
  t->show();
  t->raise();
  t->activateWindow();
  return t;
}

void CloseClipEventTable(TSequencer& seq, int32_t clipId) {
  if (TAForm_EventTable* t = FindClipEventTable(seq, clipId)) t->close();
}
