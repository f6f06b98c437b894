/*
 * Ties each spin box and combo box to an int16_t field of the dialog's own record copy, so two
 * short loops can move the settings either way. The derived constructors clamp that copy, register
 * the controls section by section and fill them last with ToControls. Edits stay in the controls
 * until Result pulls them back through FromControls, which happens on saving and after OK. Loading
 * a preset or restoring defaults goes the other way, replacing the record and refreshing the
 * controls.
 */
#include "synthesis/gui/ComposeDialogs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <filesystem>

#include "base/UiServices.h"
#include "ui/gui/QuickButtonX.h"
#include "ui/xsMusic.h"

namespace {
// The order must match the columns 1 to 6 that AddLanes gives its spin boxes.
const char* const kLaneColumns[6] = {"Chance", "Min", "Max", "Vary", "Vary%", "Repeat%"};
}

// The vertical layout has to exist before any Add method runs, because they append their sections
// to layout() and some cast it to QVBoxLayout.
TfrmComposeBase::TfrmComposeBase(const std::string& folder, QWidget* parent) : QDialog(parent), Folder_(folder) {
  setLayout(new QVBoxLayout);
}

// A linear search for the exact caption, null if there is none. The first match wins, so captions
// must stay unique within a dialog.
QSpinBox* TfrmComposeBase::Spin(const std::string& caption) const {
  for (const auto& s : Spins_)
    if (s.first == caption) return s.second.first;
  return nullptr;
}

QComboBox* TfrmComposeBase::Combo(const std::string& caption) const {
  for (const auto& c : Combos_)
    if (c.first == caption) return c.second.first;
  return nullptr;
}

// Keeps the raw field pointer for the life of the dialog, so the field must belong to a record
// that stays at the same address. The range is set here, before ToControls runs, because a spin
// box forces later values into it.
void TfrmComposeBase::AddSpin(QGridLayout* grid, int row, int col, const std::string& caption, int16_t* field,
                              int lo, int hi) {
  auto* spin = new QSpinBox;
  spin->setRange(lo, hi);
  spin->setAccessibleName(QString::fromStdString(caption));
  grid->addWidget(spin, row, col);
  Spins_.push_back({caption, {spin, field}});
}

// The three vectors run in parallel: entry i of each describes the same lane, and lanes and minMax
// need at least as many entries as names. Only Min and Max take the lane's own limits; the other
// four settings run from 0 to 100.
void TfrmComposeBase::AddLanes(const std::vector<const char*>& names, std::vector<TStepComposeLane*> lanes,
                               const std::vector<std::pair<int, int>>& minMax) {
  auto* box = new QGroupBox("Lanes");
  auto* grid = new QGridLayout(box);
  for (int c = 0; c < 6; ++c) grid->addWidget(new QLabel(kLaneColumns[c]), 0, c + 1);
  for (size_t i = 0; i < names.size(); ++i) {
    const int row = static_cast<int>(i) + 1;
    grid->addWidget(new QLabel(names[i]), row, 0);
    TStepComposeLane& l = *lanes[i];
    // The lane name prefixes each caption, so "Pitch" yields "Pitch Min", which keeps equal
    // columns of different lanes apart in Spin().
    const std::string n = names[i];
    AddSpin(grid, row, 1, n + " Chance", &l.Chance, 0, 100);
    AddSpin(grid, row, 2, n + " Min", &l.Min, minMax[i].first, minMax[i].second);
    AddSpin(grid, row, 3, n + " Max", &l.Max, minMax[i].first, minMax[i].second);
    AddSpin(grid, row, 4, n + " Vary", &l.Vary, 0, 100);
    AddSpin(grid, row, 5, n + " Vary%", &l.VaryPct, 0, 100);
    AddSpin(grid, row, 6, n + " Repeat%", &l.RepeatPct, 0, 100);
  }
  layout()->addWidget(box);
}

