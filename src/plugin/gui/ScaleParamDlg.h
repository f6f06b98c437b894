#pragma once
// "Scale Parameter" ("033"): one parameter of the card, chosen from the list,
// multiplied in every program by a percentage (0..999). The card's command
// reaches it through Ui().Ask (TScaleParameterFields, plugin/ParamDetails.h). GUI thread.

#include <QDialog>

#include "plugin/ParamDetails.h"

class QLineEdit;
class QListWidget;
class QPushButton;

class TModalForm_ScaleParameter : public QDialog {
  Q_OBJECT
 public:
  explicit TModalForm_ScaleParameter(QWidget* parent = nullptr);
  // OK: closes with OK for a selected row and a percentage 0..999, else says
  // what is missing and stays open.
  void OkClick();

  QListWidget* lbParam = nullptr;
  QLineEdit* edtPercent = nullptr;
  QPushButton* btnOk = nullptr;
  QPushButton* btnCancel = nullptr;
};

// Fills the dialog from the fields, runs it, and on OK writes the choice back.
bool ExecScaleParameterDialog(TScaleParameterFields& fields, QWidget* parent = nullptr);
