/*
 * Forwards the snap commands' three dialog calls to free functions and registers the object that
 * does so.
 */
#include "dialogs/gui/QtSnapDialogs.h"

#include "dialogs/gui/QuantizeDialog.h"

#include "dialogs/gui/SequencerSnapDlg1.h"
#include "dialogs/gui/SequencerSnapDlg2.h"

// The leading :: reaches the free function; without it the member of the same name would be found
// and call itself.
bool TQtSnapDialogs::ExecSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) {
  return ::ExecSnapDlg(initial, resolution, tpqn);
}
bool TQtSnapDialogs::ExecSnapRangeDlg(int32_t& resolution, int32_t tpqn) { return ::ExecSnapRangeDlg(resolution, tpqn); }
bool TQtSnapDialogs::ExecSeqSnapDlg(int32_t initial, int32_t& resolution, int32_t tpqn) {
  return ::ExecSeqSnapDlg(initial, resolution, tpqn);
}

void InstallQtSnapDialogs() {
  static TQtSnapDialogs dialogs;
  SetSnapDialogs(&dialogs);
  // The quantize dialog's grid button picks through the same seam.
  SetQuantizeSnapRangeChooser([](int32_t tpqn, int32_t& resolution) { return SnapDialogs().ExecSnapRangeDlg(resolution, tpqn); });
}
