/*
 * Compares two tracks by MIDI channel, with dynamic casts that send null and other track kinds
 * ahead of sequencer tracks.
 */
#include "song/TrackChannelOrder.h"

#include "song/SequencerTrack.h"

int CompareTracksByMIDIChannel(const TTrackObject* a, const TTrackObject* b) {
  const auto* ta = dynamic_cast<const TSequencerTrack*>(a);
  const auto* tb = dynamic_cast<const TSequencerTrack*>(b);
  if (ta && tb) return ta->MIDIChannel < tb->MIDIChannel ? -1 : (ta->MIDIChannel > tb->MIDIChannel ? 1 : 0);
  if (ta) return 1;
  if (tb) return -1;
  return 0;
}
