// "Insert Audio Clip": a section of a pool file becomes a clip on a track.
#include <algorithm>
#include <string>

#include "arrangement/ArrangerDialogs.h"
#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterHost.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace {

// The "Insert Wave Section As Clip..." dialog: the tracks as numbered lines,
// the current one's number and the song position in; the choice out.
bool AskInsertAudioClip(TSequencerTrackList& tracks, TInsertAudioClipChoice& choice) {
  // The fields number tracks from 1 while the list counts from 0, so the track at index 2 is
  // listed as "3-" plus its name and preset as 3. A null entry still gets a line, which keeps the
  // later numbers in step with the list.
  TInsertAudioClipFields f;
  for (int i = 0; i < tracks.Count(); ++i) {
    TSequencerTrack* t = tracks.GetTrack(i);
    f.Tracks.push_back(std::to_string(i + 1) + "-" + (t ? t->GetName() : std::string()));
    if (t && t == choice.Track) f.Track = i + 1;
  }
  f.Time = choice.Time;
  f.AdvancePosition = choice.AdvancePosition;
  f.SnapTo = choice.SnapTo;
  if (!Ui().Ask(f)) return false;
  // The clamp needs at least one track, which InsertAudioClip checks before it asks. With four
  // tracks a typed 9 becomes 4 and picks index 3, and a 0 becomes 1.
  const int32_t n = std::clamp<int32_t>(f.Track, 1, tracks.Count());
  choice.Track = tracks.GetTrack(n - 1);
  choice.Time = f.Time;
  choice.AdvancePosition = f.AdvancePosition;
  choice.SnapTo = f.SnapTo;
  return true;
}

}  // namespace

// The choice is made before BeginEdit, so a cancelled dialog leaves neither an open edit nor an
// undo step.
bool TTrackMaster::InsertAudioClip(TAudioPoolEntry& entry, uint32_t sectionStart, uint32_t sectionEnd) {
  TSequencerTrackList* tracks = Owner_ ? Owner_->TrackList() : nullptr;
  if (!tracks || tracks->Count() == 0) {
    ShowErrorMessage("No tracks! Add an Audio Channel plugin in the synth first...");
    return false;
  }
  TInsertAudioClipChoice choice;
  choice.Track = GetCurrentTrack();
  choice.Time = Owner_->SongPosition();
  if (InsertAudioClipDialog ? !InsertAudioClipDialog(choice) : !AskInsertAudioClip(*tracks, choice)) return false;
  if (!choice.Track || choice.Time < 0) return false;
  if (!Owner_->BeginEdit()) return false;
  Owner_->BeginUndo("Insert Audio Clip", ukInsertAudioClip);
  TTrackClip* clip = nullptr;
  BeginUpdate();
  clip = choice.Track->AddTakeClip(choice.Time, entry.Id);
  if (clip && clip->Pattern && clip->Pattern->IsAudioPattern()) {
    auto* pattern = static_cast<TAudioPattern*>(clip->Pattern);
    // The section may be given backwards: 900 and 300 become the range 300 to 900.
    pattern->SetRange(std::min(sectionStart, sectionEnd), std::max(sectionStart, sectionEnd));
    pattern->SetUseRange(true);
  }
  EndUpdate();
  Owner_->EndUndo();
  Owner_->EndEdit();
  if (clip && choice.AdvancePosition) {
    // A snap below 1 is raised to 1 before it reaches SnapTime. The clip's length is added to the
    // current song position, not to the chosen time.
    const int32_t snap = std::max(choice.SnapTo, 1);
    Owner_->SetSongPosition(
        static_cast<int32_t>(SnapTime(Owner_->SongPosition() + clip->EndTime - clip->Start, snap)));
  }
  Owner_->SetModified();
  return clip != nullptr;
}
