/*
 * Adds a synth track for a given rack card, asking first for folder and place when the settings or
 * force say so. The insertion is one undo step inside an edit, and outputs, programs and the track
 * views are refreshed after it closes. An answer of false means no track was added.
 */
#include "sequencer/PluginTrack.h"

#include <string>
#include <vector>

#include "arrangement/TrackMaster.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "sequencer/Sequencer.h"
#include "song/RackLinks.h"
#include "song/SequencerTrack.h"
#include "song/TrackList.h"

namespace {
// The two keys live in sections whose names differ by one letter.
constexpr const char* kShowSection = "NEWPLUGINTRACKSDLG";
constexpr const char* kPlaceSection = "NEWPLUGINTRACKDLG";
}  // namespace

bool NewPluginTrack(TSequencer& seq, TSynthCardLink* card, bool force) {
  if (!card || !seq.TrackMaster || !seq.Tracks || !seq.CheckNotRecording()) return false;
  int32_t folderIndex = 0;
  bool atEnd = ReadGlobalBool(kPlaceSection, "INSERTATEND", false);
  if (force || ReadGlobalBool(kShowSection, "SHOWEVERYTIME", true)) {
    TNewPluginTrackFields f;
    seq.TrackMaster->FolderNames(f.Folders);
    f.InsertAtEnd = atEnd;
    f.ShowEveryTime = ReadGlobalBool(kShowSection, "SHOWEVERYTIME", true);
    // Cancelling returns before any setting is written or the song is touched.
    if (!Ui().Ask(f)) return false;
    folderIndex = f.Folder;
    atEnd = f.InsertAtEnd;
    WriteGlobalBool(kPlaceSection, "INSERTATEND", atEnd);
    WriteGlobalBool(kShowSection, "SHOWEVERYTIME", f.ShowEveryTime);
  }
  TTrackFolder* folder = seq.TrackMaster->FolderByIndex(folderIndex);
  // Opened only after the dialog, so no edit is held while the user decides.
  if (!seq.BeginEdit()) return false;
  seq.BeginUndo("Insert Plugin Track", ukWholeSong);
  {
    // The bracket closes at the end of this block, before the undo step and edit end.
    TUpdateBracket<TTrackMaster> update(*seq.TrackMaster);
    auto* track = new TSequencerTrack(seq.Tracks.get());
    folder->InsertChild(track, atEnd ? folder->Children.Count() + 1 : 0);
    seq.TrackMaster->ChildrenChanged = true;
    track->MarkAllDirty();
    track->TrackType = ttSynth;
    // Port and OutputCard must name the same card.
    track->Port = static_cast<int16_t>(card->CardId());
    track->OutputCard = card;
    track->Bank = -1;
    track->Patch = -1;
    track->MarkAllDirty();
  }
  seq.EndUndo();
  seq.EndEdit();
  seq.Tracks->ApplyOutputs();
  seq.Tracks->SendAllPrograms();
  seq.SetModified();
  seq.TracksChanged();
  return true;
}
