#pragma once
// The background picture ("wallpaper") settings: file, tile or stretch. Works
// on its own copy of the settings and stores it on OK. GUI thread.

#include <memory>
#include <string>

#include "dialogs/gui/DialogConventions.h"

class QCheckBox;
class QLineEdit;
class TAudioImages;

class TAForm_Images : public TSeqDialog {
  Q_OBJECT
 public:
  // The settings of the System folder given (the program's when empty).
  explicit TAForm_Images(const std::string& systemFolder = "");
  ~TAForm_Images() override;

  void ShowImageSettings();
  void cbxTileClick();
  void cbxStretchClick();
  void ButtonClearClick();
  void btnBrowseClick();
  TAudioImages& Settings() { return *Images_; }

  QLineEdit* edtFilename = nullptr;
  QCheckBox* cbxTile = nullptr;
  QCheckBox* cbxStretch = nullptr;
  QCheckBox* cbxAllForms = nullptr;

 protected:
  bool AcceptOk() override;
  void paintEvent(QPaintEvent* e) override;

 private:
  std::unique_ptr<TAudioImages> Images_;
  int Muted_ = 0;
};

// Shows the dialog modally; true on OK (the settings are then stored).
bool ExecImagesDlg();
