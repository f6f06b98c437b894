#pragma once
// The services of a test that drives a command through its dialog: a typed
// dialog given a window here (the real one, or a routine doing what the window
// does to the song) opens it over the fields (as the program's
// registry does, on a copy handed back on OK); everything else goes to the
// services installed before (the test's headless ones). Installs itself for
// its scope.

#include <functional>
#include <map>
#include <string>
#include <typeindex>
#include <vector>

#include "base/UiServices.h"

class TDialogWindowsUi : public UiServices {
 public:
  TDialogWindowsUi() : Inner_(Ui()) { InstallUiServices(this); }
  ~TDialogWindowsUi() override { InstallUiServices(&Inner_); }
  TDialogWindowsUi(const TDialogWindowsUi&) = delete;
  TDialogWindowsUi& operator=(const TDialogWindowsUi&) = delete;

  template <class TFields>
  void Show(std::function<bool(TFields&)> window) {
    Windows_[typeid(TFields)] = [window](void* fields) {
      TFields edited = *static_cast<TFields*>(fields);
      if (!window(edited)) return false;
      *static_cast<TFields*>(fields) = edited;
      return true;
    };
  }

  bool RunDialog(std::type_index type, void* fields) override {
    auto it = Windows_.find(type);
    return it == Windows_.end() ? Inner_.RunDialog(type, fields) : it->second(fields);
  }
  void ShowErrorMessage(const std::string& text) override { Inner_.ShowErrorMessage(text); }
  void ShowInfoMessage(const std::string& text) override { Inner_.ShowInfoMessage(text); }
  bool ConfirmYesNo(const std::string& text) override { return Inner_.ConfirmYesNo(text); }
  TUiAnswer AskYesNoCancel(const std::string& text) override { return Inner_.AskYesNoCancel(text); }
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override {
    return Inner_.InputQuery(caption, prompt, value);
  }
  bool OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    return Inner_.OpenFileDialog(title, filter, fileName);
  }
  bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    return Inner_.SaveFileDialog(title, filter, fileName);
  }
  bool ChooseFolder(const std::string& title, std::string& folder) override { return Inner_.ChooseFolder(title, folder); }
  void ShowProgress(int position, const std::string& caption, const std::string& task, const std::string& status,
                    int refreshIntervalMs) override {
    Inner_.ShowProgress(position, caption, task, status, refreshIntervalMs);
  }
  void SetProgressText(int position, const std::string& text) override { Inner_.SetProgressText(position, text); }
  void HideProgress() override { Inner_.HideProgress(); }
  bool ProgressCancelled() override { return Inner_.ProgressCancelled(); }
  void ProcessMessages() override { Inner_.ProcessMessages(); }
  std::string SelectFoundFile(const std::vector<std::string>& hits) override { return Inner_.SelectFoundFile(hits); }
  void SetBusyCursor(bool busy) override { Inner_.SetBusyCursor(busy); }
  bool OpenUrl(const std::string& url) override { return Inner_.OpenUrl(url); }

 private:
  UiServices& Inner_;
  std::map<std::type_index, std::function<bool(void*)>> Windows_;
};
