#include "app/gui/AppSongDialogs.h"

#include "base/TraceLog.h"
#include "dialogs/gui/SysXEditDlg.h"
#include "sequencer/Sequencer.h"
#include "song/TrackObject.h"
#include "song/TrackClip.h"
#include "views/gui/EventTableWindow.h"

namespace {

// The clip's song; a clip off any track belongs to the current one.
TSequencer* SequencerOf(TTrackClip& clip) {
  if (clip.Track && clip.Track->Sequencer) return dynamic_cast<TSequencer*>(clip.Track->Sequencer);
  return CurrentSequencer;
}

}  // namespace

namespace {
bool NotBuilt(const char* dialog) {
  TraceLog(std::string("ExecuteDialog: no window for the dialog \"") + dialog + "\"");
  return false;
}
}  // namespace

bool TAppSongDialogs::ExecMarkersDialog() { return NotBuilt("Markers"); }
bool TAppSongDialogs::ExecMeterKeyListDlg() { return NotBuilt("MeterKeys"); }
bool TAppSongDialogs::ExecSysXDialog(int& selectedBank) {
  selectedBank = -1;
  if (!CurrentSequencer || !CurrentSequencer->SysXBanks) return false;
  return ExecSysXBanksDlg(*CurrentSequencer->SysXBanks, selectedBank);
}
bool TAppSongDialogs::EditClipProperties(TTrackClip&) { return NotBuilt("ClipProperties"); }
bool TAppSongDialogs::EditTrackSettings(TTrackObject&) { return NotBuilt("TrackSettings"); }

bool TAppSongDialogs::ShowClipEventTable(TTrackClip& clip) {
  TSequencer* seq = SequencerOf(clip);
  return seq && ::ShowClipEventTable(*seq, clip, Owner.data()) != nullptr;
}

void TAppSongDialogs::CloseClipEventTable(TTrackClip& clip) {
  if (TSequencer* seq = SequencerOf(clip)) ::CloseClipEventTable(*seq, clip.ClipId);
}

TAppSongDialogs& AppSongDialogs() {
  static TAppSongDialogs dialogs;
  return dialogs;
}
