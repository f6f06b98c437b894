/*
 * Edits a transposition amount and two flags in a modal dialog. The launcher gets two callbacks,
 * one copying the caller's values into the controls and one copying them back. The controls hold
 * the only working state, so Store reads whatever they show at that moment.
 */
#include "dialogs/gui/TransposeDialog.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "dialogs/gui/DialogControls.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_Transpose* AForm_Transpose = nullptr;

TAForm_Transpose::TAForm_Transpose() : TSeqDialog("121", "Transpose Notes", 1019) {
  setObjectName("AForm_Transpose");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  aeTransposeBy = MakeValueEdit(this, "aeTransposeBy", aekAudioCommon);
  aeTransposeBy->SetIncrement(1);
  AddLabelledRow(grid, "Transpose By ...", aeTransposeBy);
  v->addLayout(grid);
  cbxDiatonic = MakeCheckBox(this, "cbxDiatonic", "Transpose To Key Signature");
  cbxLimited = MakeCheckBox(this, "cbxLimited", "Limit");
  v->addWidget(cbxDiatonic);
  v->addWidget(cbxLimited);
  AddButtonRow(v);
}

void TAForm_Transpose::Load(const TTransposeValues& v) {
  aeTransposeBy->SetValue(v.Amount);
  cbxDiatonic->setChecked(v.ToKeySignature);
  cbxLimited->setChecked(v.Limit);
}

void TAForm_Transpose::Store(TTransposeValues& v) const {
  v.Amount = aeTransposeBy->IntValue();
  v.ToKeySignature = cbxDiatonic->isChecked();
  v.Limit = cbxLimited->isChecked();
}

// The flags are not looked at: with amount 0, a changed check box alone still ends in the Cancel
// result, while -3 or 5 returns true.
bool TAForm_Transpose::AcceptOk() {
  if (aeTransposeBy->IntValue() != 0) return true;
  SetModalResult(kModalCancel);
  return false;
}

bool ExecTransposeDialog(TTransposeValues& v) {
  return RunDialogLauncher(
      AForm_Transpose, [&](TAForm_Transpose& d) { d.Load(v); }, [&](TAForm_Transpose& d) { d.Store(v); });
}
