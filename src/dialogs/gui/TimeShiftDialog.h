#pragma once
// Time shift: the shift in ticks and the limiter flag.

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class TAudioEdit;
class TQuickCheckBox;

class TAForm_TimeShift : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_TimeShift();
  void Load(const TTimeShiftValues& v);
  void Store(TTimeShiftValues& v) const;
  TAudioEdit* aeTimeShift;
  TQuickCheckBox* cbxLimited;

 protected:
  // A zero shift closes like Cancel.
  bool AcceptOk() override;
};

extern TAForm_TimeShift* AForm_TimeShift;
bool ExecTimeShiftDialog(TTimeShiftValues& v);
