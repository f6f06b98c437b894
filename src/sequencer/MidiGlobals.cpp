/*
 * Stores the MIDI time adjustment in two fields that must stay equal, and the drum-track switch,
 * each under the audio lock.
 */
#include "sequencer/MidiGlobals.h"

#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"

void SetMidiTimeAdjust(TSequencer& seq, float ticks) {
  TAudioLockGuard lock;
  seq.MidiTimeAdjust = ticks;
  seq.MidiTickOffset = ticks;
}

float MidiTimeAdjustOf(const TSequencer& seq) { return seq.MidiTickOffset; }

void SetExcludeDrumTracks(TSequencer& seq, bool exclude) {
  TAudioLockGuard lock;
  seq.ExcludeDrumTracks = exclude ? 1 : 0;
}
