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

#include "dialogs/gui/AutoChopDlg.h"
#include "dialogs/gui/EditEventDlg.h"
#include "dialogs/gui/MIDIDelayEffectDlg.h"
#include "dialogs/gui/SequencerCopyDlg.h"
#include "dialogs/gui/SequencerDeleteDlg.h"
#include "dialogs/gui/SequencerPasteDlg.h"

bool TQtSequencerDialogs::ExecMidiDelayDlg(int32_t tpqn, TMidiDelayValues& v) { return ExecMidiDelayDialog(tpqn, v); }
bool TQtSequencerDialogs::ExecEditEventDlg(TEditEventValues& v) { return ExecEditEventDialog(v); }
bool TQtSequencerDialogs::ExecCutCopyDlg(bool, TCutCopyValues& v) { return ExecCutCopyDialog(v); }
bool TQtSequencerDialogs::ExecDeleteDlg(TDeleteValues& v) { return ExecDeleteDialog(v); }
bool TQtSequencerDialogs::ExecPasteDlg(TPasteDialogValues& v) { return ExecPasteDialog(v); }
bool TQtSequencerDialogs::ExecChopDlg(TTrackClip&, TChopOptions& v) { return ExecAutoChopDialog(v); }
