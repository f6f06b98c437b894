#pragma once
// The Qt dialogs behind the sequencer's edit commands: each launcher loads the
// command's values, runs its dialog modally and writes them back on OK.

#include "sequencer/EditDialogs.h"

class QWidget;

class TQtSequencerDialogs : public TSequencerDialogs {
 public:
  bool ExecEventLimiterDlg(int32_t code, TEventRangeRecord& range) override;
  bool ExecScaleVelocityDlg(TScaleVelocityValues& v) override;
  bool ExecLengthPctDlg(TLengthPercentValues& v) override;
  bool ExecLengthFixedDlg(TFixedLengthValues& v) override;
  bool ExecTimeShiftDlg(TTimeShiftValues& v) override;
  bool ExecTransposeDlg(TTransposeValues& v) override;
  bool ExecQuantizeDlg(int32_t tpqn, TQuantizeSettings& v) override;
  bool ExecHarmonyDlg(THarmonyParams& v) override;
  bool ExecGetTicksDlg(const std::string& caption, int64_t& ticks) override;

  bool ExecMidiDelayDlg(int32_t tpqn, TMidiDelayValues& v) override;
  bool ExecEditEventDlg(TEditEventValues& v) override;
  bool ExecCutCopyDlg(bool cut, TCutCopyValues& v) override;
  bool ExecDeleteDlg(TDeleteValues& v) override;
  bool ExecPasteDlg(TPasteDialogValues& v) override;
  bool ExecChopDlg(TTrackClip& clip, TChopOptions& v) override;
  bool ExecTimeBaseDlg(int16_t& tpqn) override;
  bool ExecProgramChangeDlg(TTrackClip& clip, TProgramChangeValues& v) override;
};

// The program's dialogs (the Qt program installs them at start-up).
void InstallQtSequencerDialogs();
