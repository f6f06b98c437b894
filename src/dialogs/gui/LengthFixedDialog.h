#pragma once
// Fixed note lengths: the length in ticks as text and the limiter flag.

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class QLineEdit;
class TQuickCheckBox;

class TAForm_LengthFixed : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_LengthFixed();
  void Load(const TFixedLengthValues& v);
  void Store(TFixedLengthValues& v) const;
  QLineEdit* aeLengthFixed;
  TQuickCheckBox* cbxLimited;

 protected:
  // A length that is no number or not above 0 closes like Cancel.
  bool AcceptOk() override;
};

extern TAForm_LengthFixed* AForm_LengthFixed;
bool ExecLengthFixedDialog(TFixedLengthValues& v);
