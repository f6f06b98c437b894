#pragma once
// The custom sample rate dialog: the project's processing rate in Hz, typed,
// picked from a list or multiplied, accepted between 4000 and 10000000.

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdint>

#include "dialogs/gui/DialogConventions.h"

class TfrmCustomSamplerate : public TSeqDialog {
  Q_OBJECT
 public:
  explicit TfrmCustomSamplerate(int32_t rate);
  void FillRateList();
  int64_t GetRate() const;
  void lbRateClick();

  int32_t Rate;
  QLineEdit* edtSamplerate;
  QListWidget* lbRate;
  QPushButton *QuickButton3, *QuickButton4, *QuickButton5;  // "X 2", "X 0.5", "X 1.5"

 protected:
  bool AcceptOk() override;
};

// The chosen rate on OK, -1 on Cancel.
int32_t ExecCustomSamplerateDlg(int32_t rate);
