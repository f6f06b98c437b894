/*
 * Asks for a parameter and a percentage and returns both through the caller's fields.
 * ExecScaleParameterDialog fills the widgets, runs the dialog modally and reads them back; OkClick
 * lets it close with OK only after ScaleChoiceAccepted has agreed, so the values read back have
 * passed that check.
 */
#include "plugin/gui/ScaleParamDlg.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "plugin/ParamDetails.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QuickButtonX.h"

TModalForm_ScaleParameter::TModalForm_ScaleParameter(QWidget* parent) : QDialog(parent) {
  setObjectName("ModalForm_ScaleParameter");
  setWindowTitle(QString::fromStdString(MakeWindowCaption("033", "Scale Parameter")));
  auto* grid = new QGridLayout(this);
  lbParam = new QListWidget(this);
  lbParam->setObjectName("lbParam");
  edtPercent = new QLineEdit("100", this);
  edtPercent->setObjectName("edtPercent");
  btnOk = MakeDialogButton(this, "&Ok");
  btnOk->setObjectName("btnOk");
  btnOk->setDefault(true);
  btnCancel = MakeDialogButton(this, "&Cancel");
  btnCancel->setObjectName("btnCancel");
  grid->addWidget(new QLabel("Param", this), 0, 0, 1, 2);
  grid->addWidget(lbParam, 1, 0, 1, 2);
  grid->addWidget(new QLabel("Percentage (0..1000)", this), 2, 0, 1, 2);
  grid->addWidget(edtPercent, 3, 0, 1, 2);
  grid->addWidget(new QLabel("Scales the selected parameter by percentage for all presets.", this), 4, 0, 1, 2);
  grid->addWidget(new QLabel("Mostly used for adjusting gains.", this), 5, 0, 1, 2);
  grid->addWidget(btnOk, 6, 0);
  grid->addWidget(btnCancel, 6, 1);
  // Goes to OkClick rather than straight to accept, so the choice is checked before the dialog
  // closes.
  connect(btnOk, &QPushButton::clicked, this, &TModalForm_ScaleParameter::OkClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TModalForm_ScaleParameter::OkClick() {
  const int32_t percent = ScalePercentValue(edtPercent->text().trimmed().toStdString());
  // A list can have a current item that is not selected; that counts as no choice and gives -1, as
  // an empty list does.
  const int32_t row = lbParam->currentItem() && lbParam->currentItem()->isSelected() ? lbParam->currentRow() : -1;
  if (!ScaleChoiceAccepted(row, percent)) {
    ShowInfoMessage("Select a parameter and check the percentage");
    return;
  }
  accept();
}

bool ExecScaleParameterDialog(TScaleParameterFields& fields, QWidget* parent) {
  TModalForm_ScaleParameter dialog(parent);
  for (const std::string& name : fields.Names) dialog.lbParam->addItem(QString::fromStdString(name));
  // An index outside the list, such as -1 or 5 with five names, is ignored.
  if (fields.Index >= 0 && fields.Index < dialog.lbParam->count()) dialog.lbParam->setCurrentRow(fields.Index);
  // An empty text keeps the 100 set in the constructor.
  if (!fields.Percent.empty()) dialog.edtPercent->setText(QString::fromStdString(fields.Percent));
  // Leaves before the fields are written, so a cancelled dialog keeps the caller's values.
  if (dialog.exec() != QDialog::Accepted) return false;
  fields.Index = dialog.lbParam->currentRow();
  fields.Percent = dialog.edtPercent->text().trimmed().toStdString();
  return true;
}
