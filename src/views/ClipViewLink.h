#pragma once
// What every song view control keeps of the song: the sequencer, the id of
// the clip it shows and the clip last found for it. The clip is re-found by id
// whenever it is needed, so an undo or delete that frees it leaves no stale link.

#include <cstdint>

class TSequencer;
class TTrackClip;

class TClipViewLink {
 public:
  TSequencer* Sequencer = nullptr;
  int32_t ClipNumber = 0;

  // Searches the whole track tree for the clip id; null when absent or without a song.
  TTrackClip* GetCurrentClip();
  bool HasCurrentClip() { return GetCurrentClip() != nullptr; }
  // The clip found by the last GetCurrentClip (may be stale after a song change: re-find first).
  TTrackClip* LastClip() const { return Current_; }
  // Song tick <-> clip tick through the last found clip; 0 when there is none.
  int32_t SongToClip(int64_t tick) const;
  int32_t ClipToSong(int64_t tick) const;
  // The current clip's track becomes the arrangement's current track.
  void SelectClipTrack();
  void Forget() { Current_ = nullptr; }

 private:
  TTrackClip* Current_ = nullptr;
};
