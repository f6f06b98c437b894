/*
 * Answers the song's requests for dialogs and windows. The Install functions register one handler
 * per field record, and the opener object shows the tempo editor and the clip event tables. A
 * handler's bool goes back to the asker, and a missing track or clip gives false before a dialog
 * is shown. Handlers that work on the current song read CurrentSequencer when they run, not at
 * registration, so they follow a change of project.
 */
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
#include "song/Markers.h"
#include "song/MeterKeys.h"
#include "song/SysXBanks.h"
#include "song/TrackObject.h"
#include "song/TrackClip.h"
#include "views/gui/EventTableWindow.h"
#include "views/gui/TempoTrackEditor.h"

namespace {

// The clip's song; a clip off any track belongs to the current one.
TSequencer* SequencerOf(TTrackClip& clip) {
  // A track whose Sequencer is of another type gives null here, not the current song, so test the
  // result before using it.
  if (clip.Track && clip.Track->Sequencer) return dynamic_cast<TSequencer*>(clip.Track->Sequencer);
  return CurrentSequencer;
}

}  // namespace

void InstallSongListDialogs() {
  RegisterDialog<TMarkersFields>([](QWidget*, TMarkersFields&) {
    return CurrentSequencer && ExecMarkersWindow(*CurrentSequencer, AppSongWindowOpeners().Owner.data());
  });
  RegisterDialog<TMeterKeysFields>([](QWidget*, TMeterKeysFields&) {
    return CurrentSequencer && ExecMeterKeyListDlg(*CurrentSequencer, AppSongWindowOpeners().Owner.data());
  });
  RegisterDialog<TSysXBanksFields>([](QWidget*, TSysXBanksFields& f) {
    // Reset before the early return, so the record holds no earlier choice when there are no banks
    // to show.
    f.SelectedBank = -1;
    if (!CurrentSequencer || !CurrentSequencer->SysXBanks) return false;
    return ExecSysXBanksDlg(*CurrentSequencer->SysXBanks, f.SelectedBank);
  });
}

void TAppSongWindowOpeners::ShowTempoEditor() {
  // The song context comes first; CurrentSequencer steps in when that is null or no TSequencer.
  TSequencer* seq = dynamic_cast<TSequencer*>(CurrentSongContext());
  if (!seq) seq = CurrentSequencer;
  if (seq) ShowTempoTrackEditor(*seq, Owner.data());
}

void InstallTrackSettingsDialog() {
  RegisterDialog<TTrackSettingsFields>([](QWidget*, TTrackSettingsFields& f) {
    if (!f.Track) return false;
    EnsureSongNameTables();
    return ExecTrackOptionsDlg(*f.Track);
  });
  InstallSongNameTables();
}

bool TAppSongWindowOpeners::ShowClipEventTable(TTrackClip& clip) {
  TSequencer* seq = SequencerOf(clip);
  // The leading :: picks the free function; without it the name would find this three-argument
  // call's one-argument member namesake.
  return seq && ::ShowClipEventTable(*seq, clip, Owner.data()) != nullptr;
}

void TAppSongWindowOpeners::CloseClipEventTable(TTrackClip& clip) {
  // The song is worked out again from the clip's track, so call this while the clip is still on
  // the track its window was opened from.
  if (TSequencer* seq = SequencerOf(clip)) ::CloseClipEventTable(*seq, clip.ClipId);
}

TAppSongWindowOpeners& AppSongWindowOpeners() {
  static TAppSongWindowOpeners dialogs;
  return dialogs;
}

void InstallClipPropertiesDialog() {
  RegisterDialog<TClipEditFields>([](QWidget*, TClipEditFields& f) {
    // Unlike the handler below, this one opens no undo step of its own.
    return f.Clip && ExecClipPropertiesDlg(*f.Clip, SequencerOf(*f.Clip));
  });
  RegisterDialog<TClipPropertiesFields>([](QWidget*, TClipPropertiesFields& f) {
    TSequencer* seq = CurrentSequencer;
    if (!seq || !seq->TrackMaster || f.ClipId < 0) return false;
    TTrackClip* clip = seq->TrackMaster->GetClipById(f.ClipId);
    if (!clip) return false;
    // One undo step, as the arrangement's command opens it; kept only on OK.
    TSongStep step(seq, "Edit Clip Properties", ukClipProperties);
    // Without an open step the dialog is not shown, so no edit can escape the history.
    if (!step) return false;
    const bool ok = ExecClipPropertiesDlg(*clip, seq);
    if (ok) step.Keep();
    return ok;
  });
}
