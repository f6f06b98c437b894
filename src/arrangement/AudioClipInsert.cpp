// "Insert Audio Clip": a section of a pool file becomes a clip on a track.
#include <algorithm>

#include "arrangement/TrackMaster.h"
#include "arrangement/TrackMasterHost.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "song/SequencerTrack.h"
#include "song/SongServices.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

bool TTrackMaster::InsertAudioClip(TAudioPoolEntry& entry, uint32_t sectionStart, uint32_t sectionEnd) {
  TSequencerTrackList* tracks = Owner_ ? Owner_->TrackList() : nullptr;
  if (!tracks || tracks->Count() == 0) {
    ShowErrorMessage("No tracks! Add an Audio Channel plugin in the synth first...");
    return false;
  }
  TInsertAudioClipChoice choice;
  choice.Track = GetCurrentTrack();
  choice.Time = Owner_->SongPosition();
  if (InsertAudioClipDialog && !InsertAudioClipDialog(choice)) return false;
  if (!choice.Track || choice.Time < 0) return false;
  if (!Owner_->BeginEdit()) return false;
  Owner_->BeginUndo("Insert Audio Clip", ukInsertAudioClip);
  TTrackClip* clip = nullptr;
  BeginUpdate();
  clip = choice.Track->AddTakeClip(choice.Time, entry.Id);
  if (clip && clip->Pattern && clip->Pattern->IsAudioPattern()) {
    auto* pattern = static_cast<TAudioPattern*>(clip->Pattern);
    pattern->SetRange(std::min(sectionStart, sectionEnd), std::max(sectionStart, sectionEnd));
    pattern->SetUseRange(true);
  }
  EndUpdate();
  Owner_->EndUndo();
  Owner_->EndEdit();
  if (clip && choice.AdvancePosition) {
    const int32_t snap = std::max(choice.SnapTo, 1);
    Owner_->SetSongPosition(
        static_cast<int32_t>(SnapTime(Owner_->SongPosition() + clip->EndTime - clip->Start, snap)));
  }
  Owner_->SetModified();
  return clip != nullptr;
}
