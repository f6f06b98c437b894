/*
 * Sets up the delete form as the shared range form plus its own texts, defaults and one added box
 * rule. The launcher resolves the range bounds and fills the form, then copies the easy command,
 * range and boxes back into the caller's record.
 */
#include "dialogs/gui/SequencerDeleteDlg.h"

#include "sequencer/Sequencer.h"

TfrmSeqDelete* frmSeqDelete = nullptr;

namespace {

const TRangeCutTexts kDeleteTexts = {
    "Delete events",
    "Delete clip sections",
    "Use event limiter",
    "Delete empty space",
    "Easy Delete Commands",
    {"JUST DELETE THE CLIPS", "JUST DELETE THE EVENTS", "DELETE THE CLIPS AND EVENTS", "JUST DELETE THE NOTES"},
    {1, 2, 3, 4},
    {true, true, false, true, false},
};

}  // namespace

TfrmSeqDelete::TfrmSeqDelete() : TSeqRangeCutForm("093", "Delete...", 1028, "SEQDELDLG", kDeleteTexts) {
  // This form's extras box carries the limiter box's rule.
  BindToggled(cbxDoExtra, [this](bool) { LimiterRule(); });
}

bool ExecDeleteDialog(TDeleteValues& v) {
  return RunDialogLauncher(
      frmSeqDelete,
      [&](TfrmSeqDelete& f) {
        f.Sequencer = CurrentSequencer;
        // 0 stands for the full form, so the easy buttons' answers start at 1; a command left from
        // an earlier run would be mistaken for a click.
        f.EasyCommand = 0;
        f.InitDialog(RangeCutBound(v.From, true), RangeCutBound(v.To, false));
      },
      [&](TfrmSeqDelete& f) {
        v.EasyCommand = f.EasyCommand;
        v.From = f.GetStartTicks(), v.To = f.GetEndTicks();
        v.CutEvents = f.cbxDeleteEvents->isChecked();
        v.CutClipSections = f.cbxDeleteClipSections->isChecked();
        v.Limit = f.cbxLimited->isChecked();
        v.DeleteSpace = f.cbxDeleteSpace->isChecked();
        v.Extras = f.cbxDoExtra->isChecked();
      });
}
