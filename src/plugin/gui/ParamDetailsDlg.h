#pragma once
// "Parameter Details" ("031"): a parameter's name, caption, index and
// description, and the controllers mapped to it. Filled from the fields that
// ParameterDetailsFields makes (plugin/ParamDetails.h). GUI thread.

#include <QDialog>

#include "plugin/ParamDetails.h"

class QLabel;
class QListWidget;

class TModalForm_ParameterDetails : public QDialog {
  Q_OBJECT
 public:
  explicit TModalForm_ParameterDetails(QWidget* parent = nullptr);
  // No fields (an index out of range) leaves the designed texts and an empty list.
  void Fill(const TParameterDetailsFields& fields);

  QLabel* lblName = nullptr;
  QLabel* lblGUiCaption = nullptr;
  QLabel* lblIndex = nullptr;
  QLabel* lblDetails = nullptr;
  QListWidget* lbMapped = nullptr;
};

bool ExecParameterDetailsDialog(TParameterDetailsFields& fields, QWidget* parent = nullptr);
