/*
 * Edits a percentage and three flags for scaling note lengths. AcceptOk and ExecLengthPctDialog
 * test the percentage separately: the first turns away only zero, the second reports success only
 * above zero. Percent is read apart from the flags because the launcher may store it without them.
 */
#include "dialogs/gui/LengthPctDialog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/gui/DialogControls.h"
#include "ui/TextFormatting.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_LengthPct* AForm_LengthPct = nullptr;

TAForm_LengthPct::TAForm_LengthPct() : TSeqDialog("057", "Length", 1033) {
  setObjectName("AForm_LengthPct");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  aeLengthPct = MakeTextEdit(this, "aeLengthPct");
  AddLabelledRow(grid, "Scale By (%)", aeLengthPct);
  v->addLayout(grid);
  cbxLimited = MakeCheckBox(this, "cbxLimited", "Limit");
  cbxStartTimes = MakeCheckBox(this, "cbxStartTimes", "Start Times");
  cbxDurations = MakeCheckBox(this, "cbxDurations", "Durations");
  v->addWidget(cbxLimited);
  v->addWidget(cbxStartTimes);
  v->addWidget(cbxDurations);
  AddButtonRow(v);
}

void TAForm_LengthPct::Load(const TLengthPercentValues& v) {
  aeLengthPct->setText(QString::number(v.Percent));
  cbxLimited->setChecked(v.Limit);
  cbxDurations->setChecked(v.Durations);
  cbxStartTimes->setChecked(v.StartTimes);
}

int32_t TAForm_LengthPct::Percent() const { return SafeStrToInt(aeLengthPct->text().toStdString()); }

void TAForm_LengthPct::StoreFlags(TLengthPercentValues& v) const {
  v.Limit = cbxLimited->isChecked();
  v.Durations = cbxDurations->isChecked();
  v.StartTimes = cbxStartTimes->isChecked();
}

bool TAForm_LengthPct::AcceptOk() {
  if (Percent() != 0) return true;
  SetModalResult(kModalCancel);
  return false;
}

bool ExecLengthPctDialog(TLengthPercentValues& v) {
  // Stands in for the launcher's own result and starts false, so a cancelled dialog answers false.
  // With 50 the percentage and flags are stored and the answer is true. With -50 AcceptOk lets it
  // pass, v.Percent becomes -50, the flags keep their old values and the answer is false.
  bool positive = false;
  RunDialogLauncher(AForm_LengthPct, [&](TAForm_LengthPct& d) { d.Load(v); },
                    [&](TAForm_LengthPct& d) {
                      v.Percent = d.Percent();
                      positive = v.Percent > 0;
                      if (positive) d.StoreFlags(v);
                    });
  return positive;
}
