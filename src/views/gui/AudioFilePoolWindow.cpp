/*
 * Shows a song's audio pool as a numbered file list with the selected file's details, and hands
 * the button commands to the pool. Changes come back through the pool's OnListChanged callback,
 * which runs Refresh, so the click handlers do not update the display themselves. Grid row 0 is a
 * heading, so pool entry i sits in row i + 1 throughout. Show keeps to one open window per pool. A
 * window gives up its pool callbacks when it closes, before it is deleted.
 */
#include "views/gui/AudioFilePoolWindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "audio/WaveFile.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "song/SongAudioPool.h"
#include "ui/gui/HelpContextProperty.h"

namespace {

constexpr int kAudioFilePoolHelpContext = 1282;  // "AudioRepository"

// The parent owns the button. The object name allows it to be found from outside by name.
QPushButton* Button(QWidget* parent, const char* name, const char* caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

QLabel* Text(QWidget* parent, const char* text) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  return l;
}

// The file's own format; the work copy's when the file's is not known.
const TWaveFormatEx& FileFormat(const TWaveFileObject& w) {
  // A channel count of 0 marks the native format as not known.
  return w.Info.NativeFormat.Channels != 0 ? w.Info.NativeFormat : w.Info.Format;
}

}  // namespace

// The Qt::Window flag makes this a window of its own even with an owner. Of relies on that, since
// it searches the top-level widgets.
TAForm_AudioFilePool::TAForm_AudioFilePool(QWidget* owner, TSongAudioPool& pool)
    : QWidget(owner, Qt::Window), Pool_(pool) {
  setObjectName("AForm_AudioFilePool");
  setWindowTitle(QString::fromStdString(DialogCaption("089", "Audio File Pool")));
  SetHelpContext(this, kAudioFilePoolHelpContext);
  resize(520, 360);
  auto* v = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  ButtonImportFile = Button(this, "ButtonImportFile", "Import");
  ButtonNew = Button(this, "ButtonNew", "New");
  ButtonClearUnused = Button(this, "ButtonClearUnused", "Clear Unused");
  ButtonClearAll = Button(this, "ButtonClearAll", "Clear All");
  ButtonSaveAll = Button(this, "ButtonSaveAll", "Save All");
  ButtonRemoveGarbage = Button(this, "ButtonRemoveGarbage", "Remove Garbage");
  ButtonHelp = Button(this, "ButtonHelp", "&Help");
  for (QPushButton* b : {ButtonImportFile, ButtonNew, ButtonClearUnused, ButtonClearAll, ButtonSaveAll,
                         ButtonRemoveGarbage, ButtonHelp})
    bar->addWidget(b);
  bar->addStretch();
  v->addLayout(bar);

  // This panel and pnlFiles share the space below the toolbar. Refresh shows exactly one of them,
  // depending on whether the pool is empty.
  pnlNoFiles = new QWidget(this);
  pnlNoFiles->setObjectName("pnlNoFiles");
  auto* nv = new QVBoxLayout(pnlNoFiles);
  nv->addWidget(Text(pnlNoFiles, "No audio files are loaded in the current project."));
  nv->addWidget(Text(pnlNoFiles, "Import some audio files or record new files and use the audio as clips in the song."));
  // The buttons by the captions they carry.
  nv->addWidget(Text(pnlNoFiles, "To record a new file, click \"New\" on the toolbar above."));
  nv->addWidget(
      Text(pnlNoFiles, "To open files, click \"Import\" on the toolbar above. You can import multiple files in one go."));
  nv->addStretch();
  v->addWidget(pnlNoFiles);

  pnlFiles = new QWidget(this);
  pnlFiles->setObjectName("pnlFiles");
  auto* fv = new QVBoxLayout(pnlFiles);
  fv->setContentsMargins(0, 0, 0, 0);
  dgFiles = new QTableWidget(pnlFiles);
  dgFiles->setObjectName("dgFiles");
  dgFiles->setColumnCount(2);
  // Qt's own headers are hidden because FillGrid draws row 0 and column 0 as headings.
  dgFiles->horizontalHeader()->hide();
  dgFiles->verticalHeader()->hide();
  dgFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  dgFiles->setSelectionMode(QAbstractItemView::SingleSelection);
  dgFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dgFiles->setColumnWidth(0, 40);
  dgFiles->horizontalHeader()->setStretchLastSection(true);  // the names take the rest of the width
  dgFiles->setStyleSheet("QTableWidget::item:selected { background: rgb(0, 68, 204); color: white; }");
  fv->addWidget(dgFiles, 1);

  pnlFileDetails = new QWidget(pnlFiles);
  pnlFileDetails->setObjectName("pnlFileDetails");
  auto* dv = new QVBoxLayout(pnlFileDetails);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(new QLabel("Filename", pnlFileDetails));
  edtFilename = new QLineEdit(pnlFileDetails);
  edtFilename->setObjectName("edtFilename");
  edtFilename->setReadOnly(true);
  nameRow->addWidget(edtFilename, 1);
  dv->addLayout(nameRow);
  auto* formatRow = new QHBoxLayout;
  // Adds a caption and an empty label to the row and returns the label, which Refresh fills for
  // the selected file.
  auto value = [&](const char* caption, const char* name) {
    formatRow->addWidget(new QLabel(caption, pnlFileDetails));
    auto* l = new QLabel(pnlFileDetails);
    l->setObjectName(name);
    formatRow->addWidget(l);
    return l;
  };
  lblSRvalue = value("Samplerate:", "lblSRvalue");
  lblCvalue = value("Channels:", "lblCvalue");
  lblBvalue = value("Bits:", "lblBvalue");
  formatRow->addStretch();
  dv->addLayout(formatRow);
  auto* buttons = new QHBoxLayout;
  ButtonEdit = Button(pnlFileDetails, "ButtonEdit", "Edit");
  ButtonRemove = Button(pnlFileDetails, "ButtonRemove", "Remove");
  ButtonExport = Button(pnlFileDetails, "ButtonExport", "Export");
  ButtonClose = Button(pnlFileDetails, "ButtonClose", "Close");
  for (QPushButton* b : {ButtonEdit, ButtonRemove, ButtonExport, ButtonClose}) buttons->addWidget(b);
  buttons->addStretch();
  dv->addLayout(buttons);
  fv->addWidget(pnlFileDetails);
  v->addWidget(pnlFiles, 1);

  connect(ButtonImportFile, &QPushButton::clicked, this, [this] { ImportClick(); });
  connect(ButtonNew, &QPushButton::clicked, this, [this] { NewClick(); });
  connect(ButtonEdit, &QPushButton::clicked, this, [this] { EditClick(); });
  connect(ButtonExport, &QPushButton::clicked, this, [this] { ExportClick(); });
  connect(ButtonRemove, &QPushButton::clicked, this, [this] { RemoveClick(); });
  connect(ButtonClearUnused, &QPushButton::clicked, this, [this] { ClearUnusedClick(); });
  connect(ButtonClearAll, &QPushButton::clicked, this, [this] { ClearAllClick(); });
  connect(ButtonSaveAll, &QPushButton::clicked, this, [this] { SaveAllClick(); });
  connect(ButtonRemoveGarbage, &QPushButton::clicked, this, [this] { RemoveGarbageClick(); });
  // Goes through closeEvent, so the button and the window frame's close take the same path.
  connect(ButtonClose, &QPushButton::clicked, this, [this] { close(); });
  connect(ButtonHelp, &QPushButton::clicked, this, [] { ShowSequencerDialogHelp(kAudioFilePoolHelpContext); });
  // Filling the grid moves the current cell as well. Without the Filling_ test that would call
  // Refresh again in the middle of FillGrid.
  connect(dgFiles, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) {
    if (!Filling_) Refresh();
  });

  // Both callbacks hold a bare pointer to this window, so they have to be cleared before it goes.
  // The pool has room for one listener, which is why there is one window per pool.
  Pool_.OnListChanged = [this] { Refresh(); };
  Pool_.OnDestroy = [this] { delete this; };
  Refresh();
}

