#pragma once
// TfrmConvertOldCC ("034"): asks how the controller maps of cards stored by an
// older version are to be produced. The choice is -1 until one of the three
// buttons sets 0, 1 or 2 and closes the dialog; closing without a choice is
// refused. GUI thread, modal.

#include <QDialog>

class QLabel;
class QPushButton;

class TfrmConvertOldCC : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmConvertOldCC(QWidget* parent = nullptr);

  int Choice() const { return Choice_; }
  void Choose(int choice);

  QPushButton* btnNoAct = nullptr;
  QPushButton* btnAsWas = nullptr;
  QPushButton* btnConvert = nullptr;
  QLabel* lblConvertXX = nullptr;
  QLabel* lblConvertX = nullptr;

  void done(int result) override;

 private:
  bool MayClose();
  int Choice_ = -1;
};

// Runs the dialog; the choice (0, 1 or 2).
int ExecConvertOldCCDialog(QWidget* parent = nullptr);
