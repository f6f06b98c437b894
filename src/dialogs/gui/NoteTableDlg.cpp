/*
 * Edits a note on/off table as a grid of check boxes and keeps named copies of it through a preset
 * bar. ExecNoteTableDialog fills the boxes from the caller's table, and its closing callback
 * copies back Result, which AcceptOk reads from the boxes. In between, a change of the preset
 * box's text loads the preset of that name into the boxes, and the buttons save, delete, check all
 * or clear all. Saved presets stay in memory until AcceptOk writes the folder.
 */
#include "dialogs/gui/NoteTableDlg.h"

#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "base/Streams.h"
#include "base/UiServices.h"
#include "dialogs/NoteTableGrid.h"
#include "dialogs/gui/DialogControls.h"
#include "dialogs/gui/PresetBar.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_NoteTable* AForm_NoteTable = nullptr;

namespace {
constexpr int kBoxHeight = 21;
}

TAForm_NoteTable::TAForm_NoteTable() : TSeqDialog("072", "Note Table", 1071) {
  setObjectName("AForm_NoteTable");
  auto* v = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  const TPresetRow presets = MakePresetRow(this, bar, "btnSaveNoteTable", "btnDeleteNoteTable");
  cmbxPresets = presets.Names;
  btnSaveNoteTable = presets.Save;
  btnSaveNoteTable->setText("+");
  btnDeleteNoteTable = presets.Delete;
  btnDeleteNoteTable->setText("-");
  v->addLayout(bar);

  // The boxes keep their places in the grid; the panel starts where the first row does.
  pnlNotes = new QWidget(this);
  pnlNotes->setObjectName("pnlNotes");
  const QFont font("Arial", 8);
  int right = 0, bottom = 0;
  for (const TNoteBox& b : NoteTableBoxes()) {
    auto* box = new TQuickCheckBox(pnlNotes);
    // The offset keeps the number in the name from going negative: note -24 becomes cbxNote0 and
    // note 60 becomes cbxNote84.
    box->setObjectName(QString("cbxNote%1").arg(b.Note + 24));
    box->setProperty("note", b.Note);
    box->setText(QString::fromStdString(b.Caption));
    box->setFont(font);
    box->setGeometry(b.Left, b.Top - kNoteGridTop, b.Width, kBoxHeight);
    right = std::max(right, b.Left + b.Width);
    bottom = std::max(bottom, b.Top - kNoteGridTop + kBoxHeight);
    NoteBoxes.push_back(box);
  }
  // The boxes are placed by hand, with no layout to report a size, so the panel is fixed to their
  // extent. If the furthest box has Left 40 and Width 50, the panel is 92 wide.
  pnlNotes->setFixedSize(right + 2, bottom + 2);
  v->addWidget(pnlNotes);

  auto* sel = new QHBoxLayout();
  btnEverything = new QPushButton("All Notes", this);
  btnEverything->setObjectName("btnEverything");
  Button1 = new QPushButton("No Notes", this);
  Button1->setObjectName("Button1");
  sel->addWidget(btnEverything);
  sel->addWidget(Button1);
  sel->addStretch(1);
  v->addLayout(sel);
  AddButtonRow(v);

  // Must exist before the signals are connected, because the slots use Presets without a null
  // check.
  Presets = std::make_unique<TPresetBar>(kNoteTablePresets, cmbxPresets);
  connect(cmbxPresets, &QComboBox::currentTextChanged, this, [this] { PresetChanged(); });
  connect(btnSaveNoteTable, &QPushButton::clicked, this, [this] { SavePreset(); });
  connect(btnDeleteNoteTable, &QPushButton::clicked, this, [this] { DeletePreset(); });
  connect(btnEverything, &QPushButton::clicked, this, [this] { SelectAllNotes(); });
  connect(Button1, &QPushButton::clicked, this, [this] { SelectNoNotes(); });
}

// Defined here, where TPresetBar is a complete type; the header only forward-declares it, and the
// unique_ptr needs the full type to delete it.
TAForm_NoteTable::~TAForm_NoteTable() = default;

TQuickCheckBox* TAForm_NoteTable::BoxOf(int note) const {
  for (TQuickCheckBox* b : NoteBoxes)
    if (b->property("note").toInt() == note) return b;
  return nullptr;
}

void TAForm_NoteTable::ShowTable(const uint8_t (&table)[kNoteTableSize]) {
  for (TQuickCheckBox* b : NoteBoxes) {
    const int i = b->property("note").toInt() - kNoteTableLow;
    // Any non-zero entry checks the box; a note outside the table leaves it unchecked.
    b->setChecked(i >= 0 && i < kNoteTableSize && table[i] != 0);
  }
}

void TAForm_NoteTable::WriteToControls(const TNoteTablePresetRecord& r) { ShowTable(r.Table); }

void TAForm_NoteTable::ReadFromControls(TNoteTablePresetRecord& r) const {
  r.Name.Set(Presets->Text());
  for (TQuickCheckBox* b : NoteBoxes) {
    const int i = b->property("note").toInt() - kNoteTableLow;
    // Entries come back as 0 or 1, so a stored 100 returns as 1. Entries without a box keep what r
    // held.
    if (i >= 0 && i < kNoteTableSize) r.Table[i] = b->isChecked() ? 1 : 0;
  }
}

void TAForm_NoteTable::InitDialog() {
  // Refilling the box changes its text, which would run PresetChanged and replace the table
  // already shown.
  QSignalBlocker quiet(cmbxPresets);
  Presets->Reload();
}

// Also runs on each typed change. Text that names no preset leaves the boxes as they are.
void TAForm_NoteTable::PresetChanged() {
  TNoteTablePresetRecord r;
  if (Presets->LoadNamed(r)) WriteToControls(r);
}

void TAForm_NoteTable::SavePreset() {
  // Unlike the harmonizer, an empty name is passed over silently.
  Presets->SaveNamed<TNoteTablePresetRecord>([this](TNoteTablePresetRecord& r) { ReadFromControls(r); });
}

void TAForm_NoteTable::DeletePreset() {
  // An empty name returns before the question is asked. After a deletion the bar selects a
  // neighbouring preset, and PresetChanged then loads it.
  if (Presets->Text().empty() || !Ui().ConfirmYesNo("Delete preset?")) return;
  Presets->DeleteNamed();
}

void TAForm_NoteTable::SelectAllNotes() {
  uint8_t t[kNoteTableSize];
  AllNotesTable(t);
  ShowTable(t);
}

void TAForm_NoteTable::SelectNoNotes() {
  uint8_t t[kNoteTableSize];
  NoNotesTable(t);
  ShowTable(t);
}

bool TAForm_NoteTable::AcceptOk() {
  try {
    Presets->File.SaveFolder();
  } catch (const EStreamError& e) {
    // The table still applies; only the presets could not be kept.
    Ui().ShowErrorMessage(e.what());
  }
  ReadFromControls(Result);
  return true;
}

bool ExecNoteTableDialog(uint8_t (&table)[kNoteTableSize]) {
  return RunDialogLauncher(
      AForm_NoteTable,
      [&](TAForm_NoteTable& d) {
        // Only the table part is filled, since WriteToControls reads nothing else.
        TNoteTablePresetRecord r;
        std::memcpy(r.Table, table, sizeof r.Table);
        d.WriteToControls(r);
        d.InitDialog();
      },
      [&](TAForm_NoteTable& d) { std::memcpy(table, d.Result.Table, sizeof d.Result.Table); });
}