TAForm_AudioFilePool::~TAForm_AudioFilePool() {
  // A closed window has already given up its callbacks. By now they may belong to a newer window
  // for the same pool, and clearing them here would cut that one off.
  if (Closing_) return;
  Pool_.OnListChanged = nullptr;
  Pool_.OnDestroy = nullptr;
}

void TAForm_AudioFilePool::closeEvent(QCloseEvent* e) {
  QWidget::closeEvent(e);
  if (Closing_) return;
  // From here on Of skips this window, so a Show before the actual deletion creates a new one.
  Closing_ = true;
  Pool_.OnListChanged = nullptr;
  Pool_.OnDestroy = nullptr;
  // Deletion waits for the event loop because Qt is still working with the widget during its close
  // event.
  deleteLater();
}

TAForm_AudioFilePool* TAForm_AudioFilePool::Of(const TSongAudioPool& pool) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TAForm_AudioFilePool*>(w); f && !f->Closing_ && &f->Pool() == &pool) return f;
  return nullptr;
}

// Brings an existing window to the front or creates one. The owner counts only when a new window
// is made.
TAForm_AudioFilePool* TAForm_AudioFilePool::Show(TSongAudioPool& pool, QWidget* owner) {
  TAForm_AudioFilePool* f = Of(pool);
  if (!f) f = new TAForm_AudioFilePool(owner, pool);
  f->show();
  f->raise();
  return f;
}

