#pragma once
// The delete dialog: the cut/copy dialog's twin whose clipboard image is
// thrown away; its extras box re-runs the event limiter's rule.

#include "dialogs/gui/SequencerCopyDlg.h"

class TfrmSeqDelete : public TSeqRangeCutForm {
  Q_OBJECT
 public:
  TfrmSeqDelete();
};

extern TfrmSeqDelete* frmSeqDelete;

// Launcher over the current sequencer: on OK the easy command (0: the full form), the range and the boxes.
bool ExecDeleteDialog(TDeleteValues& v);
