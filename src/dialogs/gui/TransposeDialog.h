#pragma once
// Transpose notes: the amount in semitones (or scale steps), key signature and limiter flags.

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class TAudioEdit;
class TQuickCheckBox;

class TAForm_Transpose : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_Transpose();
  void Load(const TTransposeValues& v);
  void Store(TTransposeValues& v) const;
  TAudioEdit* aeTransposeBy;
  TQuickCheckBox* cbxDiatonic;
  TQuickCheckBox* cbxLimited;

 protected:
  // A zero amount closes like Cancel.
  bool AcceptOk() override;
};

extern TAForm_Transpose* AForm_Transpose;
bool ExecTransposeDialog(TTransposeValues& v);