void TAForm_AudioFilePool::FillGrid() {
  Filling_ = true;
  // Read before the row count changes, which can move the current row. With no current row it is
  // -1, and the first file is taken.
  const int keep = std::max(dgFiles->currentRow(), 1);
  dgFiles->clearContents();
  dgFiles->setRowCount(Pool_.Count() + 1);
  const QColor grey(204, 204, 204);
  auto cell = [&](int row, int col, const QString& text, bool heading) {
    auto* item = new QTableWidgetItem(text);
    if (heading) {
      item->setBackground(grey);
      item->setForeground(Qt::black);
      // Enabled but not selectable, so headings do not take the blue selection.
      item->setFlags(Qt::ItemIsEnabled);
    }
    // The table takes ownership of the item.
    dgFiles->setItem(row, col, item);
  };
  cell(0, 0, "", true);
  cell(0, 1, "Filename", true);
  for (int i = 0; i < Pool_.Count(); ++i) {
    cell(i + 1, 0, QString::number(i + 1), true);
    cell(i + 1, 1, QString::fromStdString(Pool_.GetWave(i)->GetFileName()), false);
  }
  // Stays in the old place where possible: with row 5 current and only 4 files left, row 4 is
  // chosen.
  dgFiles->setCurrentCell(std::min(keep, Pool_.Count()), 1);
  Filling_ = false;
}

void TAForm_AudioFilePool::Refresh() {
  const bool empty = Pool_.Count() == 0;
  pnlNoFiles->setVisible(empty);
  pnlFiles->setVisible(!empty);
  // A different number of files rebuilds the grid. With the same number only the names are
  // rewritten, which leaves the selection alone.
  if (!empty && dgFiles->rowCount() != Pool_.Count() + 1) FillGrid();
  else if (!empty) {
    Filling_ = true;
    for (int i = 0; i < Pool_.Count(); ++i)
      if (QTableWidgetItem* item = dgFiles->item(i + 1, 1))
        item->setText(QString::fromStdString(Pool_.GetWave(i)->GetFileName()));
    Filling_ = false;
  }
  // Asked after the grid is up to date, since the answer depends on its current row.
  TSongAudioFile* e = SelectedWave();
  pnlFileDetails->setVisible(e != nullptr);
  if (e) {
    const TWaveFormatEx& f = FileFormat(*e->Wave);
    edtFilename->setText(QString::fromStdString(e->Wave->Filename));
    lblSRvalue->setText(QString::number(f.SamplesPerSec) + " Hz");
    lblCvalue->setText(QString::number(f.Channels));
    lblBvalue->setText(QString::number(f.BitsPerSample));
  }
  update();
}

