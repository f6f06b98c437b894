#pragma once
// The project information dialog: title, version and the author's details,
// the notes (with notes files), the show-on-load flag, and the statistics.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <array>
#include <string>
#include <vector>

#include "dialogs/ProjectDialogs.h"
#include "dialogs/gui/DialogConventions.h"

class TSequencer;

class TAForm_ProjectInfo : public TSeqDialog {
  Q_OBJECT
 public:
  // seq serves the default buttons.
  TAForm_ProjectInfo(TProjectInfoFields& fields, TSequencer* seq);

  void ShowInfo();
  void StoreInfo();
  void SpeedButtonOpenNotesClick();
  void SpeedButtonSaveNotesClick();
  void Button4Click();  // "Browse"

  std::array<QLineEdit*, 12> Edits{};  // edtCountry's line edit in place 7
  QComboBox* edtCountry;
  QPlainTextEdit* moInfo;
  QCheckBox *cbxShow, *cbxNeverShow;
  QPushButton *SpeedButtonOpenNotes, *SpeedButtonSaveNotes, *Button19, *Button1, *Button4;
  std::vector<QLabel*> StatLabels;

 protected:
  bool AcceptOk() override;

 private:
  TProjectInfoFields& Fields_;
  TSequencer* Seq_;
};

bool ExecProjectInfoDlg(TProjectInfoFields& fields, TSequencer* seq);