// Lays out spin boxes in grid columns 0 and 1 and combo boxes in 2 and 3, with separate row
// counters so both start at the top. The alter caption is also the lookup key, so it differs
// between the two dialogs.
void TfrmComposeBase::AddCommon(TComposeCommon& c, const char* alterCaption) {
  auto* box = new QGroupBox("Riffs");
  auto* grid = new QGridLayout(box);
  struct TSpinRow {
    const char* Caption;
    int16_t* Field;
    int Lo, Hi;
  };
  const TSpinRow spins[] = {{"Min Riff Len", &c.MinRiffLen, 1, 64}, {"Max Riff Len", &c.MaxRiffLen, 1, 64},
                            {"Min No. Riffs", &c.MinRiffs, 1, 16},  {"Max No. Riffs", &c.MaxRiffs, 1, 16},
                            {"Step Chance", &c.StepChance, 0, 100}, {"Vary Chance", &c.VaryChance, 0, 100},
                            {"Chord Chance", &c.ChordChance, 0, 100}, {"Repeat%", &c.RepeatPct, 0, 100},
                            {alterCaption, &c.Alter, 0, 100},        {"Tie Chance", &c.TieChance, 0, 100},
                            {"Off Chance", &c.OffChance, 0, 100}};
  int row = 0;
  for (const TSpinRow& s : spins) {
    grid->addWidget(new QLabel(s.Caption), row, 0);
    AddSpin(grid, row++, 1, s.Caption, s.Field, s.Lo, s.Hi);
  }
  struct TComboRow {
    const char* Caption;
    int16_t* Field;
    std::vector<const char*> Items;
  };
  // The item position is the stored value, so the order must follow the enums in StepComposer.h:
  // "Mixed" is item 2, equal to kRiffMixed. Reordering the texts would change the meaning of saved
  // presets.
  const TComboRow combos[] = {{"Riff Type", &c.RiffType, {"Random", "Beats1", "Mixed", "AdjustBeats"}},
                              {"Riff Order", &c.RiffOrder, {"Loop", "Random", "Logical"}},
                              {"Riff Apply", &c.RiffApply, {"All", "Separate"}},
                              {"Misses", &c.Misses, {"Leave", "Default", "Zero", "Random"}}};
  int crow = 0;
  for (const TComboRow& r : combos) {
    auto* combo = new QComboBox;
    for (const char* item : r.Items) combo->addItem(item);
    grid->addWidget(new QLabel(r.Caption), crow, 2);
    grid->addWidget(combo, crow++, 3);
    Combos_.push_back({r.Caption, {combo, r.Field}});
  }
  auto* chord = new QComboBox;
  // The placeholder keeps index 0 selectable when no chord table is loaded. Otherwise the row in
  // ChordTable is the stored value.
  if (ChordTable.empty()) chord->addItem("---");
  for (const TXChord& ch : ChordTable) chord->addItem(QString::fromStdString(ch.Name));
  grid->addWidget(new QLabel("Chord"), crow, 2);
  grid->addWidget(chord, crow, 3);
  Combos_.push_back({"Chord", {chord, &c.Chord}});
  layout()->addWidget(box);
}

// Stores the extension that the file dialogs filter by and that saving appends. OK only closes the
// dialog as accepted; the edited values are collected afterwards by the Exec functions.
void TfrmComposeBase::AddButtons(const char* extension) {
  Extension_ = extension;
  auto* row = new QHBoxLayout;
  auto* open = new QPushButton("Open...");
  auto* save = new QPushButton("Save...");
  auto* defaults = new QPushButton("Defaults");
  row->addWidget(open);
  row->addWidget(save);
  row->addWidget(defaults);
  row->addStretch();
  auto* ok = MakeDialogButton(nullptr, "OK");
  ok->setDefault(true);
  auto* cancel = MakeDialogButton(nullptr, "Cancel");
  row->addWidget(ok);
  row->addWidget(cancel);
  static_cast<QVBoxLayout*>(layout())->addLayout(row);
  connect(open, &QPushButton::clicked, this, [this] { OpenClicked(); });
  connect(save, &QPushButton::clicked, this, [this] { SaveClicked(); });
  connect(defaults, &QPushButton::clicked, this, [this] { RestoreDefaults(); });
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Copies record to controls. A combo index beyond the last item, such as a chord index of 30 with
// 20 chords present, selects the last item instead.
void TfrmComposeBase::ToControls() {
  for (auto& s : Spins_) s.second.first->setValue(*s.second.second);
  for (auto& c : Combos_) c.second.first->setCurrentIndex(std::min<int>(*c.second.second, c.second.first->count() - 1));
}

void TfrmComposeBase::FromControls() {
  for (auto& s : Spins_) *s.second.second = static_cast<int16_t>(s.second.first->value());
  // currentIndex() is -1 when nothing is selected; that is stored as 0, the first choice.
  for (auto& c : Combos_) *c.second.second = static_cast<int16_t>(std::max(0, c.second.first->currentIndex()));
}

void TfrmComposeBase::OpenClicked() {
  std::string file = (std::filesystem::path(Folder_) / "").string();
  const std::string filter = "Compose presets (*" + Extension_ + ")";
  // The variable goes in holding the preset folder and is then used as the chosen path. The result
  // of LoadPreset can be ignored because it reports its own errors.
  if (Ui().OpenFileDialog("Open Compose Preset", filter, file)) LoadPreset(file);
}

void TfrmComposeBase::SaveClicked() {
  std::string file = (std::filesystem::path(Folder_) / "").string();
  const std::string filter = "Compose presets (*" + Extension_ + ")";
  if (!Ui().SaveFileDialog("Save Compose Preset", filter, file)) return;
  // The extension is appended, never substituted: "riff" becomes "riff.marp" and "riff.v2" becomes
  // "riff.v2.marp".
  if (std::filesystem::path(file).extension() != Extension_) file += Extension_;
  SavePreset(file);
}

// ---- Marp ----
TfrmMarpCompose::TfrmMarpCompose(const std::string& folder, const TMarpComposeSettings& record, QWidget* parent)
    : TfrmComposeBase(folder, parent), Record_(record) {
  setWindowTitle("Marp Compose Settings");
  // Clamping comes before the controls are filled, so the record's values are brought into range
  // before they are shown.
  ClampComposeSettings(Record_);
  AddLanes({"Level", "Pitch", "LenX", "Glide", "Bend", "Mod1", "Mod2"},
           {&Record_.Lanes[0], &Record_.Lanes[1], &Record_.Lanes[2], &Record_.Lanes[3], &Record_.Lanes[4],
            &Record_.Lanes[5], &Record_.Lanes[6]},
           {{-100, 100}, {-64, 64}, {-100, 100}, {-100, 100}, {-100, 100}, {-100, 100}, {-100, 100}});
  AddCommon(Record_.Common, "Alter Strength");
  auto* extra = new QHBoxLayout;
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("Join Chance"), 0, 0);
  AddSpin(grid, 0, 1, "Join Chance", &Record_.JoinChance, 0, 100);
  extra->addLayout(grid);
  extra->addStretch();
  static_cast<QVBoxLayout*>(layout())->addLayout(extra);
  AddButtons(".marp");
  // Must come last, since it fills only the controls registered so far.
  ToControls();
}

