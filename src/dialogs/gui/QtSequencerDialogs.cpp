#include "dialogs/gui/QtSequencerDialogs.h"

void InstallQtSequencerDialogs() {
  static TQtSequencerDialogs dialogs;
  SetSequencerDialogs(&dialogs);
}

// ---- limiter, quantize and value dialogs ----

bool TQtSequencerDialogs::ExecEventLimiterDlg(int32_t, TEventRangeRecord&) { return false; }
bool TQtSequencerDialogs::ExecScaleVelocityDlg(TScaleVelocityValues&) { return false; }
bool TQtSequencerDialogs::ExecLengthPctDlg(TLengthPercentValues&) { return false; }
bool TQtSequencerDialogs::ExecLengthFixedDlg(TFixedLengthValues&) { return false; }
bool TQtSequencerDialogs::ExecTimeShiftDlg(TTimeShiftValues&) { return false; }
bool TQtSequencerDialogs::ExecTransposeDlg(TTransposeValues&) { return false; }
bool TQtSequencerDialogs::ExecQuantizeDlg(int32_t, TQuantizeSettings&) { return false; }
bool TQtSequencerDialogs::ExecHarmonyDlg(THarmonyParams&) { return false; }
bool TQtSequencerDialogs::ExecGetTicksDlg(const std::string&, int64_t&) { return false; }

// ---- clip and clipboard dialogs ----

bool TQtSequencerDialogs::ExecMidiDelayDlg(int32_t, TMidiDelayValues&) { return false; }
bool TQtSequencerDialogs::ExecEditEventDlg(TEditEventValues&) { return false; }
bool TQtSequencerDialogs::ExecCutCopyDlg(bool, TCutCopyValues&) { return false; }
bool TQtSequencerDialogs::ExecDeleteDlg(TDeleteValues&) { return false; }
bool TQtSequencerDialogs::ExecPasteDlg(TPasteDialogValues&) { return false; }
bool TQtSequencerDialogs::ExecChopDlg(TTrackClip&, TChopOptions&) { return false; }
