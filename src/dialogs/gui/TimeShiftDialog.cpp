/*
 * Asks for a tick shift and a limit flag, which Load copies from the caller's values into the
 * controls and Store copies back.
 */
#include "dialogs/gui/TimeShiftDialog.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "dialogs/gui/DialogControls.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_TimeShift* AForm_TimeShift = nullptr;

// No help topic: the Help button asks for topic 0, which shows nothing.
TAForm_TimeShift::TAForm_TimeShift() : TSeqDialog("119", "Shift Notes", 0) {
  setObjectName("AForm_TimeShift");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  aeTimeShift = MakeValueEdit(this, "aeTimeShift", aekInteger);
  AddLabelledRow(grid, "Shift By ...", aeTimeShift);
  v->addLayout(grid);
  cbxLimited = MakeCheckBox(this, "cbxLimited", "Limit");
  v->addWidget(cbxLimited);
  AddButtonRow(v);
}

void TAForm_TimeShift::Load(const TTimeShiftValues& v) {
  aeTimeShift->SetValue(v.Ticks);
  cbxLimited->setChecked(v.Limit);
}

void TAForm_TimeShift::Store(TTimeShiftValues& v) const {
  v.Ticks = aeTimeShift->IntValue();
  v.Limit = cbxLimited->isChecked();
}

bool TAForm_TimeShift::AcceptOk() {
  // The limit box has no say here: 0 ticks cancels even when it is checked, while 5 or -5 is
  // accepted.
  if (aeTimeShift->IntValue() != 0) return true;
  SetModalResult(kModalCancel);
  return false;
}

bool ExecTimeShiftDialog(TTimeShiftValues& v) {
  // Both callbacks use the caller's v, so the edited values land there without a separate result.
  return RunDialogLauncher(
      AForm_TimeShift, [&](TAForm_TimeShift& d) { d.Load(v); }, [&](TAForm_TimeShift& d) { d.Store(v); });
}
