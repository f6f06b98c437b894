#pragma once
// The sequencer's MIDI globals as the GUI thread changes them: the dispatch
// reads them on the clock's thread, so each is stored under the audio lock.

#include <cstdint>

class TSequencer;

// Ticks added to the times of MIDI-port tracks. The stored adjust and the
// offset the dispatch adds are one value.
void SetMidiTimeAdjust(TSequencer& seq, float ticks);
float MidiTimeAdjustOf(const TSequencer& seq);
void SetExcludeDrumTracks(TSequencer& seq, bool exclude);
