/*
 * Edits the song's meter and key changes through two modal dialogs, one nested in the other. The
 * list dialog opens the single-measure dialog for New and Modify, and each has its own model over
 * the same sequencer list, so an entry applied in the inner dialog shows as soon as the outer one
 * refills. The list dialog's model also records whether anything changed, which decides whether OK
 * counts as OK. Any other result makes the launcher restore the list.
 */
#include "dialogs/gui/MeterKeyDialogs.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QSpinBox>
#include <QVBoxLayout>

#include "sequencer/Sequencer.h"
#include "song/MeterKeys.h"

TAForm_MeterKeys* AForm_MeterKeys = nullptr;
// Set only while ExecMeterKeyListDlg runs; it points at the dialog without owning it.
TAForm_MeterKeyList* AForm_MeterKeyList = nullptr;

TAForm_MeterKeys::TAForm_MeterKeys(TSequencer& sequencer)
    : TSeqDialog("064", "Meter/Key", 1068), Model_(*sequencer.MeterKeys) {
  setObjectName("AForm_MeterKeys");
  auto* v = new QVBoxLayout(this);
  auto* top = new QFormLayout();
  MeasureNumEdit = new QSpinBox(this);
  MeasureNumEdit->setObjectName("MeasureNumEdit");
  // The spin box clamps to this range, so AcceptOk cannot pass on a measure below 1 or above the
  // maximum.
  MeasureNumEdit->setRange(1, kMaxMeterMeasure);
  MeasureNumEdit->setValue(1);
  top->addRow("At Measure", MeasureNumEdit);
  v->addLayout(top);

  auto* meter = new QGroupBox("&Meter", this);
  auto* mf = new QFormLayout(meter);
  BPMEdit = new QSpinBox(meter);
  BPMEdit->setObjectName("BPMEdit");
  BPMEdit->setRange(1, kMaxMeterBeats);
  BPMEdit->setValue(4);
  mf->addRow("Beats Per Measure", BPMEdit);
  BVCombo = new QComboBox(meter);
  BVCombo->setObjectName("BVCombo");
  mf->addRow("Beat Value", BVCombo);
  v->addWidget(meter);

  auto* key = new QGroupBox("&Key Signature", this);
  auto* kl = new QVBoxLayout(key);
  KeySigCombo = new QComboBox(key);
  KeySigCombo->setObjectName("KeySigCombo");
  kl->addWidget(KeySigCombo);
  v->addWidget(key);
  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  if (btnHelp) btnHelp->setText("&Help");
}

// The model looks up the values first and the controls copy them. Each combo item carries its
// number as item data, so the selection is found by value and not by its text or place. A value
// that is not offered gives index -1, which leaves the combo without a selection.
void TAForm_MeterKeys::Load(int32_t measure) {
  Model_.Load(measure);
  MeasureNumEdit->setValue(Model_.Measure);
  BPMEdit->setValue(Model_.Beats);
  // Without the clear, a second Load would append the choices again.
  BVCombo->clear();
  for (int bv : Model_.BeatValues()) BVCombo->addItem(QString::fromStdString(TMeterKeyEdit::BeatValueText(bv)), bv);
  BVCombo->setCurrentIndex(BVCombo->findData(Model_.BeatValue));
  KeySigCombo->clear();
  for (int k : Model_.Keys()) KeySigCombo->addItem(QString::fromStdString(MeterKeyText(k)), k);
  KeySigCombo->setCurrentIndex(KeySigCombo->findData(Model_.Key));
}

bool TAForm_MeterKeys::AcceptOk() {
  Model_.Measure = MeasureNumEdit->value();
  Model_.Beats = BPMEdit->value();
  // With nothing selected currentData() would convert to 0, so the model keeps the value it loaded
  // instead.
  if (BVCombo->currentIndex() >= 0) Model_.BeatValue = BVCombo->currentData().toInt();
  if (KeySigCombo->currentIndex() >= 0) Model_.Key = KeySigCombo->currentData().toInt();
  return Model_.Apply();
}

