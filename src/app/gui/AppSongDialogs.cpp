#include "app/gui/AppSongDialogs.h"

#include <string>

#include "app/SongNameTables.h"
#include "app/gui/QtDialogRegistry.h"
#include "arrangement/ArrangerDialogs.h"
#include "arrangement/SongStep.h"
#include "arrangement/TrackMaster.h"
#include "base/UndoManager.h"
#include "dialogs/gui/ClipOptionsDlg.h"
#include "dialogs/gui/MarkerDialogs.h"
#include "dialogs/gui/MeterKeyDialogs.h"
#include "dialogs/gui/TrackParametersDlg.h"
#include "dialogs/gui/SysXEditDlg.h"
#include "sequencer/Sequencer.h"
#include "song/TrackObject.h"
#include "song/TrackClip.h"
#include "views/gui/EventTableWindow.h"
#include "views/gui/TempoTrackEditor.h"

namespace {

// The clip's song; a clip off any track belongs to the current one.
TSequencer* SequencerOf(TTrackClip& clip) {
  if (clip.Track && clip.Track->Sequencer) return dynamic_cast<TSequencer*>(clip.Track->Sequencer);
  return CurrentSequencer;
}

}  // namespace

bool TAppSongDialogs::ExecMarkersDialog() {
  return CurrentSequencer && ExecMarkersWindow(*CurrentSequencer, Owner.data());
}
bool TAppSongDialogs::ExecMeterKeyListDlg() {
  return CurrentSequencer && ::ExecMeterKeyListDlg(*CurrentSequencer, Owner.data());
}
bool TAppSongDialogs::ExecSysXDialog(int& selectedBank) {
  selectedBank = -1;
  if (!CurrentSequencer || !CurrentSequencer->SysXBanks) return false;
  return ExecSysXBanksDlg(*CurrentSequencer->SysXBanks, selectedBank);
}
bool TAppSongDialogs::EditClipProperties(TTrackClip& clip) { return ExecClipPropertiesDlg(clip, SequencerOf(clip)); }

void TAppSongDialogs::ShowTempoEditor() {
  TSequencer* seq = dynamic_cast<TSequencer*>(CurrentSongContext());
  if (!seq) seq = CurrentSequencer;
  if (seq) ShowTempoTrackEditor(*seq, Owner.data());
}

bool TAppSongDialogs::EditTrackSettings(TTrackObject& track) {
  EnsureSongNameTables();
  return ExecTrackOptionsDlg(track);
}

void InstallTrackSettingsDialog() {
  // Registered so that the commands that open it are offered; it is run through EditTrackSettings.
  RegisterDialog<TTrackSettingsFields>([](QWidget*, TTrackSettingsFields&) { return false; });
  InstallSongNameTables();
}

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

void InstallClipPropertiesDialog() {
  RegisterDialog<TClipPropertiesFields>([](QWidget*, TClipPropertiesFields& f) {
    TSequencer* seq = CurrentSequencer;
    if (!seq || !seq->TrackMaster || f.ClipId < 0) return false;
    TTrackClip* clip = seq->TrackMaster->GetClipById(f.ClipId);
    if (!clip) return false;
    // One undo step, as the arrangement's command opens it; kept only on OK.
    TSongStep step(seq, "Edit Clip Properties", ukClipProperties);
    if (!step) return false;
    const bool ok = AppSongDialogs().EditClipProperties(*clip);
    if (ok) step.Keep();
    return ok;
  });
}
