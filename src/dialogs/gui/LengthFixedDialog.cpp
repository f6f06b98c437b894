/*
 * Lets the user edit a fixed note length and its limiter flag. ExecLengthFixedDialog shows the
 * caller's record through Load, AcceptOk judges the typed length, and Store copies both controls
 * back into the same record.
 */
#include "dialogs/gui/LengthFixedDialog.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include "dialogs/gui/DialogControls.h"
#include "ui/TextFormatting.h"
#include "ui/gui/QuickCtrls1.h"

TAForm_LengthFixed* AForm_LengthFixed = nullptr;

// No number before the caption and no help topic.
TAForm_LengthFixed::TAForm_LengthFixed() : TSeqDialog("", "Length Fixed", 0) {
  setObjectName("AForm_LengthFixed");
  auto* v = new QVBoxLayout(this);
  auto* grid = new QGridLayout();
  aeLengthFixed = MakeTextEdit(this, "aeLengthFixed");
  AddLabelledRow(grid, "Length", aeLengthFixed);
  v->addLayout(grid);
  cbxLimited = MakeCheckBox(this, "cbxLimited", "Limit");
  v->addWidget(cbxLimited);
  AddButtonRow(v);
}

void TAForm_LengthFixed::Load(const TFixedLengthValues& v) {
  aeLengthFixed->setText(QString::number(v.Length));
  cbxLimited->setChecked(v.Limit);
}

void TAForm_LengthFixed::Store(TFixedLengthValues& v) const {
  v.Length = SafeStrToInt(aeLengthFixed->text().toStdString());
  v.Limit = cbxLimited->isChecked();
}

// Parses the same text as Store, so a length that passes here is the one stored. "240" passes; "0"
// and "-5" set the cancel result and return false.
bool TAForm_LengthFixed::AcceptOk() {
  if (SafeStrToInt(aeLengthFixed->text().toStdString()) > 0) return true;
  SetModalResult(kModalCancel);
  return false;
}

bool ExecLengthFixedDialog(TFixedLengthValues& v) {
  return RunDialogLauncher(
      AForm_LengthFixed, [&](TAForm_LengthFixed& d) { d.Load(v); }, [&](TAForm_LengthFixed& d) { d.Store(v); });
}
