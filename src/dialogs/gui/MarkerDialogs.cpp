/*
 * Holds three dialogs: one edits a single marker, one picks a template for a new project, and one
 * lists the song's markers and changes them. The list window opens the marker dialog for New and
 * Edit, passes the result to its Model_ and refills the table from there. Its changes go through
 * Model_ at once, so closing the window ends in either FinishOk or Cancel on that model. The
 * marker and template dialogs give their results to the caller only on OK.
 */
#include "dialogs/gui/MarkerDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerTimeLink.h"
#include "song/Markers.h"
#include "ui/gui/TimeEdit.h"

TAForm_Marker* AForm_Marker = nullptr;
TAForm_NewSong* AForm_NewSong = nullptr;
TModalForm_Markers* ModalForm_Markers = nullptr;

// ---- marker --------------------------------------------------------------------

TAForm_Marker::TAForm_Marker(TSequencer& sequencer)
    : TSeqDialog("061", "Set Marker Data", 1066), Link_(std::make_unique<TSequencerTimeLink>(sequencer)) {
  setObjectName("AForm_Marker");
  auto* v = new QVBoxLayout(this);
  auto* f = new QFormLayout();
  teTime = new TQuickTimeEdit(this);
  teTime->setObjectName("teTime");
  teTime->SetTimeEditType(tetNormal);
  teTime->setMinimumSize(180, 24);
  teTime->SetSequencer(Link_.get());
  f->addRow("Marker Time ...", teTime);
  edtDescription = new QLineEdit(this);
  edtDescription->setObjectName("edtDescription");
  edtDescription->setMinimumWidth(240);
  f->addRow("Marker Text...", edtDescription);
  v->addLayout(f);
  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
}

// Link_ is destroyed with this class's members, but teTime is a child widget that lives until the
// QWidget base deletes its children. Detaching it here keeps the edit from holding a pointer to a
// link that is gone.
TAForm_Marker::~TAForm_Marker() { teTime->SetSequencer(nullptr); }

// The time passes through HeldMarkerTime here and again in Ticks, so the shown and the returned
// position follow the same rule.
void TAForm_Marker::Load(int32_t ticks, const std::string& text) {
  TTimePosition rec;
  Link_->TicksToBarBeatTick(HeldMarkerTime(ticks), rec);
  teTime->SetPosition(rec);
  edtDescription->setText(QString::fromStdString(text));
}

// Call this after Load: it works on the description Load has put in the edit and would be
// overwritten by a later Load. The number is kept because Text needs it to form the final name.
void TAForm_Marker::SetMarkerNumber(int number) {
  Number_ = number;
  edtDescription->setText(QString::fromStdString(InitialMarkerText(edtDescription->text().toStdString(), number)));
}

int32_t TAForm_Marker::Ticks() const { return HeldMarkerTime(teTime->GetTicks()); }

std::string TAForm_Marker::Text() const { return MarkerName(edtDescription->text().toStdString(), Number_); }

// Puts the final name back into the edit, so the field shows what Text returned for it. The
// launcher calls Text once more when it fetches the result.
bool TAForm_Marker::AcceptOk() {
  edtDescription->setText(QString::fromStdString(Text()));
  return true;
}

bool ExecMarkerDlg(int32_t& ticks, std::string& text, TSequencer& sequencer) {
  const int number = NextMarkerNumber();
  return RunDialogLauncher(
      AForm_Marker, [&sequencer] { return new TAForm_Marker(sequencer); },
      [&](TAForm_Marker& d) {
        d.Load(ticks, text);
        d.SetMarkerNumber(number);
      },
      [&](TAForm_Marker& d) {
        ticks = d.Ticks();
        text = d.Text();
      });
}

// ---- new project ---------------------------------------------------------------

TAForm_NewSong::TAForm_NewSong(const std::string& folder) : TSeqDialog("071", "New Project", 1070), Folder_(folder) {
  setObjectName("AForm_NewSong");
  auto* v = new QVBoxLayout(this);
  lbSongs = new QListWidget(this);
  lbSongs->setObjectName("lbSongs");
  lbSongs->setMinimumSize(280, 200);
  lbSongs->setToolTip(
      "Select default to create a new blank song or one of the templates . To create a template , save a song in "
      "the templates directory .");
  v->addWidget(lbSongs);
  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
  connect(lbSongs, &QListWidget::itemDoubleClicked, this, [this] { SetModalResult(kModalOk); });
  FillTemplateList();
}

// Names_ and the list are filled together because AcceptOk finds the choice by row number in
// Names_. Sorting or filtering only the visible list would make a row pick the wrong template. The
// first row is selected in advance.
void TAForm_NewSong::FillTemplateList() {
  Names_ = SongTemplateNames(Folder_);
  lbSongs->clear();
  for (const std::string& e : SongTemplateEntries(Names_)) lbSongs->addItem(QString::fromStdString(e));
  lbSongs->setCurrentRow(0);
}

bool TAForm_NewSong::AcceptOk() {
  // An item can stay current after it has been deselected, so being current is not enough. Without
  // a selected item the row is -1, the choice stays empty, the message appears and false is
  // returned with Choice_ unchanged.
  const int row = lbSongs->currentItem() && lbSongs->currentItem()->isSelected() ? lbSongs->currentRow() : -1;
  const std::string choice = row >= 0 ? SongTemplateChoice(Names_, row) : "";
  if (choice.empty()) {
    Ui().ShowInfoMessage("Nothing selected!");
    return false;
  }
  Choice_ = choice;
  return true;
}

