#pragma once
// "Plugin Parameters List" over the fields of the control orders command
// (designer/ControlOrders.h): the rows in parameter order; the selected rows
// move up or down, one row or ten, and the numbers shown stay consecutive in
// the new row order. GUI thread.

#include <QDialog>
#include <vector>

#include "designer/ControlOrders.h"

class QListWidget;
class QPushButton;

class TfrmControlOrders : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmControlOrders(const TControlOrdersFields& fields, QWidget* parent = nullptr);
  void FillList();
  // Moves every selected row by delta rows (held to the list's ends).
  void MoveSelected(int delta);
  const TControlOrdersFields& Fields() const { return Fields_; }

  QListWidget* lb1;
  QPushButton *btnOk, *btnCancel, *btnHelp, *Button1, *Button2, *Button3, *QuickButton1, *QuickButton2;
  std::vector<bool> Selection;

 private:
  TControlOrdersFields Fields_;
};

// Shows the dialog over fields; true on OK, with the order the user left.
bool ExecControlOrdersDialog(TControlOrdersFields& fields, QWidget* parent = nullptr);
