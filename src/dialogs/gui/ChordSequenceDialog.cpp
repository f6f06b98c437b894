/*
 * Edits a table of chords in a grid, where each row holds a name, a share in per cent and twelve
 * pitch class marks. Work is the state behind the grid: cell edits and toggles go straight into
 * it, and FillGrid redraws the rows from it. Presets, the default sequence and the equalizer also
 * change Work first and redraw afterwards. OK is refused until the shares in use add up to 100 and
 * each of those chords has a note. The launcher loads the caller's chords before Prepare lists the
 * preset names, and copies Work's chords back at the end.
 */
#include "dialogs/gui/ChordSequenceDialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "base/UiServices.h"
#include "dialogs/gui/DialogControls.h"
#include "dialogs/gui/PresetBar.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_ChordSequence* AForm_ChordSequence = nullptr;

namespace {

// Columns 0 to 2 hold the number, name and share, so pitch class p sits in column 3 + p. G has
// index 7 and is found in column 10.
constexpr int kFirstPitchColumn = 3;
const char* const kPitchTitles[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
const QString kSetMark = QString::fromUtf8("\u2714");
const QString kClearMark = QString::fromUtf8("\u2718");

// Keeps each count between 1 and kMaxChords, so loops stay inside the chord table and the
// equalizer never takes a remainder by 0. A count of 0 becomes 1.
int ClampCount(int32_t count) { return std::clamp<int32_t>(count, 1, kMaxChords); }

}  // namespace

// Changes the first Count shares in place; entries past the count are neither summed nor altered.
void EqualizeChordPercentages(TChordSequence& chords) {
  const int n = ClampCount(chords.Count);
  auto sum = [&] {
    int s = 0;
    for (int i = 0; i < n; ++i) s += chords.Entries[i].Percent;
    return s;
  };
  // A lone chord is settled here because the walk can stall on it: a share of 50 is 50 short of
  // 100, is set to 50 again and never moves.
  if (n == 1) {
    chords.Entries[0].Percent = 100;
    return;
  }
  // Each step moves the sum toward 100 or sets a share to the difference;
  // far fewer steps than this settle any reachable table.
  const int kMaxSteps = 200000;
  int i = 0;
  for (int step = 0; step < kMaxSteps; ++step) {
    const int s = sum();
    if (s == 100) return;
    int b = chords.Entries[i].Percent;
    if (b == 0) b = 1;
    // The sum is taken afresh at each step. Shares 60 and 50 add up to 110: the first becomes the
    // excess, 10, and the sum drops to 60. The second rises to 51, the first jumps to the missing
    // 39, and from 90 on each step adds 1 until 44 and 56 remain.
    if (s > 100) {
      if (s - 100 < b) b = s - 100;
      else if (b != 1) b = b - 1;
    } else {
      if (100 - s < b) {
        if (b != 100) b = b + 1;
      } else {
        b = 100 - s;
      }
    }
    chords.Entries[i].Percent = static_cast<int16_t>(b);
    i = (i + 1) % n;
  }
  // The remainder of the division goes to the first chords, one per cent each, so the total is
  // exact: three chords get 34, 33 and 33.
  for (int k = 0; k < n; ++k) chords.Entries[k].Percent = static_cast<int16_t>(100 / n + (k < 100 % n ? 1 : 0));
}

TAForm_ChordSequence::TAForm_ChordSequence() : TSeqDialog("017", "Chord Sequence", 1060) {
  setObjectName("AForm_ChordSequence");
  auto* v = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  const TPresetRow presets = MakePresetRow(this, bar, "btnSaveCriteria", "btnDeleteCriteria");
  cmbxPresets = presets.Names;
  btnSaveCriteria = presets.Save;
  btnDeleteCriteria = presets.Delete;
  v->addLayout(bar);

  auto* count = new QHBoxLayout();
  count->addWidget(new QLabel("Chord Changes", this));
  aeChangeCount = MakeValueEdit(this, "aeChangeCount", aekNormal);
  aeChangeCount->SetMinValue(1);
  aeChangeCount->SetMaxValue(kMaxChords);
  count->addWidget(aeChangeCount);
  count->addWidget(new QLabel("NOTE : The percentages have to add up to 100", this), 1);
  v->addLayout(count);

  SGChords = new QTableWidget(this);
  SGChords->setObjectName("SGChords");
  SGChords->setColumnCount(kFirstPitchColumn + 12);
  QStringList titles{"", "Description", "% of Selection"};
  for (const char* t : kPitchTitles) titles << t;
  SGChords->setHorizontalHeaderLabels(titles);
  SGChords->verticalHeader()->setVisible(false);
  SGChords->setColumnWidth(0, 32);
  SGChords->setColumnWidth(1, 150);
  for (int c = 2; c < SGChords->columnCount(); ++c) SGChords->setColumnWidth(c, 32);
  QFont bold = SGChords->horizontalHeader()->font();
  bold.setBold(true);
  SGChords->horizontalHeader()->setFont(bold);
  SGChords->setMinimumSize(720, 200);
  // The filter lets the dialog see Enter before the grid handles it; eventFilter uses this to
  // toggle pitch classes from the keyboard.
  SGChords->installEventFilter(this);
  v->addWidget(SGChords, 1);

  auto* buttons = new QHBoxLayout();
  btnDefault = new QPushButton("Set &Default Sequence", this);
  btnDefault->setObjectName("btnDefault");
  btnCalcPct = new QPushButton("&Equalize Percentages", this);
  btnCalcPct->setObjectName("btnCalcPct");
  buttons->addWidget(btnDefault);
  buttons->addWidget(btnCalcPct);
  buttons->addStretch(1);
  v->addLayout(buttons);
  AddButtonRow(v);

  // The preset bar works on the combo box, so it is made after the box. The handlers are connected
  // last, once the widgets they use exist.
  Presets = std::make_unique<TPresetBar>(kChordPresets, cmbxPresets);
  aeChangeCount->OnChange = [this](QObject*) { ChangeCount(aeChangeCount->IntValue()); };
  connect(SGChords, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* it) { CellEdited(it); });
  connect(SGChords, &QTableWidget::cellClicked, this, [this](int r, int c) { TogglePitchClass(r, c); });
  connect(cmbxPresets, &QComboBox::currentTextChanged, this, [this] { PresetChanged(); });
  connect(btnSaveCriteria, &QPushButton::clicked, this, [this] { SavePreset(); });
  connect(btnDeleteCriteria, &QPushButton::clicked, this, [this] { DeletePreset(); });
  connect(btnDefault, &QPushButton::clicked, this, [this] { DefaultSequence(); });
  connect(btnCalcPct, &QPushButton::clicked, this, [this] { EqualizePercentages(); });
}