// The store step is empty because AcceptOk has already written the controls through the model.
bool ExecMeterKeysDlg(TSequencer& sequencer, int32_t measure) {
  return RunDialogLauncher(
      AForm_MeterKeys, [&sequencer] { return new TAForm_MeterKeys(sequencer); },
      [measure](TAForm_MeterKeys& d) { d.Load(measure); }, [](TAForm_MeterKeys&) {});
}

TAForm_MeterKeyList::TAForm_MeterKeyList(TSequencer& sequencer)
    : TSeqDialog("065", "Meter/Keys", 0), Seq_(sequencer), Model_(*sequencer.MeterKeys) {
  setObjectName("AForm_MeterKeyList");
  auto* v = new QVBoxLayout(this);
  auto* row = new QHBoxLayout();
  LBMeterKeys = new QListWidget(this);
  LBMeterKeys->setObjectName("LBMeterKeys");
  LBMeterKeys->setMinimumSize(260, 160);
  row->addWidget(LBMeterKeys);
  auto* buttons = new QVBoxLayout();
  auto button = [this, buttons](const char* name, const char* text, void (TAForm_MeterKeyList::*click)()) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of these.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, click] { (this->*click)(); });
    buttons->addWidget(b);
    return b;
  };
  btnNew = button("btnNew", "New", &TAForm_MeterKeyList::NewClick);
  btnDelete = button("btnDelete", "Delete", &TAForm_MeterKeyList::DeleteClick);
  btnModify = button("btnModify", "Modify", &TAForm_MeterKeyList::ModifyClick);
  buttons->addStretch();
  row->addLayout(buttons);
  v->addLayout(row);
  AddButtonRow(v);
  btnOK->setText("&Ok");
  btnCancel->setText("&Cancel");
  connect(LBMeterKeys, &QListWidget::itemDoubleClicked, this, [this] { ModifyClick(); });
  FillList();
}

void TAForm_MeterKeyList::FillList() {
  // The row is read before clear(), which resets it to -1. After deleting the last of three lines
  // the old row 2 fails the test against a count of 2, and no line is selected.
  const int row = LBMeterKeys->currentRow();
  LBMeterKeys->clear();
  for (const std::string& line : Model_.Lines()) LBMeterKeys->addItem(QString::fromStdString(line));
  if (row >= 0 && row < LBMeterKeys->count()) LBMeterKeys->setCurrentRow(row);
}

void TAForm_MeterKeyList::NewClick() {
  if (!ExecMeterKeysDlg(Seq_, 0)) return;
  // The inner dialog wrote through its own model, so this one has to be told of the change.
  // DeleteClick needs no such call, as it deletes through this model.
  Model_.Edited();
  FillList();
}

void TAForm_MeterKeyList::ModifyClick() {
  const int row = LBMeterKeys->currentRow();
  if (row < 0 || row >= Model_.Count()) return;
  if (!ExecMeterKeysDlg(Seq_, Model_.MeasureOf(row))) return;
  Model_.Edited();
  FillList();
}

void TAForm_MeterKeyList::DeleteClick() {
  const int row = LBMeterKeys->currentRow();
  if (row < 0 || !Model_.Delete(row)) return;
  FillList();
}

bool TAForm_MeterKeyList::AcceptOk() {
  // Closing without a change records no undo step.
  if (!Model_.Changed()) {
    // Returning false stops the normal OK, and the cancel result makes the launcher return false.
    SetModalResult(kModalCancel);
    return false;
  }
  return true;
}

bool ExecMeterKeyListDlg(TSequencer& sequencer, QWidget* owner) {
  std::unique_ptr<TAForm_MeterKeyList> dlg(new TAForm_MeterKeyList(sequencer));
  // The flags are passed on because setParent with a parent alone resets them, and the dialog
  // would become a plain child widget inside owner.
  if (owner) dlg->setParent(owner, dlg->windowFlags());
  AForm_MeterKeyList = dlg.get();
  const bool ok = dlg->Exec() == kModalOk;
  if (!ok) dlg->Model().Restore();
  AForm_MeterKeyList = nullptr;
  return ok;
}
