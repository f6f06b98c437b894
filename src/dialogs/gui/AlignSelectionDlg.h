#pragma once
// "Align Selection...": moves the arrangement's time selection onto bar or
// beat lines. The choices are remembered; the command aligns after OK.

#include <QCheckBox>
#include <QListWidget>

#include "base/UiServices.h"
#include "dialogs/gui/DialogConventions.h"

class TfrmSnapRange : public TSeqDialog {
  Q_OBJECT
 public:
  TfrmSnapRange();
  // The three remembered choices into the controls.
  void LoadSettings();

  QListWidget* lbWhat;
  QCheckBox *cbxStartToNearest, *cbxEndToNearest;

 protected:
  bool AcceptOk() override;
};

extern TfrmSnapRange* frmSnapRange;

// What UiServices::ExecuteDialog runs for "AlignSelection": on OK "Mode"
// (0 bars, 1 beats), "StartToNearest" and "EndToNearest" ("0"/"1").
bool ExecAlignSelectionDialog(TDialogFields& f);
