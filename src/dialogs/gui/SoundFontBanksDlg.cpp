/*
 * Shows a song's SoundFont slots in a grid and lets the user load or free the chosen one. The grid
 * is only a view: a button changes the list it refers to, and FillGrid then copies the slots into
 * the cells again. A small handle sits between the list and the window, making the window on
 * demand, passing on list changes and surviving the user closing it. The list must outlive both,
 * as they hold it by reference.
 */
#include "dialogs/gui/SoundFontBanksDlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "ui/gui/QtText.h"
#include "ui/gui/ScreenArea.h"
#include "ui/gui/HelpContextProperty.h"

namespace {

// The sampler's own section: the SoundFont list has no topic of its own.
constexpr int kSoundFontBanksHelp = 1082;

// Accepts either separator on any platform: both "banks/piano.sf2" and "banks\piano.sf2" give
// "piano.sf2". A path without a separator comes back whole.
std::string WithoutFolder(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

TAForm_SoundFonts::TAForm_SoundFonts(TSoundFonts& list, QWidget* parent)
    : TAForm_SoundFonts(list, SoundFontPresetFileName(), SoundFontDialogSettingsFileName(), parent) {}

TAForm_SoundFonts::TAForm_SoundFonts(TSoundFonts& list, const std::string& presetFile,
                                     const std::string& settingsFile, QWidget* parent)
    : TQuickForm(parent, Qt::Window), List_(list) {
  Build(presetFile, settingsFile);
}

// Shared by both constructors and run once, after List_ is bound, because the grid is filled from
// the list in here.
void TAForm_SoundFonts::Build(const std::string& presetFile, const std::string& settingsFile) {
  setWindowTitle(Q(DialogCaption("100", "SoundFont Banks")));
  SetHelpContext(this, kSoundFontBanksHelp);
  auto* all = new QVBoxLayout(this);
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel("Presets", this));
  cmbxPresets = new QComboBox(this);
  cmbxPresets->setObjectName("cmbxPresets");
  cmbxPresets->setEditable(true);
  cmbxPresets->setMinimumWidth(160);
  top->addWidget(cmbxPresets);
  auto button = [this](const char* name, const char* caption, QBoxLayout* row) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
  };
  btnSaveCriteria = button("btnSaveCriteria", "Save", top);
  btnDeleteCriteria = button("btnDeleteCriteria", "Delete", top);
  btnHelp = button("btnHelp", "&Help", top);
  top->addStretch(1);
  auto* memory = new QVBoxLayout;
  memory->addWidget(new QLabel("Available Memory", this));
  memory->addWidget(new QLabel("Memory Used", this));
  top->addLayout(memory);
  all->addLayout(top);
  // A row of their own: the window still fits a small screen.
  auto* defaults = new QHBoxLayout;
  btnSaveDefault = button("btnSaveDefault", "Set as default sound fonts", defaults);
  btnLoadDefault = button("btnLoadDefault", "Load default sound fonts", defaults);
  defaults->addStretch(1);
  all->addLayout(defaults);

  auto* body = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  btnAssignBank = button("btnAssignBank", "Assign", left);
  btnClearBank = button("btnClearBank", "Clear", left);
  Button1 = button("Button1", "Del All", left);
  left->addStretch(1);
  body->addLayout(left);
  // The table's own headers are hidden and row 0 carries the titles instead, hence the extra row.
  // Slot n therefore lives in row n + 1, an offset that FillGrid and CurrentSlot rely on too.
  sgFonts = new QTableWidget(TSoundFonts::kSlotCount + 1, 5, this);
  sgFonts->setObjectName("sgFonts");
  sgFonts->setSelectionBehavior(QAbstractItemView::SelectRows);
  sgFonts->setSelectionMode(QAbstractItemView::SingleSelection);
  // Cells cannot be typed into, since a changed text would not reach the list.
  sgFonts->setEditTriggers(QAbstractItemView::NoEditTriggers);
  sgFonts->horizontalHeader()->hide();
  sgFonts->verticalHeader()->hide();
  const char* titles[5] = {"", "File Name", "Bank Name", "File Size", "File&Path"};
  for (int c = 0; c < 5; ++c) sgFonts->setItem(0, c, new QTableWidgetItem(titles[c]));
  // The number shown is the slot index, so row 1 reads 0.
  for (int r = 1; r <= TSoundFonts::kSlotCount; ++r) sgFonts->setItem(r, 0, new QTableWidgetItem(QString::number(r - 1)));
  body->addWidget(sgFonts, 1);
  all->addLayout(body);

  Presets.LoadFromFile(presetFile);
  cmbxPresets->clear();  // the records stay names in memory; the box is never filled
  Settings = LoadSoundFontDialogSettings(settingsFile);
  // The four stored widths belong to columns 1 to 4; the slot number column keeps its default.
  for (int c = 0; c < 4; ++c) sgFonts->setColumnWidth(c + 1, Settings.ColumnWidths[static_cast<size_t>(c)]);
  FillGrid();
  // Starts on slot 0, so Assign and Clear have a target before the user clicks a row.
  sgFonts->setCurrentCell(1, 1);

