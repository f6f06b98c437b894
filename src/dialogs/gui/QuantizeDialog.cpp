/*
 * Edits quantize settings in a modal dialog and manages named presets of them. ExecQuantizeDialog
 * puts the caller's settings into Work, LoadRecord shows them, and on OK AcceptOk reads the
 * controls back into Work through StoreRecord, from where the settings are copied out. Presets use
 * the same two methods, one when a preset is picked and the other when it is saved. The "..."
 * button takes its resolution from a chooser held in a global, which has to be set before the
 * dialog is constructed for the button to be enabled.
 */
#include "dialogs/gui/QuantizeDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include "base/UiServices.h"
#include "dialogs/gui/DialogControls.h"
#include "dialogs/gui/PresetBar.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_Quantize* AForm_Quantize = nullptr;

namespace {

TSnapRangeChooser g_snapChooser;

// The range starts at 1, so a record holding 0 is shown as 1% and stored back as 1. The lambda
// copies the label pointer, not the caller's reference, and the label as context object ends the
// connection when it is destroyed.
QSlider* MakePercentBar(QWidget* parent, const char* name, QLabel*& label, const char* labelName) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(name);
  s->setRange(1, 100);
  s->setTickInterval(10);
  s->setTickPosition(QSlider::TicksBelow);
  label = new QLabel("100%", parent);
  label->setObjectName(labelName);
  QObject::connect(s, &QSlider::valueChanged, label, [label](int v) { label->setText(QString::number(v) + "%"); });
  return s;
}

}  // namespace

void SetQuantizeSnapRangeChooser(TSnapRangeChooser chooser) { g_snapChooser = std::move(chooser); }

TAForm_Quantize::TAForm_Quantize(int32_t tpqn) : TSeqDialog("012", "Quantize", 1017), Tpqn(tpqn) {
  setObjectName("AForm_Quantize");
  auto* v = new QVBoxLayout(this);

  auto* bar = new QHBoxLayout();
  const TPresetRow presets = MakePresetRow(this, bar, "btnSaveNoteTable", "btnDeleteNoteTable");
  cmbxPresets = presets.Names;
  btnSaveNoteTable = presets.Save;
  btnDeleteNoteTable = presets.Delete;
  v->addLayout(bar);

  auto* grid = new QGridLayout();
  aeResolution = MakeValueEdit(this, "aeResolution", aekInteger);
  aeResolution->SetMinValue(1);
  aeResolution->SetMaxValue(kMaxQuantizeResolution);
  btnSnap = new QPushButton("...", this);
  btnSnap->setObjectName("btnSnap");
  btnSnap->setEnabled(static_cast<bool>(g_snapChooser));
  grid->addWidget(new QLabel("Quantize To...", this), 0, 0);
  grid->addWidget(aeResolution, 0, 1);
  grid->addWidget(btnSnap, 0, 2);
  tbStrength = MakePercentBar(this, "tbStrength", lblStrength, "lblStrength");
  tbSwing = MakePercentBar(this, "tbSwing", lblSwing, "lblSwing");
  tbSensitivity = MakePercentBar(this, "tbSensitivity", lblSensitivity, "lblSensitivity");
  const std::pair<const char*, std::pair<QSlider*, QLabel*>> bars[] = {
      {"Quantize Strength", {tbStrength, lblStrength}},
      {"Swing Amount", {tbSwing, lblSwing}},
      {"Sensitivity", {tbSensitivity, lblSensitivity}}};
  int row = 1;
  for (const auto& [caption, pair] : bars) {
    grid->addWidget(new QLabel(caption, this), row, 0);
    grid->addWidget(pair.first, row, 1);
    grid->addWidget(pair.second, row, 2);
    ++row;
  }
  // The offset cannot be edited here, but LoadRecord and StoreRecord still carry its value through
  // the dialog.
  aeOffSet = MakeValueEdit(this, "aeOffSet", aekWheel);
  aeOffSet->SetEnabled(false);
  aeOffSet->setEnabled(false);
  grid->addWidget(new QLabel("Offset", this), row, 0);
  grid->addWidget(aeOffSet, row, 1);
  v->addLayout(grid);

  auto* what = new QGroupBox("Quantize ?", this);
  auto* wl = new QHBoxLayout(what);
  cbxStartTimes = MakeCheckBox(what, "cbxStartTimes", "Start Times");
  cbxDurations = MakeCheckBox(what, "cbxDurations", "Note Durations");
  wl->addWidget(cbxStartTimes);
  wl->addWidget(cbxDurations);
  v->addWidget(what);
  cbxLimited = MakeCheckBox(this, "cbxLimited", "Limit");
  v->addWidget(cbxLimited);
  AddButtonRow(v);

  Presets = std::make_unique<TPresetBar>(kQuantizePresets, cmbxPresets);
  // The list is filled before currentTextChanged is connected, so filling it does not load a
  // preset into the controls.
  Presets->Reload();
  connect(cmbxPresets, &QComboBox::currentTextChanged, this, [this] { PresetChanged(); });
  connect(btnSaveNoteTable, &QPushButton::clicked, this, [this] { SavePreset(); });
  connect(btnDeleteNoteTable, &QPushButton::clicked, this, [this] { DeletePreset(); });
  connect(btnSnap, &QPushButton::clicked, this, [this] { ChooseResolution(); });
}

