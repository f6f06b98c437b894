#pragma once
// Song events into what a track's output understands: packed short messages
// to a MIDI output port, or card events into a synth card's input queue.

#include <cstdint>

struct TEventRecord;
class TSongContext;
class TSequencerTrack;
class TSequencerTrackList;

// Sends one event of a track (mute, solo, transposition and velocity rules applied).
void PlayTrackEvent(TSequencerTrack& track, const TEventRecord& event, TSongContext& song);
// Sets the song's effective transpose for a note of the track and answers it (semitones).
int8_t ApplyDrumTranspose(const TSequencerTrack& track, TSongContext& song);
// Bank select in the given form (0..3), then the program change.
void SendProgramChange(int32_t port, int32_t program, int32_t bank, int32_t form, int32_t channel);
void SendTrackController(TSequencerTrack& track, int32_t value, int32_t controller);
void SendVolumeAndPanToTracks(TSequencerTrackList& tracks);
// The volume controller value a track sends for the song's own value: its fader
// (TrackVolume, 100 leaves the song's level) scales it, so a fader set while
// stopped holds from the first block of the next play.
int32_t FadedTrackVolume(const TSequencerTrack& track, int32_t songValue);
// The track's fader sent now over the song's last volume on the track.
void SendTrackVolume(TSequencerTrack& track);
// Up to four packed messages for one event without a track; count 0 for kinds that have none.
void EventToShortMsgs(const TEventRecord& event, int channel, int transpose, int& count, uint32_t messages[4],
                      int velocityAdd);
