#pragma once
// "Plugin Parameters List": the design's value controls in parameter order;
// the selected rows move up or down, one row or ten, and the orders stay
// consecutive in the new row order. GUI thread.

#include <QDialog>
#include <vector>

class QListWidget;
class QPushButton;
class TSPGuiController;
class TSPList;

class TfrmControlOrders : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmControlOrders(TSPList& list, QWidget* parent = nullptr);
  // The controls by order, their orders made consecutive from the first one's.
  void Setup();
  void FillList();
  // Moves every selected row by delta rows (held to the list's ends).
  void MoveSelected(int delta);
  const std::vector<TSPGuiController*>& Controls() const { return Controls_; }

  QListWidget* lb1;
  QPushButton *btnOk, *btnCancel, *btnHelp, *Button1, *Button2, *Button3, *QuickButton1, *QuickButton2;
  std::vector<bool> Selection;

 private:
  void Collect();
  TSPList& List_;
  std::vector<TSPGuiController*> Controls_;
};

// Shows the dialog for the design of the list, then has the master renumber
// the parameters and compile, whatever the answer.
void ControlOrdersDialog(TSPList& list, QWidget* parent = nullptr);