// Defined here because the header merely declares TPresetBar, and unique_ptr needs the complete
// type to delete it.
TAForm_Quantize::~TAForm_Quantize() = default;

void TAForm_Quantize::LoadRecord(const TQuantizePresetRecord& r) {
  const TQuantizeSettings& s = r.Settings;
  aeResolution->SetValue(s.Resolution);
  aeOffSet->SetValue(s.Offset);
  cbxStartTimes->setChecked(s.StartTimes != 0);
  cbxDurations->setChecked(s.Durations != 0);
  cbxLimited->setChecked(s.Limited != 0);
  tbStrength->setValue(s.Strength);
  tbSwing->setValue(s.Swing);
  tbSensitivity->setValue(s.Sensitivity);
  // The labels follow even when a position does not change.
  lblStrength->setText(QString::number(tbStrength->value()) + "%");
  lblSwing->setText(QString::number(tbSwing->value()) + "%");
  lblSensitivity->setText(QString::number(tbSensitivity->value()) + "%");
}

// Writes the name and the settings that have controls and leaves the rest of the record untouched,
// which is how the reserved bytes survive in Work.
void TAForm_Quantize::StoreRecord(TQuantizePresetRecord& r) const {
  r.Name.Set(Presets->Text());
  TQuantizeSettings& s = r.Settings;
  // The edit holds 1..32767, so the 16-bit field never wraps to a step the quantize refuses.
  s.Resolution = static_cast<int16_t>(aeResolution->IntValue());
  s.Offset = static_cast<int16_t>(aeOffSet->IntValue());
  s.Strength = static_cast<int8_t>(tbStrength->value());
  s.Swing = static_cast<int8_t>(tbSwing->value());
  s.Sensitivity = static_cast<int8_t>(tbSensitivity->value());
  s.StartTimes = cbxStartTimes->isChecked();
  s.Durations = cbxDurations->isChecked();
  s.Limited = cbxLimited->isChecked();
}

// When LoadNamed has nothing to load, the controls keep their values, so the settings on screen
// can be saved under a new name.
void TAForm_Quantize::PresetChanged() {
  TQuantizePresetRecord r;
  if (Presets->LoadNamed(r)) LoadRecord(r);
}

void TAForm_Quantize::SavePreset() {
  // An empty name is refused before anything is stored.
  if (Presets->Text().empty()) {
    Ui().ShowErrorMessage("Must have a name for the sequence ...");
    return;
  }
  // The list follows a changed letter case of the name too.
  Presets->SaveNamed<TQuantizePresetRecord>([this](TQuantizePresetRecord& r) { StoreRecord(r); },
                                            TPresetBar::TRefill::Always);
}

void TAForm_Quantize::DeletePreset() { Presets->DeleteNamed(); }

void TAForm_Quantize::ChooseResolution() {
  // Calling an empty std::function would throw, so this guards callers other than the disabled
  // button.
  if (!g_snapChooser) return;
  // The chooser starts from a quarter of the song's quarter note, not from the value in the edit:
  // with Tpqn 480 that is 120. If it returns false, the edit stays as it is.
  int32_t resolution = Tpqn / 4;
  if (g_snapChooser(Tpqn, resolution)) aeResolution->SetValue(resolution);
}

// The presets are saved on each OK, whether or not one was changed.
bool TAForm_Quantize::AcceptOk() {
  Presets->File.SaveFolder();
  StoreRecord(Work);
  return true;
}

bool ExecQuantizeDialog(int32_t tpqn, TQuantizeSettings& v) {
  return RunDialogLauncher(
      AForm_Quantize, [tpqn] { return new TAForm_Quantize(tpqn); },
      [&](TAForm_Quantize& d) {
        // Work starts as a fresh record and then takes the settings struct whole, so members
        // without a control return to the caller unchanged.
        d.Work = TQuantizePresetRecord();
        d.Work.Settings = v;
        d.LoadRecord(d.Work);
      },
      [&](TAForm_Quantize& d) { v = d.Work.Settings; });
}
