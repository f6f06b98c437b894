/*
 * Runs the snap resolution form with the bar and beat entries above the note values, handing the
 * chosen ticks back through the caller's reference.
 */
#include "dialogs/gui/SequencerSnapDlg1.h"

#include <QSpinBox>

TfrmSeqSnap* frmSeqSnap = nullptr;

TfrmSeqSnap::TfrmSeqSnap() : TAForm_Snap("097") { FillList(true); }

bool ExecSeqSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) {
  return RunDialogLauncher(
      frmSeqSnap,
      [&](TfrmSeqSnap& f) {
        f.TPQN = tpqn;
        f.SnapEdit->setValue(initial);
      },
      [&](TfrmSeqSnap& f) { resolution = f.Result; });
}
