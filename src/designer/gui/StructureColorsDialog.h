#pragma once
// The structure editor's colours and font over the fields of the colours
// command (designer/StructureColors.h): every change goes to the fields'
// Preview, so it shows at once in every structure window; the command keeps
// the answer or puts the old look back. GUI thread.

#include <QDialog>
#include <string>

#include "designer/StructureColors.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class TSelectColorComboBoxNew;

class TfrmSCDColors : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmSCDColors(const TStructureColorsFields& fields, QWidget* parent = nullptr);
  // A colour combo changed: the combos' colours become the fields' look.
  void ColorsChanged();
  void UseWindowsColorsClicked();
  void DefaultsClicked(int set);
  void ChooseFont();
  const TStructureColorsFields& Fields() const { return Fields_; }

  TSelectColorComboBoxNew* Combos[11] = {};
  QCheckBox* cbxSCDUseWindowsColors;
  QGroupBox* gb1;
  QLineEdit* edtFont;
  QPushButton *Button1, *Button2, *Button3, *Button4;
  QPushButton* Defaults[4] = {};

 private:
  void FillCombos();
  void Preview();
  TStructureColorsFields Fields_;
  bool Loaded_ = false;
};

// Shows the dialog over fields; true on OK, with the look the user left.
bool ExecStructureColorsDialog(TStructureColorsFields& fields, QWidget* parent = nullptr);
