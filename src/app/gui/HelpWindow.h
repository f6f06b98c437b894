#pragma once
// The help viewer: one window with a text browser over the local HTML pages,
// made at the first help request that finds its page.

#include <QPointer>
#include <QString>
#include <QWidget>

class QTextBrowser;

class THelpWindow : public QWidget {
  Q_OBJECT
 public:
  THelpWindow();
  void ShowPage(const QString& fileName, const QString& topic);
  QTextBrowser* Browser() const { return Browser_; }
  // The file of the page shown last.
  QString PageFile() const { return PageFile_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void KeepUsable();
  QTextBrowser* Browser_;
  QString PageFile_;
  QPointer<QWidget> Owner_;
};

// Installs the window as the help component's viewer.
void InstallHelpWindow();
// The window while it exists.
THelpWindow* HelpWindow();
