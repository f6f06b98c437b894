#pragma once
// Sort order of a track list by MIDI channel: sequencer tracks by channel,
// after every other object of the list.

class TTrackObject;

// -1, 0 or 1. Null counts as "another object".
int CompareTracksByMIDIChannel(const TTrackObject* a, const TTrackObject* b);
