#include "dialogs/gui/QtSequencerDialogs.h"

void InstallQtSequencerDialogs() {
  static TQtSequencerDialogs dialogs;
  SetSequencerDialogs(&dialogs);
}

// ---- limiter, quantize and value dialogs ----

#include "dialogs/gui/EventLimiterDialog.h"
#include "dialogs/gui/GetTicksDialog.h"
#include "dialogs/gui/LengthFixedDialog.h"
#include "dialogs/gui/LengthPctDialog.h"
#include "dialogs/gui/QuantizeDialog.h"
#include "dialogs/gui/ScaleVelocityDialog.h"
#include "dialogs/gui/TimeShiftDialog.h"
#include "dialogs/gui/TransposeDialog.h"

bool TQtSequencerDialogs::ExecEventLimiterDlg(int32_t code, TEventRangeRecord& range) {
  return ExecEventLimiterDialog(this, code, range);
}
bool TQtSequencerDialogs::ExecScaleVelocityDlg(TScaleVelocityValues& v) { return ExecScaleVelocityDialog(v); }
bool TQtSequencerDialogs::ExecLengthPctDlg(TLengthPercentValues& v) { return ExecLengthPctDialog(v); }
bool TQtSequencerDialogs::ExecLengthFixedDlg(TFixedLengthValues& v) { return ExecLengthFixedDialog(v); }
bool TQtSequencerDialogs::ExecTimeShiftDlg(TTimeShiftValues& v) { return ExecTimeShiftDialog(v); }
bool TQtSequencerDialogs::ExecTransposeDlg(TTransposeValues& v) { return ExecTransposeDialog(v); }
bool TQtSequencerDialogs::ExecQuantizeDlg(int32_t tpqn, TQuantizeSettings& v) { return ExecQuantizeDialog(tpqn, v); }
bool TQtSequencerDialogs::ExecHarmonyDlg(THarmonyParams&) { return false; }
bool TQtSequencerDialogs::ExecGetTicksDlg(const std::string&, int64_t& ticks) {
  return ExecGetTicksDialog(GetTicksSongLink(), ticks);
}

// ---- clip and clipboard dialogs ----

bool TQtSequencerDialogs::ExecMidiDelayDlg(int32_t, TMidiDelayValues&) { return false; }
bool TQtSequencerDialogs::ExecEditEventDlg(TEditEventValues&) { return false; }
bool TQtSequencerDialogs::ExecCutCopyDlg(bool, TCutCopyValues&) { return false; }
bool TQtSequencerDialogs::ExecDeleteDlg(TDeleteValues&) { return false; }
bool TQtSequencerDialogs::ExecPasteDlg(TPasteDialogValues&) { return false; }
bool TQtSequencerDialogs::ExecChopDlg(TTrackClip&, TChopOptions&) { return false; }
