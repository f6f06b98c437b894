#pragma once
// "Align Selection...": moves the arrangement's time selection onto bar or
// beat lines. The choices are remembered; the command aligns after OK.

#include <QCheckBox>
#include <QListWidget>

#include "arrangement/ArrangerDialogs.h"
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

// The window of TAlignSelectionFields: the remembered choices out on OK.
bool ExecAlignSelectionDialog(TAlignSelectionFields& f);
