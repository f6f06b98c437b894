#pragma once
// "Quick Help" ("036"): how the card panels' controls are used, and a button
// that opens the card's own web page in the desktop's web browser (disabled
// when the card has none). GUI thread.

#include <QDialog>
#include <string>

class QPlainTextEdit;
class QPushButton;

class TModalForm_QuickHelp : public QDialog {
  Q_OBJECT
 public:
  explicit TModalForm_QuickHelp(QWidget* parent = nullptr);
  void SetAddress(const std::string& address);
  // Opens the address (UiServices::OpenUrl) and closes with OK; when the
  // browser cannot be started it says so and stays open.
  void QuickButton1Click();

  QPushButton* QuickButton1 = nullptr;
  QPlainTextEdit* memo = nullptr;
  std::string Address;
};

extern const char* const kQuickHelpText;
extern const char* const kQuickHelpNoBrowser;

bool ExecQuickHelpDialog(const std::string& address, QWidget* parent = nullptr);
