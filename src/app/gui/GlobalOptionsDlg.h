#pragma once
// The program-wide options: edits the application's options in memory (they
// are written when the program closes); the minimum loop length, the search
// path lists and the last page are written by the dialog itself. GUI thread.

#include <map>
#include <memory>
#include <string>

#include "dialogs/gui/DialogConventions.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QSlider;
class QSpinBox;
class QTabWidget;
class TPaths;
struct TOptionsRecord;

class TAForm_Options : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Options();
  ~TAForm_Options() override;

  void ShowOptions(const TOptionsRecord& o);
  void StoreOptions();
  void ShowPaths();
  void UpdateRatioLabel();
  int PathKind() const;

  void ButtonAddFilePathClick();
  void ButtonDeleteSelectedClick();
  void ButtonDefaultClick();
  void ButtonColorsClick();
  void ButtonPicturesClick();
  void QuickButton1Click();  // "UPDATE NOW..."

  QCheckBox* Box(const std::string& name) const;
  QSpinBox* Value(const std::string& name) const;
  QTabWidget* PageControl1 = nullptr;
  QSlider* tbCPUOverloadRatio = nullptr;
  QLabel* lblOverloadRatio = nullptr;
  QListWidget* lbPaths = nullptr;
  QButtonGroup* cbxPaths = nullptr;
  QComboBox* cbFadeNotesDirection = nullptr;
  QComboBox* cbFadeDirection = nullptr;
  QPushButton* ButtonColors = nullptr;
  QPushButton* ButtonPictures = nullptr;
  TPaths& WorkingPaths() { return *Paths_; }

 protected:
  bool AcceptOk() override;

 private:
  friend bool ExecOptionsDlg();
  void Closing(bool ok);
  std::unique_ptr<TPaths> Paths_, Backup_;
  std::map<std::string, QCheckBox*> Boxes_;
  std::map<std::string, QSpinBox*> Values_;
};

// Shows the dialog modally; true on OK.
bool ExecOptionsDlg();