// Not const, because it first writes the control values into Record_.
TMarpComposeSettings TfrmMarpCompose::Result() {
  FromControls();
  return Record_;
}

bool TfrmMarpCompose::LoadPreset(const std::string& path) {
  // Reading into a local record means a bad file leaves both Record_ and the edits on screen as
  // they were.
  TMarpComposeSettings r;
  std::string error;
  if (!ReadMarpComposePreset(r, path, &error)) {
    ShowErrorMessage(error);
    return false;
  }
  // Assigning in place keeps the addresses of the fields, so the pointers held by the controls
  // remain valid.
  Record_ = r;
  ToControls();
  return true;
}

bool TfrmMarpCompose::SavePreset(const std::string& path) {
  std::string error;
  // Result() collects the current edits first, so the preset holds what is on screen even before
  // OK is pressed.
  if (WriteMarpComposePreset(Result(), path, &error)) return true;
  ShowErrorMessage(error);
  return false;
}

// Changes the dialog's copy only, so Cancel still leaves the caller's settings alone.
void TfrmMarpCompose::RestoreDefaults() {
  Record_ = DefaultMarpComposePreset();
  ToControls();
}

// ---- Seq64 ----
TfrmSeq64Compose::TfrmSeq64Compose(const std::string& folder, const TSeq64ComposeSettings& record, QWidget* parent)
    : TfrmComposeBase(folder, parent), Record_(record) {
  setWindowTitle("Seq64 Compose Settings");
  ClampComposeSettings(Record_);
  AddLanes({"Offset", "LenX", "Curve", "Center", "Amp"},
           {&Record_.Lanes[0], &Record_.Lanes[1], &Record_.Lanes[2], &Record_.Lanes[3], &Record_.Lanes[4]},
           {{-128, 128}, {0, 1000}, {0, 100}, {0, 100}, {-1000, 1000}});
  AddCommon(Record_.Common, "Alter");
  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel("NormTies"), 0, 0);
  AddSpin(grid, 0, 1, "NormTies", &Record_.NormTies, 0, 100);
  static_cast<QVBoxLayout*>(layout())->addLayout(grid);
  AddButtons(".seq64");
  ToControls();
}

TSeq64ComposeSettings TfrmSeq64Compose::Result() {
  FromControls();
  return Record_;
}

bool TfrmSeq64Compose::LoadPreset(const std::string& path) {
  TSeq64ComposeSettings r;
  std::string error;
  if (!ReadSeq64ComposePreset(r, path, &error)) {
    ShowErrorMessage(error);
    return false;
  }
  // The whole record is replaced, so edits not yet saved are dropped once the file has been read
  // successfully.
  Record_ = r;
  ToControls();
  return true;
}

bool TfrmSeq64Compose::SavePreset(const std::string& path) {
  std::string error;
  if (WriteSeq64ComposePreset(Result(), path, &error)) return true;
  ShowErrorMessage(error);
  return false;
}

void TfrmSeq64Compose::RestoreDefaults() {
  Record_ = DefaultSeq64ComposePreset();
  ToControls();
}

// The caller's record is written only after OK. The dialog is a local object, so its controls
// still exist when Result() reads them after exec() returns.
bool ExecMarpCompose(QWidget* parent, const std::string& folder, TMarpComposeSettings& record) {
  TfrmMarpCompose dlg(folder, record, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  record = dlg.Result();
  return true;
}

bool ExecSeq64Compose(QWidget* parent, const std::string& folder, TSeq64ComposeSettings& record) {
  TfrmSeq64Compose dlg(folder, record, parent);
  if (dlg.exec() != QDialog::Accepted) return false;
  record = dlg.Result();
  return true;
}
