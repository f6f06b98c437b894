#pragma once
// The small modal box that edits a free text: a memo and the buttons "Ok"
// and "X". Stays on top. GUI thread.

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmGetText : public QDialog {
 public:
  explicit TfrmGetText(QWidget* owner = nullptr);

  QLabel* Label1 = nullptr;
  QPlainTextEdit* moText = nullptr;
  QPushButton* QuickButton2 = nullptr;  // "Ok": modal result 1
  QPushButton* QuickButton1 = nullptr;  // "X": cancel
};
