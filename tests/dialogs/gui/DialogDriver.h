#pragma once
// Drives the modal sequencer dialogs in tests: the actions queued here run,
// front first, on each dialog as its modal run starts. An empty queue
// cancels the dialog, so a forgotten action never hangs a test.

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "dialogs/gui/DialogConventions.h"

class TDialogDriver {
 public:
  using TAction = std::function<void(TSeqDialog&)>;
  TDialogDriver() {
    SetDialogOpenedHook([this](TSeqDialog& d) {
      Captions.push_back(d.Caption());
      if (Actions_.empty()) {
        d.SetModalResult(kModalCancel);
        return;
      }
      TAction a = std::move(Actions_.front());
      Actions_.pop_front();
      a(d);
    });
  }
  ~TDialogDriver() { SetDialogOpenedHook(nullptr); }
  TDialogDriver(const TDialogDriver&) = delete;
  TDialogDriver& operator=(const TDialogDriver&) = delete;

  // Runs the action, then presses OK (or Cancel when ok is false) if the dialog is still open.
  void Then(TAction action, bool ok = true) {
    Actions_.push_back([action = std::move(action), ok](TSeqDialog& d) {
      if (action) action(d);
      if (d.Running()) d.SetModalResult(ok ? kModalOk : kModalCancel);
    });
  }
  // A raw action: the dialog stays open unless the action closes it.
  void Raw(TAction action) { Actions_.push_back(std::move(action)); }
  size_t Pending() const { return Actions_.size(); }
  std::vector<std::string> Captions;

 private:
  std::deque<TAction> Actions_;
};

// The named child of a dialog; fails the test when it is missing.
template <class T>
T* Child(QWidget& parent, const char* name) {
  T* w = parent.findChild<T*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << "no child " << name;
  return w;
}
