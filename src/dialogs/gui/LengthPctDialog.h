#pragma once
// Note lengths by percentage: the percentage as text, limiter, durations and start-times flags.

#include "dialogs/gui/DialogConventions.h"
#include "sequencer/EditRecords.h"

class QLineEdit;
class TQuickCheckBox;

class TAForm_LengthPct : public TSeqDialog {
  Q_OBJECT
 public:
  TAForm_LengthPct();
  void Load(const TLengthPercentValues& v);
  int32_t Percent() const;
  void StoreFlags(TLengthPercentValues& v) const;
  QLineEdit* aeLengthPct;
  TQuickCheckBox* cbxLimited;
  TQuickCheckBox* cbxStartTimes;
  TQuickCheckBox* cbxDurations;

 protected:
  // A zero or unreadable percentage closes like Cancel.
  bool AcceptOk() override;
};

extern TAForm_LengthPct* AForm_LengthPct;
// On OK the percentage is written back even when it is not above 0; the
// answer (and the flags) then say Cancel, so the command does not run.
bool ExecLengthPctDialog(TLengthPercentValues& v);
