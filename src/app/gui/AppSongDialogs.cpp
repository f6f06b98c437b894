#include "app/gui/AppSongDialogs.h"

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
