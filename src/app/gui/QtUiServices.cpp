#include "app/gui/QtUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QDesktopServices>
#include <QMessageBox>
#include <QUrl>

#include "app/gui/FoundFilesDialog.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/ProgressWindow.h"
#include "ui/gui/QtText.h"

namespace {
QWidget* Parent() { return QApplication::activeWindow(); }
}  // namespace

void QtUiServices::ShowErrorMessage(const std::string& text) {
  QMessageBox::critical(Parent(), QApplication::applicationName(), Q(text));
}
void QtUiServices::ShowInfoMessage(const std::string& text) {
  QMessageBox::information(Parent(), QApplication::applicationName(), Q(text));
}
bool QtUiServices::ConfirmYesNo(const std::string& text) {
  return QMessageBox::question(Parent(), QApplication::applicationName(), Q(text),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
TUiAnswer QtUiServices::AskYesNoCancel(const std::string& text) {
  auto r = QMessageBox::question(Parent(), QApplication::applicationName(), Q(text),
                                 QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
  return r == QMessageBox::Yes ? TUiAnswer::Yes : r == QMessageBox::No ? TUiAnswer::No : TUiAnswer::Cancel;
}
bool QtUiServices::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  QString r = QInputDialog::getText(Parent(), Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  if (ok) value = r.toStdString();
  return ok;
}
bool QtUiServices::OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) {
  QString r = QFileDialog::getOpenFileName(Parent(), Q(title), Q(fileName), Q(filter));
  if (r.isEmpty()) return false;
  fileName = r.toStdString();
  return true;
}
bool QtUiServices::SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) {
  QString r = QFileDialog::getSaveFileName(Parent(), Q(title), Q(fileName), Q(filter));
  if (r.isEmpty()) return false;
  fileName = r.toStdString();
  return true;
}
bool QtUiServices::ChooseFolder(const std::string& title, std::string& folder) {
  QString r = QFileDialog::getExistingDirectory(Parent(), Q(title), Q(folder));
  if (r.isEmpty()) return false;
  folder = r.toStdString();
  return true;
}
void QtUiServices::ShowProgress(int position, const std::string& caption, const std::string& task,
                                const std::string& status, int refreshIntervalMs) {
  CreateSharedProgressWindow();
  ProgressWindow()->ShowState(position, Q(caption), Q(task), Q(status), refreshIntervalMs);
}
void QtUiServices::SetProgressText(int position, const std::string& text) {
  if (TdsProgress* p = ProgressWindow()) p->UpdateState(position, Q(text));
}
void QtUiServices::HideProgress() {
  if (TdsProgress* p = ProgressWindow()) p->HideState();
}
bool QtUiServices::ProgressCancelled() {
  TdsProgress* p = ProgressWindow();
  return p && p->Cancelled();
}
void QtUiServices::CreateProgressWindow() { CreateSharedProgressWindow(); }
void QtUiServices::FreeProgressWindow() { FreeSharedProgressWindow(); }

std::string QtUiServices::SelectFoundFile(const std::vector<std::string>& hits) {
  TAForm_FoundFiles dialog(hits, Parent());
  return dialog.exec() == QDialog::Accepted ? dialog.GetSelectedFile() : std::string();
}

void QtUiServices::SetBusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

bool QtUiServices::OpenUrl(const std::string& url) { return QDesktopServices::openUrl(QUrl(Q(url))); }

void QtUiServices::ProcessMessages() { QApplication::processEvents(); }

bool QtUiServices::ExecuteDialog(const std::string& dialog, TDialogFields& fields) {
  return RunQtDialog(dialog, fields, Parent());
}
