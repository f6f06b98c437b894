/*
 * Carries the modal run and the small services the edit dialogs share. Exec shows the dialog and
 * blocks in a local event loop; buttons, Escape and closing the window record a result in Result_
 * and quit that loop through Loop_, after which Exec hides the dialog and returns the result. OK
 * must first get past AcceptOk. The help and opened hooks are global to the program and may be
 * empty, so they are tested before each call.
 */
#include "dialogs/gui/DialogConventions.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <climits>
#include <cstdlib>

#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "ui/WindowCaption.h"
#include "ui/gui/QtText.h"

namespace {

std::function<void(int)> g_help;
std::function<void(TSeqDialog&)> g_openedHook;

}  // namespace

std::string DialogCaption(const std::string& number, const std::string& caption) {
  return MakeWindowCaption(number, caption);
}

void SetSequencerDialogHelp(std::function<void(int)> help) { g_help = std::move(help); }

void ShowSequencerDialogHelp(int context) {
  if (g_help && context > 0) g_help(context);
}

bool TryTextToInt(const std::string& text, int32_t& value) {
  // Bytes up to the space count as blanks, tabs and line ends included. The unsigned cast matters
  // where char is signed: bytes of non-ASCII letters would turn negative and be trimmed as blanks.
  size_t a = 0, b = text.size();
  while (a < b && static_cast<unsigned char>(text[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(text[b - 1]) <= ' ') --b;
  std::string t = text.substr(a, b - a);
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  // Refuses an empty text or a lone sign, and caps the digits at 12 so that strtoll cannot
  // overflow. Leading zeros count: twelve digits ending in 7 give 7, thirteen are refused.
  if (i >= t.size() || t.size() - i > 12) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  // Twelve digits can still exceed 32 bits: 2147483648 gets this far and is refused here.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = static_cast<int32_t>(v);
  return true;
}

bool InputIntegerQuery(const std::string& caption, const std::string& prompt, int32_t def, int32_t& value) {
  std::string text = std::to_string(def);
  int32_t entered = def;
  if (Ui().InputQuery(caption, prompt, text) && TryTextToInt(text, entered)) {
    value = entered;
    return true;
  }
  value = def;
  return false;
}

void BindToggled(QAbstractButton* box, std::function<void(bool)> onToggle) {
  // The box is also the context object, so the connection ends with it; whatever onToggle captures
  // must live as long as the box.
  QObject::connect(box, &QAbstractButton::toggled, box, [f = std::move(onToggle)](bool on) { f(on); });
}

// ---- TDialogOptions ----------------------------------------------------------------

bool TDialogOptions::ReadBool(const std::string& key, bool def) const { return ReadGlobalBool(Section_, key, def); }
int TDialogOptions::ReadInt(const std::string& key, int def) const { return ReadGlobalInt(Section_, key, def); }
std::string TDialogOptions::ReadString(const std::string& key, const std::string& def) const {
  return ReadGlobalString(Section_, key, def);
}
void TDialogOptions::WriteBool(const std::string& key, bool value) const { WriteGlobalBool(Section_, key, value); }
void TDialogOptions::WriteInt(const std::string& key, int value) const { WriteGlobalInt(Section_, key, value); }
void TDialogOptions::WriteString(const std::string& key, const std::string& value) const {
  WriteGlobalString(Section_, key, value);
}

// ---- TSeqDialog --------------------------------------------------------------------

TSeqDialog::TSeqDialog(const std::string& number, const std::string& caption, int helpContext,
                       Qt::WindowFlags flags)
    : TQuickForm(nullptr, flags), HelpContext_(helpContext) {
  SetCaption(number, caption);
  SetHelpContext(helpContext);
}

TSeqDialog::~TSeqDialog() {
  if (Loop_) Loop_->quit();
}

void TSeqDialog::SetCaption(const std::string& number, const std::string& caption) {
  setWindowTitle(Q(DialogCaption(number, caption)));
}

std::string TSeqDialog::Caption() const { return windowTitle().toStdString(); }

int TSeqDialog::Exec() {
  // Clears the result of an earlier run, so the same dialog can be run again.
  Result_ = kModalNone;
  setWindowModality(Qt::ApplicationModal);
  show();
  QEventLoop loop;
  Loop_ = &loop;
  if (g_openedHook) {
    // The zero timer fires only once events are processed, by which time the loop below is
    // normally running. The dialog may have closed or the hook been removed by then, hence the
    // second test.
    QPointer<TSeqDialog> self(this);
    QTimer::singleShot(0, this, [self] {
      if (self && self->Running() && g_openedHook) g_openedHook(*self);
    });
  }
  // If the dialog was already closed while being shown, there was no loop to quit yet; entering it
  // now would wait for a close that has already happened.
  if (Result_ == kModalNone) loop.exec(QEventLoop::DialogExec);
  // The loop lives on this stack frame, so the pointer must not outlast it.
  Loop_ = nullptr;
  hide();
  // A loop that ended without a recorded result counts as Cancel.
  if (Result_ == kModalNone) Result_ = kModalCancel;
  return Result_;
}

void TSeqDialog::SetModalResult(int result) {
  // A refused OK leaves both the result and the loop untouched, so the dialog simply goes on.
  if (result == kModalOk && !AcceptOk()) return;
  Result_ = result;
  if (Loop_) Loop_->quit();
}

QHBoxLayout* TSeqDialog::AddButtonRow(QBoxLayout* layout) {
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  btnOK = MakeDialogButton(this, "OK", "btnOK", kModalOk);
  btnOK->SetDefault(true);
  row->addWidget(btnOK);
  btnCancel = MakeDialogButton(this, "Cancel", "btnCancel", kModalCancel);
  btnCancel->SetCancel(true);
  row->addWidget(btnCancel);
  // The button exists only if the context is above 0 at this call, but a click reads HelpContext_
  // anew and so follows a later change.
  if (HelpContext_ > 0) {
    btnHelp = MakeDialogButton(this, "&Help", "btnHelp");
    btnHelp->OnClick = [this](TQuickButtonX*) { ShowSequencerDialogHelp(HelpContext_); };
    row->addWidget(btnHelp);
  }
  layout->addLayout(row);
  return row;
}

void TSeqDialog::keyPressEvent(QKeyEvent* e) {
  if (AnswerDialogKey(this, e)) return;
  // A dialog without a Cancel button still leaves on Escape.
  if (e->key() == Qt::Key_Escape) {
    SetModalResult(kModalCancel);
    return;
  }
  TQuickForm::keyPressEvent(e);
}

void TSeqDialog::closeEvent(QCloseEvent* e) {
  // A result that is already set is kept; only an undecided dialog becomes Cancel.
  if (Result_ == kModalNone) Result_ = kModalCancel;
  if (Loop_) Loop_->quit();
  e->accept();
}

void SetDialogOpenedHook(std::function<void(TSeqDialog&)> hook) { g_openedHook = std::move(hook); }