// Defined here because the header only forward-declares TPresetBar, and unique_ptr needs the
// complete type to delete it.
TAForm_ChordSequence::~TAForm_ChordSequence() = default;

void TAForm_ChordSequence::LoadRecord(const TChordPresetRecord& r) {
  // DefaultSequence passes Work itself, so the copy is skipped when source and target are the same
  // record.
  if (&r != &Work) Work = r;
  // A stored count outside 1..32 would size the grid past the chord table.
  Work.Chords.Count = ClampCount(Work.Chords.Count);
  aeChangeCount->SetValue(Work.Chords.Count);
  FillGrid();
}

// Writes the name and count but no chord entries. That is enough for AcceptOk, which passes Work,
// where the entries already are; another record would keep its own chords.
void TAForm_ChordSequence::StoreRecord(TChordPresetRecord& r) const {
  r.Name.Set(cmbxPresets->currentText().toStdString());
  r.Chords.Count = ClampCount(aeChangeCount->IntValue());
}

void TAForm_ChordSequence::Prepare() {
  // Refilling the combo box changes its text. Unblocked, that would run PresetChanged and could
  // replace the chords just loaded with a preset's.
  QSignalBlocker quiet(cmbxPresets);
  Presets->Reload();
}

void TAForm_ChordSequence::FillGrid() {
  // Filling cells raises itemChanged too. The flag makes CellEdited ignore those signals, so
  // half-built rows are not written back to Work.
  Filling_ = true;
  const int n = ClampCount(Work.Chords.Count);
  SGChords->setRowCount(n);
  for (int r = 0; r < n; ++r) {
    const TChordEntry& e = Work.Chords.Entries[r];
    auto* num = new QTableWidgetItem(QString::number(r + 1));
    num->setFlags(Qt::ItemIsEnabled);
    // The table takes ownership of each new item and deletes the one it replaces, so item pointers
    // must not be kept across a FillGrid call.
    SGChords->setItem(r, 0, num);
    auto* name = new QTableWidgetItem(QString::fromStdString(e.Name.Get()));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    SGChords->setItem(r, 1, name);
    auto* pct = new QTableWidgetItem(QString::number(e.Percent));
    pct->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    SGChords->setItem(r, 2, pct);
    for (int p = 0; p < 12; ++p) {
      const bool on = e.PitchClasses[p] != 0;
      auto* it = new QTableWidgetItem(on ? kSetMark : kClearMark);
      it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      QFont f = it->font();
      f.setBold(on);
      it->setFont(f);
      it->setForeground(on ? palette().windowText() : palette().button());
      it->setTextAlignment(Qt::AlignCenter);
      SGChords->setItem(r, kFirstPitchColumn + p, it);
    }
  }
  Filling_ = false;
}

