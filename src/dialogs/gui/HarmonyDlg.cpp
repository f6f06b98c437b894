/*
 * Edits the harmonizer's parameters and keeps them as named presets. The controls are the working
 * copy: WriteToControls fills them from a record, either the caller's or a chosen preset, and
 * ReadFromControls collects them again for saving a preset or for OK. Result carries the caller's
 * parameters in and the accepted ones out. TPresetBar handles the preset list and its file, and
 * picking a name in the box flows through PresetChanged into the controls.
 */
#include "dialogs/gui/HarmonyDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "base/Streams.h"
#include "base/UiServices.h"
#include "dialogs/gui/DialogControls.h"
#include "dialogs/gui/PresetBar.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_Harmony* AForm_Harmony = nullptr;

namespace {

TAudioEdit* MakeCountEdit(QWidget* parent, const char* name, int hi) {
  TAudioEdit* e = MakeValueEdit(parent, name, aekInteger);
  e->SetMinValue(0);
  e->SetMaxValue(hi);
  e->SetIncrement(1);
  e->SetBigIncrement(10);
  return e;
}

// The record keeps single signed bytes. The upper limits given to the edits, 7 and 127, fit that
// type; a limit above 127 would not.
int8_t Whole(const TAudioEdit* e) { return static_cast<int8_t>(e->IntValue()); }

}  // namespace

TAForm_Harmony::TAForm_Harmony() : TSeqDialog("052", "Harmonizer", 1021) {
  setObjectName("AForm_Harmony");
  auto* v = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout();
  const TPresetRow presets = MakePresetRow(this, bar, "btnSaveNoteTable", "btnDeleteNoteTable");
  cmbxPresets = presets.Names;
  btnSaveNoteTable = presets.Save;
  btnDeleteNoteTable = presets.Delete;
  v->addLayout(bar);

  auto* top = new QGridLayout();
  aeNumberToAdd = MakeCountEdit(this, "aeNumberToAdd", 7);
  AddLabelledRow(top, "Number of harmonies", aeNumberToAdd);
  v->addLayout(top);
  cbxDiatonic = MakeCheckBox(this, "cbxDiatonic", "Harmonize Diatonic");
  cbxLimited = MakeCheckBox(this, "cbxLimited", "Harmonize limited");
  v->addWidget(cbxDiatonic);
  v->addWidget(cbxLimited);

  auto* values = new QGroupBox("Harmony Values", this);
  auto* grid = new QGridLayout(values);
  static const char* const kLabels[7] = {"First", "Second", "Third", "Fourth", "Fifth", "Sixth", "Seventh"};
  for (int i = 0; i < 7; ++i) {
    const std::string name = "aeVal" + std::to_string(i + 1);
    aeVal[i] = MakeCountEdit(values, name.c_str(), 127);
    AddLabelledRow(grid, kLabels[i], aeVal[i]);
  }
  v->addWidget(values);
  AddButtonRow(v);

  // The preset bar works on the combo box, so it can only be made once MakePresetRow has supplied
  // the box.
  Presets = std::make_unique<TPresetBar>(kHarmonyPresets, cmbxPresets);
  connect(cmbxPresets, &QComboBox::currentTextChanged, this, [this] { PresetChanged(); });
  connect(btnSaveNoteTable, &QPushButton::clicked, this, [this] { SavePreset(); });
  connect(btnDeleteNoteTable, &QPushButton::clicked, this, [this] { DeletePreset(); });
}

// Defined here, where TPresetBar is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TAForm_Harmony::~TAForm_Harmony() = default;

void TAForm_Harmony::WriteToControls(const THarmonyPresetRecord& r) {
  aeNumberToAdd->SetValue(r.Params.Count);
  cbxDiatonic->setChecked(r.Params.Diatonic != 0);
  cbxLimited->setChecked(r.Params.Limited != 0);
  for (int i = 0; i < 7; ++i) aeVal[i]->SetValue(r.Params.Intervals[i]);
}

void TAForm_Harmony::ReadFromControls(THarmonyPresetRecord& r) const {
  r.Name.Set(Presets->Text());
  r.Params.Count = Whole(aeNumberToAdd);
  r.Params.Diatonic = cbxDiatonic->isChecked() ? 1 : 0;
  r.Params.Limited = cbxLimited->isChecked() ? 1 : 0;
  // All seven intervals are read whatever the count says, so with a count of 2 the values in the
  // third to seventh fields are still kept.
  for (int i = 0; i < 7; ++i) r.Params.Intervals[i] = Whole(aeVal[i]);
}

void TAForm_Harmony::InitDialog() {
  // Refilling the box can change its text. Without the blocker that would run PresetChanged and
  // could replace the caller's parameters, already in the controls, with those of a preset.
  QSignalBlocker quiet(cmbxPresets);
  Presets->Reload();
}

void TAForm_Harmony::PresetChanged() {
  THarmonyPresetRecord r;
  // Runs on each text change of the box, so the text need not name a preset; when LoadNamed finds
  // nothing to load, the controls keep their values.
  if (Presets->LoadNamed(r)) WriteToControls(r);
}

void TAForm_Harmony::SavePreset() {
  if (Presets->Text().empty()) {
    Ui().ShowErrorMessage("Must have a name for the harmonizer preset ...");
    return;
  }
  Presets->SaveNamed<THarmonyPresetRecord>([this](THarmonyPresetRecord& r) { ReadFromControls(r); });
}

void TAForm_Harmony::DeletePreset() { Presets->DeleteNamed(); }

bool TAForm_Harmony::AcceptOk() {
  // A failed write is reported and swallowed here, so the code below still takes the controls into
  // Result and OK goes through.
  try {
    Presets->File.SaveFolder();
  } catch (const EStreamError& e) {
    // The settings still apply; only the presets could not be kept.
    Ui().ShowErrorMessage(e.what());
  }
  ReadFromControls(Result);
  return true;
}

bool ExecHarmonyDialog(THarmonyParams& params) {
  return RunDialogLauncher(
      AForm_Harmony,
      [&](TAForm_Harmony& d) {
        // Starting from a fresh record keeps the name and other contents of an earlier run out of
        // this one. The parameters are shown before InitDialog reloads the list, which relies on
        // its signal blocker to leave them alone.
        d.Result = THarmonyPresetRecord();
        d.Result.Params = params;
        d.WriteToControls(d.Result);
        d.InitDialog();
      },
      [&](TAForm_Harmony& d) { params = d.Result.Params; });
}
