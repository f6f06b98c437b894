#pragma once
// The sampler's small modal dialogs: the bank information editor, the MIDI
// bank number chooser and the multi-selection list of samples or instruments.
// Each runs on the fields struct of its model dialog (sampler/SamplerDialogs.h).

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <map>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"
#include "sampler/SamplerDialogs.h"

class TMidiBankRowsModel;

class TfrmSoundFontInfo : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TfrmSoundFontInfo(const TSoundFontInfoFields& fields);
  void Store(TSoundFontInfoFields& fields) const;

  QLineEdit *edtBankName, *edtBankAuthor, *edtCopyRight;
  QPlainTextEdit* moComments;
};

class TfrmSBMidiBank : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TfrmSBMidiBank(const TMidiBankFields& fields);
  // The chosen number: the list's current row.
  int Chosen() const;
  QString RowText(int row) const;

  QListView* DrawGrid1;

 private:
  TMidiBankRowsModel* Rows_;
};

class TAForm_Samples : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TAForm_Samples(const TSelectSamplesFields& fields);
  // The selected rows, in the list's order.
  std::vector<int> Selected() const;

  QListWidget* lbSamples;

 protected:
  bool AcceptOk() override;
};

bool ExecSoundFontInfoDlg(TSoundFontInfoFields& fields);
bool ExecSBMidiBankDlg(TMidiBankFields& fields);
bool ExecSelectSamplesDlg(TSelectSamplesFields& fields);