TSongAudioFile* TAForm_AudioFilePool::SelectedWave() const {
  if (Pool_.Count() == 0) return nullptr;
  const int row = dgFiles->currentRow();
  // Row 1 is pool entry 0. No current row (-1) and the heading row both give null.
  return row >= 1 ? Pool_.GetWave(row - 1) : nullptr;
}

void TAForm_AudioFilePool::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // With a viewport of 500 and a number column of 40 the names get 460 pixels, and never less than
  // 40.
  dgFiles->setColumnWidth(1, std::max(40, dgFiles->viewport()->width() - dgFiles->columnWidth(0)));
}

bool TAForm_AudioFilePool::Guarded() const {
  // A host that has set no check allows everything.
  return !Pool_.Host.CheckNotSyncOrRecording || Pool_.Host.CheckNotSyncOrRecording();
}

// Offers to delete unused recordings before another command runs. True means the deletion was
// carried out, but the callers go on either way, so answering no does not cancel their command.
bool TAForm_AudioFilePool::OfferCleanup() {
  if (!Pool_.HasUnused(false, true)) return false;
  if (!ConfirmYesNo("There are unused recordings still on the disk. Remove and delete now ?")) return false;
  Pool_.DeleteUnusedFiles(false, false, true);
  return true;
}

void TAForm_AudioFilePool::ImportClick() { Pool_.ImportFilesDialog(); }

void TAForm_AudioFilePool::NewClick() {
  if (Guarded()) Pool_.EditSelected();
}

void TAForm_AudioFilePool::EditClick() {
  if (TSongAudioFile* e = SelectedWave()) Pool_.ShowInEditor(*e);
}

void TAForm_AudioFilePool::ExportClick() {
  if (!Guarded()) return;
  // Comes before the selection is read: the cleanup can remove entries and move the current row,
  // so a file looked up earlier might no longer be in the pool.
  OfferCleanup();
  if (TSongAudioFile* e = SelectedWave()) e->Wave->SaveInFormat(true);
}

void TAForm_AudioFilePool::RemoveClick() {
  // This first look at the selection only avoids offering a cleanup when there is nothing to
  // remove. The file itself is looked up again afterwards.
  if (!Guarded() || !SelectedWave()) return;
  OfferCleanup();
  if (TSongAudioFile* e = SelectedWave()) Pool_.RemoveWaveAsk(e, true);
}

void TAForm_AudioFilePool::ClearUnusedClick() {
  if (!Guarded()) return;
  OfferCleanup();
  Pool_.ClearUnused(true);
}

void TAForm_AudioFilePool::ClearAllClick() {
  // The guard comes first, so the question is not asked when the command could not run anyway.
  if (!Guarded() || !ConfirmYesNo("Clear all waves ?")) return;
  OfferCleanup();
  Pool_.ClearAll(true);
}

void TAForm_AudioFilePool::SaveAllClick() {
  if (Guarded()) Pool_.SaveModifiedWaves();
}

void TAForm_AudioFilePool::RemoveGarbageClick() {
  if (!Guarded()) return;
  // Tells the user when there is nothing to delete, where OfferCleanup would just return without a
  // word.
  if (!Pool_.HasUnused(false, true)) {
    ShowInfoMessage("No garbage unused files to remove.");
    return;
  }
  // Makes the same deletion call as OfferCleanup, but asks with a text that names the consequences
  // of this command.
  if (ConfirmYesNo(
          "This command will remove and delete all the unused new and unused newly recorded files. Continue?"))
    Pool_.DeleteUnusedFiles(false, false, true);
}

void InstallAudioFilePoolWindow() {
  // Lets the pool open its window through a callback. It has to be installed before the pool first
  // uses it.
  TSongAudioPool::PoolWindow = [](TSongAudioPool& pool) { TAForm_AudioFilePool::Show(pool); };
}
