/*
 * Finds the shown clip by id in the sequencer's track master and keeps the pointer, through which
 * ticks are shifted by the clip's start. The tick conversions do not search, so GetCurrentClip has
 * to run before them.
 */
#include "views/ClipViewLink.h"

#include <algorithm>
#include <limits>

#include "arrangement/TrackMaster.h"
#include "sequencer/Sequencer.h"
#include "song/TrackClip.h"
#include "song/TrackObject.h"

namespace {
int32_t Cut32(int64_t v) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}
}  // namespace

TTrackClip* TClipViewLink::GetCurrentClip() {
  // Cleared before the search, so a failed lookup leaves null rather than the previous clip.
  Current_ = nullptr;
  if (Sequencer && Sequencer->TrackMaster && ClipNumber > 0) Current_ = Sequencer->TrackMaster->GetClipById(ClipNumber);
  return Current_;
}

int32_t TClipViewLink::SongToClip(int64_t tick) const { return Current_ ? Cut32(tick - Current_->Start) : 0; }

int32_t TClipViewLink::ClipToSong(int64_t tick) const { return Current_ ? Cut32(tick + Current_->Start) : 0; }

void TClipViewLink::SelectClipTrack() {
  TTrackClip* clip = GetCurrentClip();
  if (!clip || !clip->Track || !Sequencer || !Sequencer->TrackMaster) return;
  Sequencer->TrackMaster->CurrentTrackId = static_cast<int16_t>(clip->Track->TrackId());
}
