#include "dialogs/gui/SequencerSnapDlg1.h"

#include <QSpinBox>

TfrmSeqSnap* frmSeqSnap = nullptr;

TfrmSeqSnap::TfrmSeqSnap(QWidget* owner) : TAForm_Snap(owner, "097") { FillList(true); }

bool ExecSeqSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) {
  TfrmSeqSnap f;
  frmSeqSnap = &f;
  f.TPQN = tpqn;
  f.SnapEdit->setValue(initial);
  const bool ok = f.exec() == QDialog::Accepted;
  if (ok) resolution = f.Result;
  frmSeqSnap = nullptr;
  return ok;
}
