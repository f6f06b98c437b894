/*
 * Turns the program's requests to the user into Qt windows: message boxes, text and file prompts,
 * the shared progress window and the registered typed dialogs. Text arrives as std::string, goes
 * through Q() on the way in and toStdString() on the way out. Prompts that take a string by
 * reference use it as the starting value and write it on acceptance, so a cancelled prompt leaves
 * the caller's string as it was. Message boxes and prompts block until answered.
 */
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
// Null when no window of the program is active; a dialog then opens as a top-level window without
// a parent.
QWidget* Parent() { return QApplication::activeWindow(); }

// The first pattern's extension of a filter ("Wave Files (*.wav)" gives
// "wav"); none where it holds a wildcard or there is no pattern.
QString FilterExtension(const QString& filter) {
  // Searching for the last parentheses keeps ones in the description out of it: "Sound (old)
  // (*.wav *.ogg)" gives "wav".
  const int open = filter.lastIndexOf('(');
  const int close = filter.lastIndexOf(')');
  // Also covers a missing closing parenthesis, where close is -1.
  if (open < 0 || close < open) return {};
  const QString first = filter.mid(open + 1, close - open - 1).simplified().section(' ', 0, 0);
  if (!first.startsWith("*.")) return {};
  const QString ext = first.mid(2);
  if (ext.isEmpty() || ext.contains('*') || ext.contains('?') || ext.contains('[')) return {};
  return ext;
}
}  // namespace

QString QtFileFilter(const std::string& filter) {
  const QString text = Q(filter);
  if (!text.contains('|')) return text;
  // "Description|*.a;*.b|Other|*.c": pairs of a description and its patterns.
  const QStringList parts = text.split('|');
  QStringList filters;
  // Steps over pairs, with the description at i and its patterns at i + 1.
  // "Songs|*.a;*.b|Other|*.c" becomes "Songs (*.a *.b);;Other (*.c)".
  for (int i = 0; i < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    // An odd number of parts leaves a last description without patterns; it is passed on as
    // written, and an empty one, as after a trailing '|', is dropped.
    if (i + 1 >= parts.size()) {
      if (!description.isEmpty()) filters << description;
      break;
    }
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    for (QString& p : patterns) p = p.trimmed();
    // A description that names its patterns already ("Modules(*.sci)") keeps its words only.
    if (const int open = description.indexOf('('); open >= 0 && description.endsWith(')'))
      description = description.left(open).trimmed();
    // Without words of its own the entry is labelled by its patterns: "|*.wav" gives "*.wav
    // (*.wav)".
    if (description.isEmpty()) description = patterns.join(' ');
    filters << description + " (" + patterns.join(' ') + ")";
  }
  return filters.join(";;");
}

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
  // Closing the box with Escape counts as its Cancel button, so leaving without a choice gives
  // Cancel.
  return r == QMessageBox::Yes ? TUiAnswer::Yes : r == QMessageBox::No ? TUiAnswer::No : TUiAnswer::Cancel;
}
bool QtUiServices::InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
  bool ok = false;
  QString r = QInputDialog::getText(Parent(), Q(caption), Q(prompt), QLineEdit::Normal, Q(value), &ok);
  // The flag tells OK from Cancel, not the text: an emptied field confirmed with OK still returns
  // true and clears value.
  if (ok) value = r.toStdString();
  return ok;
}
bool QtUiServices::OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) {
  // The incoming fileName sets where the dialog starts, so a caller can pass a folder or a full
  // path. Cancel comes back as an empty string.
  QString r = QFileDialog::getOpenFileName(Parent(), Q(title), Q(fileName), QtFileFilter(filter));
  if (r.isEmpty()) return false;
  fileName = r.toStdString();
  return true;
}
bool QtUiServices::SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) {
  // Built by hand rather than through getSaveFileName(), because the default suffix has to follow
  // the filter while the dialog is open.
  QFileDialog dialog(Parent(), Q(title), Q(fileName), QtFileFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without its type gets the type chosen in the list, before
  // the dialog asks whether to replace a file of that name.
  dialog.setDefaultSuffix(FilterExtension(dialog.selectedNameFilter()));
  // The lambda holds the dialog by reference; with the dialog as context object too, the
  // connection ends with it.
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& f) { dialog.setDefaultSuffix(FilterExtension(f)); });
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString r = dialog.selectedFiles().first();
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
  // ProgressWindow() is used without a null check on the next line, so this call has to come
  // first. The other progress calls accept that there is no window and do nothing.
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
  // Without a progress window nothing counts as cancelled.
  return p && p->Cancelled();
}
void QtUiServices::CreateProgressWindow() { CreateSharedProgressWindow(); }
void QtUiServices::FreeProgressWindow() { FreeSharedProgressWindow(); }

std::string QtUiServices::SelectFoundFile(const std::vector<std::string>& hits) {
  TAForm_FoundFiles dialog(hits, Parent());
  // An empty string stands for a cancelled choice.
  return dialog.exec() == QDialog::Accepted ? dialog.GetSelectedFile() : std::string();
}

// Qt keeps override cursors on a stack, so a call with true needs its own call with false. Two
// calls with true and one with false leave the wait cursor showing.
void QtUiServices::SetBusyCursor(bool busy) {
  if (busy)
    QApplication::setOverrideCursor(Qt::WaitCursor);
  else
    QApplication::restoreOverrideCursor();
}

bool QtUiServices::OpenUrl(const std::string& url) { return QDesktopServices::openUrl(QUrl(Q(url))); }

// Pending input and timers are handled inside this call, so slots may run, and state may change,
// before it returns to the caller.
void QtUiServices::ProcessMessages() { QApplication::processEvents(); }

// fields must point to an object of exactly the given type, because the registered runner casts
// the pointer back without a check.
bool QtUiServices::RunDialog(std::type_index type, void* fields) { return RunQtTypedDialog(type, fields, Parent()); }
