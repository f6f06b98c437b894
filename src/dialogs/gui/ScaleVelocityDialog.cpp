/*
 * Builds the form for scaling velocities and moves five values between a TScaleVelocityValues
 * record and its controls. ExecScaleVelocityDialog gives RunDialogLauncher the shared form pointer
 * and two callbacks, one filling the controls through Load and one reading them back through
 * Store. Load and Store mirror each other, so a new field has to be added to both.
 */
#include "dialogs/gui/ScaleVelocityDialog.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "dialogs/gui/DialogControls.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_ScaleVelocity* AForm_ScaleVelocity = nullptr;

TAForm_ScaleVelocity::TAForm_ScaleVelocity() : TSeqDialog("084", "Scale Velocities", 1020) {
  setObjectName("AForm_ScaleVelocity");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  aeStart = MakeValueEdit(this, "aeStart", aekScaleVel);
  aeEnd = MakeValueEdit(this, "aeEnd", aekScaleVel);
  AddLabelledRow(grid, "Start", aeStart);
  AddLabelledRow(grid, "End", aeEnd);
  v->addLayout(grid);
  cbxLimited = MakeCheckBox(this, "cbxLimited", "Limit");
  cbxPercentages = MakeCheckBox(this, "cbxPercentages", "Percentages");
  cbxRandom = MakeCheckBox(this, "cbxRandom", "Random");
  v->addWidget(cbxLimited);
  v->addWidget(cbxPercentages);
  v->addWidget(cbxRandom);
  AddButtonRow(v);
}

void TAForm_ScaleVelocity::Load(const TScaleVelocityValues& v) {
  aeStart->SetValue(v.Start);
  aeEnd->SetValue(v.End);
  cbxLimited->setChecked(v.Limit);
  cbxPercentages->setChecked(v.Percentages);
  cbxRandom->setChecked(v.Random);
}

void TAForm_ScaleVelocity::Store(TScaleVelocityValues& v) const {
  v.Start = aeStart->IntValue();
  v.End = aeEnd->IntValue();
  v.Limit = cbxLimited->isChecked();
  v.Percentages = cbxPercentages->isChecked();
  v.Random = cbxRandom->isChecked();
}

// Both callbacks capture v by reference, so they may be used only while this call is running.
bool ExecScaleVelocityDialog(TScaleVelocityValues& v) {
  return RunDialogLauncher(
      AForm_ScaleVelocity, [&](TAForm_ScaleVelocity& d) { d.Load(v); },
      [&](TAForm_ScaleVelocity& d) { d.Store(v); });
}
