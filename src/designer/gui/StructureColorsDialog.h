#pragma once
// The structure editor's colours and font (application options). Changes
// show at once in every structure window; Cancel restores what was in force
// when the dialog opened. GUI thread.

#include <QDialog>
#include <string>

#include "designer/gui/StructureScheme.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TSelectColorComboBoxNew;

class TfrmSCDColors : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSCDColors(QWidget* parent = nullptr);
  // Copies the scheme in force, fills the combos and the font name.
  void Prepare();
  // A colour combo changed: the dialog's colours become the scheme's.
  void ColorsChanged();
  void UseWindowsColorsClicked();
  void DefaultsClicked(int set);
  void ChooseFont();
  void Cancel();

  TSelectColorComboBoxNew* Combos[11] = {};
  QCheckBox* cbxSCDUseWindowsColors;
  QGroupBox* gb1;
  QLineEdit* edtFont;
  QPushButton *Button1, *Button2, *Button3, *Button4;
  QPushButton* Defaults[4] = {};

 private:
  void FillCombos();
  TStructureScheme Saved_;
  bool Loaded_ = false;
};

// Shows the dialog; true on OK.
bool ExecStructureColorsDialog(QWidget* parent);
