#pragma once
// The sampler's small modal dialogs: the bank information editor, the MIDI
// bank number chooser and the multi-selection list of samples or instruments.
// Each runs on the fields of its model dialog (sampler/SamplerDialogs.h).

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <map>
#include <string>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "sampler/SamplerDialogs.h"

class TMidiBankRowsModel;

class TfrmSoundFontInfo : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TfrmSoundFontInfo(const TDialogFields& fields);
  void Store(TDialogFields& fields) const;

  QLineEdit *edtBankName, *edtBankAuthor, *edtCopyRight;
  QPlainTextEdit* moComments;
};

class TfrmSBMidiBank : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TfrmSBMidiBank(const TDialogFields& fields);
  // The chosen number: the list's current row.
  int Chosen() const;
  QString RowText(int row) const;

  QListView* DrawGrid1;

 private:
  TMidiBankRowsModel* Rows_;
};

// Fields: "Caption" (optional), "Items" (one per line), "Selected" (indexes, comma-separated) in and out.
class TAForm_Samples : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_Samples(const TDialogFields& fields);
  std::string SelectedText() const;

  QListWidget* lbSamples;

 protected:
  bool AcceptOk() override;
};

bool ExecSoundFontInfoDlg(TDialogFields& fields);
bool ExecSBMidiBankDlg(TDialogFields& fields);
bool ExecSelectSamplesDlg(TDialogFields& fields);
