#include "app/gui/QtUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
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
// The progress window proper arrives with the program shell; until then progress is silent.
void QtUiServices::ShowProgress(int, const std::string&, const std::string&, const std::string&, int) {}
void QtUiServices::SetProgressText(int, const std::string&) {}
void QtUiServices::HideProgress() {}
bool QtUiServices::ProgressCancelled() { return false; }
void QtUiServices::ProcessMessages() { QApplication::processEvents(); }
