#pragma once
// The snap dialog of the arrangement's snap-selection and snap-clip commands:
// the resolution dialog whose list also names "Nearest Bar" and "Nearest
// Beat"; those entries (and "---") leave the resolution as it is.

#include "dialogs/gui/SequencerSnapDlg2.h"

class TfrmSeqSnap : public TAForm_Snap {
  Q_OBJECT
 public:
  TfrmSeqSnap();
};

extern TfrmSeqSnap* frmSeqSnap;

bool ExecSeqSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn);