  connect(btnAssignBank, &QPushButton::clicked, this, [this] { AssignClick(); });
  connect(btnClearBank, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(btnSaveCriteria, &QPushButton::clicked, this, [this] { SaveCriteriaClick(); });
  connect(btnDeleteCriteria, &QPushButton::clicked, this, [this] { DeleteCriteriaClick(); });
  connect(btnHelp, &QPushButton::clicked, this, [] { ShowSequencerDialogHelp(kSoundFontBanksHelp); });
  // These change nothing in the list: the defaults are read when a new song starts.
  connect(Button1, &QPushButton::clicked, this, [this] { sgFonts->viewport()->update(); });
  connect(btnLoadDefault, &QPushButton::clicked, this, [this] { sgFonts->viewport()->update(); });
  connect(cmbxPresets, &QComboBox::editTextChanged, this, [this](const QString& text) {
    const std::string name = text.trimmed().toStdString();
    if (!name.empty()) Presets.FindByName(name);
  });
  resize(760, 420);
}

// Can be called at any time after Build made the table. Cells are created on the first pass and
// afterwards only get new text, so the current row stays where it is.
void TAForm_SoundFonts::FillGrid() {
  for (int r = 1; r <= TSoundFonts::kSlotCount; ++r) {
    const TSoundFontBank* slot = List_.GetSlot(r - 1);
    // An empty slot shows dots in all four columns. Passing the bank name through c_str() ends it
    // at the first null character, so anything after that stays out of the cell.
    const QString texts[4] = {slot ? Q(WithoutFolder(slot->FileName)) : "...",
                              slot ? Q(std::string(slot->BankName.c_str())) : "...",
                              slot ? QString::number(slot->FileSize) : "...", slot ? Q(slot->FileName) : "..."};
    for (int c = 0; c < 4; ++c) {
      if (!sgFonts->item(r, c + 1)) sgFonts->setItem(r, c + 1, new QTableWidgetItem);
      sgFonts->item(r, c + 1)->setText(texts[c]);
    }
  }
}

// The title row and a grid without a current row both give -1, which the callers take as nothing
// chosen.
int TAForm_SoundFonts::CurrentSlot() const {
  const int row = sgFonts->currentRow();
  return row >= 1 ? row - 1 : -1;
}

void TAForm_SoundFonts::AssignClick() {
  const int slot = CurrentSlot();
  // The grid is refilled only when the load succeeds; otherwise the cells still match the list.
  if (slot >= 0 && List_.SelectAndLoad(slot)) FillGrid();
}

void TAForm_SoundFonts::ClearClick() {
  const int slot = CurrentSlot();
  if (slot < 0) return;
  List_.FreeSlot(slot);
  FillGrid();
}

void TAForm_SoundFonts::SaveCriteriaClick() {
  // A name that is not accepted leaves the box untouched, so the user can correct it.
  if (!Presets.SaveName(cmbxPresets->currentText().toStdString())) return;
  cmbxPresets->clear();
}

void TAForm_SoundFonts::DeleteCriteriaClick() {
  // Surrounding blanks are dropped before the lookup, and a name of blanks alone ends here.
  const std::string name = cmbxPresets->currentText().trimmed().toStdString();
  if (name.empty()) return;
  const int remembered = cmbxPresets->currentIndex();
  if (!Presets.DeleteByName(name)) return;
  cmbxPresets->clear();
  cmbxPresets->setEditText("");
  if (cmbxPresets->count() > 0) cmbxPresets->setCurrentIndex(std::max(0, remembered - 1));
}

namespace {

// Both pointers are QPointers, so they turn null when Qt destroys the window or its parent; a
// plain pointer would dangle after the user closes the window.
class TSoundFontsWindowHandle final : public TSoundFontsDialog {
 public:
  TSoundFontsWindowHandle(TSoundFonts& list, QWidget* parent) : List_(list), Parent_(parent) {}
  // Closes a window that is still open along with its owner; after a close by the user the pointer
  // is null and the delete does nothing.
  ~TSoundFontsWindowHandle() override { delete Window_.data(); }
  void Show() override {
    if (!Window_) {
      Window_ = new TAForm_SoundFonts(List_, Parent_.data());
      // Closing frees the window, so the next Show builds a new one and reads the presets and
      // settings again.
      Window_->setAttribute(Qt::WA_DeleteOnClose);
      // Centred on the owner's screen, never larger than it.
      const QRect area = AvailableAreaAt(Parent_ ? Parent_->geometry().center() : QPoint());
      // The size grows to the layout's minimum hint where that is larger, is then centred and only
      // afterwards fitted to the screen, so the fit has the last word.
      QRect r(QPoint(), Window_->size().expandedTo(Window_->minimumSizeHint()));
      r.moveCenter(area.center());
      Window_->setGeometry(FitIntoArea(r, area));
    }
    // A window that is already open keeps its place and is brought to the front instead of a
    // second one being made.
    Window_->show();
    Window_->raise();
    Window_->activateWindow();
  }
  // Without an open window there is nothing to refresh, as a new one fills its grid when built.
  void ListChanged() override {
    if (Window_) Window_->FillGrid();
  }

 private:
  TSoundFonts& List_;
  QPointer<QWidget> Parent_;
  QPointer<TAForm_SoundFonts> Window_;
};

}  // namespace

// Makes only the handle; the window itself waits for the first Show.
std::unique_ptr<TSoundFontsDialog> MakeSoundFontsDialog(TSoundFonts& list, QWidget* parent) {
  return std::make_unique<TSoundFontsWindowHandle>(list, parent);
}
