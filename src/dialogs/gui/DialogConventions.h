#pragma once
// What every sequencer edit dialog shares: the numbered caption, the Help
// button, the standard OK/Cancel/Help row, the modal run, the launcher
// protocol, options remembered in the global settings, and the integer input
// box. GUI thread only.

#include <functional>
#include <memory>
#include <string>

#include "ui/gui/QuickButtonX.h"
#include "ui/gui/QuickForm.h"
#include "ui/gui/HelpContextProperty.h"

class QAbstractButton;
class QBoxLayout;
class QEventLoop;
class QHBoxLayout;

// Modal results (OK is 1, as the launchers test it).
constexpr int kModalNone = 0;
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

// The caption as users see it: the form number is not shown.
std::string DialogCaption(const std::string& number, const std::string& caption);

// Help by context number: the program installs the hook at start-up; without
// one (tests, batch) or for a context <= 0 nothing happens.
void SetSequencerDialogHelp(std::function<void(int)> help);
void ShowSequencerDialogHelp(int context);

// A whole decimal integer (blanks around, optional sign, within 32 bits);
// false for anything else, value then untouched.
bool TryTextToInt(const std::string& text, int32_t& value);

// The integer input box: the default as text in the box; Cancel or a text
// that is no integer gives the default and false, with no message. Goes
// through Ui().InputQuery, so headless runs answer from queued texts.
bool InputIntegerQuery(const std::string& caption, const std::string& prompt, int32_t def, int32_t& value);

// Binds a check box or radio button's state: `toggled` also fires when code
// sets the box (settings loading), unlike `clicked`.
void BindToggled(QAbstractButton* box, std::function<void(bool)> onToggle);

// Options a dialog keeps between runs: one section of the global settings
// file, named in capitals by the dialog, keys in capitals.
class TDialogOptions {
 public:
  explicit TDialogOptions(std::string section) : Section_(std::move(section)) {}
  const std::string& Section() const { return Section_; }
  bool ReadBool(const std::string& key, bool def) const;
  int ReadInt(const std::string& key, int def) const;
  std::string ReadString(const std::string& key, const std::string& def) const;
  void WriteBool(const std::string& key, bool value) const;
  void WriteInt(const std::string& key, int value) const;
  void WriteString(const std::string& key, const std::string& value) const;

 private:
  std::string Section_;
};

// Base of the sequencer's modal dialogs: the program's look, the numbered
// caption, a help context, a modal run that answers kModalOk or kModalCancel.
// Escape and closing the window cancel; Return presses the Default button
// (OK) when there is one.
class TSeqDialog : public TQuickForm {
  Q_OBJECT
 public:
  TSeqDialog(const std::string& number, const std::string& caption, int helpContext,
             Qt::WindowFlags flags = Qt::Dialog);
  ~TSeqDialog() override;

  // Shows the dialog application-modal and returns when it closes.
  int Exec();
  // In its modal run and not closed yet.
  bool Running() const { return Loop_ != nullptr && Result_ == kModalNone; }
  // Closes a running dialog with this result (OK runs AcceptOk first).
  void SetModalResult(int result) override;
  int ModalResult() const { return Result_; }

  int HelpContext() const { return HelpContext_; }
  void SetHelpContext(int context) {
    HelpContext_ = context;
    ::SetHelpContext(this, context);  // F1 finds it on the widget
  }
  // Sets number + two blanks + text as the window caption.
  void SetCaption(const std::string& number, const std::string& caption);
  std::string Caption() const;

  // Adds the standard row (OK, Cancel, and Help when the dialog has a help
  // context) to layout; the buttons are named "btnOK", "btnCancel", "btnHelp".
  QHBoxLayout* AddButtonRow(QBoxLayout* layout);
  TQuickButtonX* btnOK = nullptr;
  TQuickButtonX* btnCancel = nullptr;
  TQuickButtonX* btnHelp = nullptr;

 protected:
  // Called when OK is pressed; false keeps the dialog open (the dialog tells the user why).
  virtual bool AcceptOk() { return true; }
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  int HelpContext_ = 0;
  int Result_ = kModalNone;
  QEventLoop* Loop_ = nullptr;
};

// Tests drive modal dialogs from here: the hook runs (from the event loop)
// once each dialog's modal run has started. Null removes it.
void SetDialogOpenedHook(std::function<void(TSeqDialog&)> hook);

// The launcher protocol: create the dialog, publish it in its instance
// variable, load the caller's values, run it, store them back on OK only,
// free it and clear the variable. True exactly for OK.
template <class TDlg, class Make, class Load, class Store>
bool RunDialogLauncher(TDlg*& instance, Make&& make, Load&& load, Store&& store) {
  std::unique_ptr<TDlg> dlg(make());
  instance = dlg.get();
  load(*dlg);
  const bool ok = dlg->Exec() == kModalOk;
  if (ok) store(*dlg);
  instance = nullptr;
  return ok;
}

template <class TDlg, class Load, class Store>
bool RunDialogLauncher(TDlg*& instance, Load&& load, Store&& store) {
  return RunDialogLauncher(instance, [] { return new TDlg(); }, std::forward<Load>(load),
                           std::forward<Store>(store));
}
