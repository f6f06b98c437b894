/*
 * Connects the sequencer's edit commands to the Qt dialogs. InstallQtSequencerDialogs registers
 * one object, and each of its methods passes the call to a free function that runs the dialog,
 * returning that function's result unchanged. The class adds no state of its own; values travel by
 * reference in the caller's variables.
 */
#include "dialogs/gui/QtSequencerDialogs.h"

// The object is static because its address is kept after this returns; a second call registers the
// same object again.
void InstallQtSequencerDialogs() {
  static TQtSequencerDialogs dialogs;
  SetSequencerDialogs(&dialogs);
}

// ---- limiter, quantize and value dialogs ----

#include "dialogs/gui/EventLimiterDialog.h"
#include "dialogs/gui/GetTicksDialog.h"
#include "dialogs/gui/HarmonyDlg.h"
#include "dialogs/gui/LengthFixedDialog.h"
#include "dialogs/gui/LengthPctDialog.h"
#include "dialogs/gui/QuantizeDialog.h"
#include "dialogs/gui/ScaleVelocityDialog.h"
#include "dialogs/gui/TimeShiftDialog.h"
#include "dialogs/gui/TransposeDialog.h"

// The limiter dialog also receives this launcher object, besides the code and the range.
bool TQtSequencerDialogs::ExecEventLimiterDlg(int32_t code, TEventRangeRecord& range) {
  return ExecEventLimiterDialog(this, code, range);
}
bool TQtSequencerDialogs::ExecScaleVelocityDlg(TScaleVelocityValues& v) { return ExecScaleVelocityDialog(v); }
bool TQtSequencerDialogs::ExecLengthPctDlg(TLengthPercentValues& v) { return ExecLengthPctDialog(v); }
bool TQtSequencerDialogs::ExecLengthFixedDlg(TFixedLengthValues& v) { return ExecLengthFixedDialog(v); }
bool TQtSequencerDialogs::ExecTimeShiftDlg(TTimeShiftValues& v) { return ExecTimeShiftDialog(v); }
bool TQtSequencerDialogs::ExecTransposeDlg(TTransposeValues& v) { return ExecTransposeDialog(v); }
bool TQtSequencerDialogs::ExecQuantizeDlg(int32_t tpqn, TQuantizeSettings& v) { return ExecQuantizeDialog(tpqn, v); }
bool TQtSequencerDialogs::ExecHarmonyDlg(THarmonyParams& v) { return ExecHarmonyDialog(v); }
// The caption is ignored. The song link is fetched anew at each call rather than stored.
bool TQtSequencerDialogs::ExecGetTicksDlg(const std::string&, int64_t& ticks) {
  return ExecGetTicksDialog(GetTicksSongLink(), ticks);
}

// ---- clip and clipboard dialogs ----

#include "dialogs/gui/AutoChopDlg.h"
#include "dialogs/gui/EditEventDlg.h"
#include "dialogs/gui/MIDIDelayEffectDlg.h"
#include "dialogs/gui/SequencerCopyDlg.h"
#include "dialogs/gui/SequencerDeleteDlg.h"
#include "dialogs/gui/SequencerPasteDlg.h"

bool TQtSequencerDialogs::ExecMidiDelayDlg(int32_t tpqn, TMidiDelayValues& v) { return ExecMidiDelayDialog(tpqn, v); }
bool TQtSequencerDialogs::ExecEditEventDlg(TEditEventValues& v) { return ExecEditEventDialog(v); }
// The cut flag is dropped, so cutting and copying run the same dialog.
bool TQtSequencerDialogs::ExecCutCopyDlg(bool, TCutCopyValues& v) { return ExecCutCopyDialog(v); }
bool TQtSequencerDialogs::ExecDeleteDlg(TDeleteValues& v) { return ExecDeleteDialog(v); }
bool TQtSequencerDialogs::ExecPasteDlg(TPasteDialogValues& v) { return ExecPasteDialog(v); }
// The clip is not passed on; the dialog works from the options alone.
bool TQtSequencerDialogs::ExecChopDlg(TTrackClip&, TChopOptions& v) { return ExecAutoChopDialog(v); }

#include "dialogs/gui/ProjSettingsDlg.h"

bool TQtSequencerDialogs::ExecTimeBaseDlg(int16_t& tpqn) { return ExecTimeBaseDialog(tpqn); }

// ---- program change ----

#include "dialogs/gui/ProgramChangeDlg.h"
#include "sequencer/Sequencer.h"

// CurrentSequencer is read at the moment of the call, so the dialog gets whichever sequencer is
// current then.
bool TQtSequencerDialogs::ExecProgramChangeDlg(TTrackClip& clip, TProgramChangeValues& v) {
  return ExecProgramChangeDialog(CurrentSequencer, clip, v);
}