bool ExecNewSongDlg(const std::string& folder, std::string& name) {
  return RunDialogLauncher(
      AForm_NewSong, [&folder] { return new TAForm_NewSong(folder); }, [](TAForm_NewSong&) {},
      [&](TAForm_NewSong& d) { name = d.Choice(); });
}

// ---- markers window ------------------------------------------------------------

TModalForm_Markers::TModalForm_Markers(TSequencer& sequencer)
    : TSeqDialog("062", "Markers", 1067, Qt::Window), Seq_(sequencer), Model_(sequencer) {
  setObjectName("ModalForm_Markers");
  auto* v = new QVBoxLayout(this);
  SG_Markers = new QTableWidget(this);
  SG_Markers->setObjectName("SG_Markers");
  SG_Markers->setColumnCount(4);
  QStringList headings;
  for (const std::string& h : TMarkersEdit::Headings()) headings << QString::fromStdString(h);
  SG_Markers->setHorizontalHeaderLabels(headings);
  SG_Markers->verticalHeader()->setVisible(false);
  SG_Markers->setSelectionBehavior(QAbstractItemView::SelectRows);
  SG_Markers->setSelectionMode(QAbstractItemView::SingleSelection);
  SG_Markers->setEditTriggers(QAbstractItemView::NoEditTriggers);
  const int widths[] = {55, 97, 99, 202};
  for (int c = 0; c < 4; ++c) SG_Markers->setColumnWidth(c, widths[c]);
  SG_Markers->setMinimumSize(470, 220);
  v->addWidget(SG_Markers);
  auto* row = new QHBoxLayout();
  auto button = [this, row](const char* name, const char* text, void (TModalForm_Markers::*click)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so Enter would press New, Remove or Edit when
    // one of them has the focus.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    row->addWidget(b);
    return b;
  };
  ButtonNew = button("ButtonNew", "New", &TModalForm_Markers::NewClick);
  Button2 = button("Button2", "Remove", &TModalForm_Markers::RemoveClick);
  btnEdit = button("btnEdit", "Edit", &TModalForm_Markers::EditClick);
  row->addStretch(1);
  v->addLayout(row);
  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
  Seq_.RecalcTempoMap();
  AdjustRows();
}

// Rebuilds the whole table from the model after each change. Model rows count from 1 and table
// rows from 0, so marker 1 goes to table row 0. setItem takes ownership of the new item and
// deletes the one it replaces.
void TModalForm_Markers::AdjustRows() {
  const int count = Model_.Count();
  SG_Markers->setRowCount(count);
  for (int r = 1; r <= count; ++r)
    for (int c = 0; c < 4; ++c) {
      auto* item = new QTableWidgetItem(QString::fromStdString(Model_.CellText(r, c)));
      SG_Markers->setItem(r - 1, c, item);
    }
}

// Turns the table row into a model row, with 0 for no usable selection: table row 2 gives 3, while
// -1 or a row past the last marker gives 0.
int TModalForm_Markers::CurrentRow() const {
  const int r = SG_Markers->currentRow();
  return r >= 0 && r < Model_.Count() ? r + 1 : 0;
}

void TModalForm_Markers::NewClick() {
  // A new marker is offered at the song position. Both values are locals, so cancelling leaves the
  // model untouched.
  int32_t ticks = Seq_.SongPosition();
  std::string text;
  if (!ExecMarkerDlg(ticks, text, Seq_)) return;
  Model_.Add(ticks, text);
  AdjustRows();
}

void TModalForm_Markers::EditClick() {
  const int row = CurrentRow();
  const TMarkerRecord* m = Model_.MarkerAtRow(row);
  if (!m) return;
  // The dialog works on copies, so the marker changes only through Model_.Edit after OK. The row
  // number was taken before the dialog opened and names the same marker afterwards.
  int32_t ticks = m->Time;
  std::string text = m->Name;
  if (!ExecMarkerDlg(ticks, text, Seq_)) return;
  Model_.Edit(row, ticks, text);
  AdjustRows();
}

void TModalForm_Markers::RemoveClick() {
  // When the model removes nothing, for example because no row is selected, the table needs no
  // refill.
  if (!Model_.Remove(CurrentRow())) return;
  AdjustRows();
}

// When FinishOk returns false the result becomes Cancel, so ExecMarkersWindow then also calls
// Cancel on the model and returns false, just as if the user had pressed Cancel.
bool TModalForm_Markers::AcceptOk() {
  // Closing without a change records no undo step.
  if (!Model_.FinishOk()) {
    SetModalResult(kModalCancel);
    return false;
  }
  return true;
}

bool ExecMarkersWindow(TSequencer& sequencer, QWidget* owner) {
  // The unique_ptr owns the window even when it also gets a Qt parent; a widget destroyed first
  // removes itself from its parent, so it is not deleted twice.
  std::unique_ptr<TModalForm_Markers> window(new TModalForm_Markers(sequencer));
  // Its own task-bar entry, kept above the main window.
  if (owner) window->setParent(owner, Qt::Window);
  ModalForm_Markers = window.get();
  const bool ok = window->Exec() == kModalOk;
  if (!ok) window->Model().Cancel();
  // The global points to the window only while it is open and is cleared before the unique_ptr
  // destroys it on return.
  ModalForm_Markers = nullptr;
  return ok;
}