// Handles the name and share columns; pitch marks change through TogglePitchClass instead. Text
// that is not a whole number leaves the stored share as it was.
void TAForm_ChordSequence::CellEdited(QTableWidgetItem* item) {
  if (Filling_) return;
  const int r = item->row(), c = item->column();
  if (r < 0 || r >= ClampCount(Work.Chords.Count)) return;
  TChordEntry& e = Work.Chords.Entries[r];
  if (c == 1) {
    e.Name.Set(item->text().toStdString());
  } else if (c == 2) {
    int32_t v = 0;
    if (TryTextToInt(item->text().toStdString(), v)) e.Percent = static_cast<int16_t>(v);
  }
}

// Lowering the count removes rows but leaves their entries in Work, so raising it again brings the
// same chords back. The edit is rewritten only if clamping changed the number.
void TAForm_ChordSequence::ChangeCount(int count) {
  const int n = ClampCount(count);
  if (aeChangeCount->IntValue() != n) aeChangeCount->SetValue(n);
  Work.Chords.Count = n;
  FillGrid();
}

void TAForm_ChordSequence::TogglePitchClass(int row, int column) {
  // Each cell click arrives here, so clicks on the number, name and share columns are turned away
  // before the column is used as a pitch index.
  if (column < kFirstPitchColumn || row < 0 || row >= ClampCount(Work.Chords.Count)) return;
  uint8_t& pc = Work.Chords.Entries[row].PitchClasses[column - kFirstPitchColumn];
  pc = pc ? 0 : 1;
  FillGrid();
  SGChords->setCurrentCell(row, column);
}

bool TAForm_ChordSequence::eventFilter(QObject* o, QEvent* e) {
  if (o == SGChords && (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter in a pitch column toggles the class (on release) and never reaches the OK button.
    if (enter && SGChords->currentColumn() >= kFirstPitchColumn) {
      if (e->type() == QEvent::KeyRelease) TogglePitchClass(SGChords->currentRow(), SGChords->currentColumn());
      return true;
    }
  }
  // Other keys, and Enter in the name or share column, take the base dialog's normal path.
  return TSeqDialog::eventFilter(o, e);
}

void TAForm_ChordSequence::DefaultSequence() {
  DefaultChordSequence(Work.Chords);
  LoadRecord(Work);
}

void TAForm_ChordSequence::EqualizePercentages() {
  EqualizeChordPercentages(Work.Chords);
  FillGrid();
}

void TAForm_ChordSequence::PresetChanged() {
  TChordPresetRecord r;
  // The record is filled separately, so if LoadNamed returns false Work and the grid keep their
  // contents.
  if (Presets->LoadNamed(r)) LoadRecord(r);
}

void TAForm_ChordSequence::SavePreset() {
  // The saved record is a full copy of Work with the name from the preset bar and the count from
  // the edit. Work's own name is not changed by saving.
  const auto store = [this](TChordPresetRecord& r) {
    r = Work;
    r.Name.Set(Presets->Text());
    r.Chords.Count = ClampCount(aeChangeCount->IntValue());
  };
  if (Presets->SaveNamed<TChordPresetRecord>(store, TPresetBar::TRefill::Always)) FillGrid();
}

void TAForm_ChordSequence::DeletePreset() {
  if (Presets->DeleteNamed()) FillGrid();
}

// Checks the chords within the count, shares first and then notes, and returns the first problem
// found. With a count of 2, shares of 60 and 40 pass even if a third stored entry still holds 50.
std::string TAForm_ChordSequence::ValidationError() const {
  const int n = ClampCount(aeChangeCount->IntValue());
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += Work.Chords.Entries[i].Percent;
  if (sum != 100) return "The sum of the percentage's of Total duration must be 100 ...";
  for (int i = 0; i < n; ++i) {
    const TChordEntry& e = Work.Chords.Entries[i];
    if (std::none_of(std::begin(e.PitchClasses), std::end(e.PitchClasses), [](uint8_t p) { return p != 0; }))
      return "You must at least select one note for chord " + std::to_string(i + 1) + " \"" + e.Name.Get() + "\"";
  }
  return "";
}

bool TAForm_ChordSequence::AcceptOk() {
  const std::string error = ValidationError();
  // A refusal returns before the folder is saved or Work gets its name and count.
  if (!error.empty()) {
    Ui().ShowErrorMessage(error);
    return false;
  }
  Presets->File.SaveFolder();
  StoreRecord(Work);
  return true;
}

bool ExecChordSequenceDialog(TChordSequence& chords) {
  return RunDialogLauncher(
      AForm_ChordSequence,
      [&](TAForm_ChordSequence& d) {
        TChordPresetRecord r;
        r.Chords = chords;
        // LoadRecord goes first and sets Work from the caller's chords; Prepare then lists the
        // presets with signals blocked, so it leaves those chords in place.
        d.LoadRecord(r);
        d.Prepare();
      },
      [&](TAForm_ChordSequence& d) { chords = d.Work.Chords; });
}
