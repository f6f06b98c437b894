#pragma once
// UiServices for the windowed program: Qt message boxes, dialogs and the progress window.
#include <QString>

#include "base/UiServices.h"

// A file filter as Qt's dialogs read it: "Description|*.a;*.b|..." pairs
// become "Description (*.a *.b);;..."; a filter in Qt's form stays as it is.
QString QtFileFilter(const std::string& filter);

class QtUiServices : public UiServices {
 public:
  void ShowErrorMessage(const std::string& text) override;
  void ShowInfoMessage(const std::string& text) override;
  bool ConfirmYesNo(const std::string& text) override;
  TUiAnswer AskYesNoCancel(const std::string& text) override;
  bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) override;
  bool OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override;
  bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override;
  bool ChooseFolder(const std::string& title, std::string& folder) override;
  void ShowProgress(int position, const std::string& caption, const std::string& task,
                    const std::string& status, int refreshIntervalMs) override;
  void SetProgressText(int position, const std::string& text) override;
  void HideProgress() override;
  bool ProgressCancelled() override;
  void ProcessMessages() override;
  std::string SelectFoundFile(const std::vector<std::string>& hits) override;
  void SetBusyCursor(bool busy) override;
  void CreateProgressWindow() override;
  void FreeProgressWindow() override;
  bool OpenUrl(const std::string& url) override;
  // The window registered for the fields' type (RegisterDialog); a missing one is shown as an error.
  bool RunDialog(std::type_index type, void* fields) override;
};
