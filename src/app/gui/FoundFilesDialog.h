#pragma once
// Lets the user pick the right one of several files found for a missing file.
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

class TAForm_FoundFiles : public QDialog {
  Q_OBJECT
 public:
  explicit TAForm_FoundFiles(const std::vector<std::string>& hits, QWidget* parent = nullptr);
  std::string GetSelectedFile() const;
  QListWidget* List() const { return Found_; }
  void Button1Click();  // OK
  void Button2Click();  // Cancel

 private:
  QListWidget* Found_;
};
