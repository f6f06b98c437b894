#pragma once
// The metronome's settings as its dialog edits them, and the steps that put
// them into the sequencer's metronome. TMetronome::Tick runs on the clock
// thread whether the song plays or not, so every store happens under the
// audio lock; the click wave is reloaded outside it.

#include <cstdint>
#include <string>

class TMetronome;
class TSequencer;

struct TMetronomeSettings {
  std::string WaveFile;
  int32_t CountInRecordBeats = 4;  // 0..1024
  int32_t CountInPlayBeats = 4;    // 0..1024
  int32_t AccentEvery = 4;         // 0..1024
  int32_t NoteDuration = 10;       // ticks, 1..500
  int32_t WaveSpeed = 100;         // x 100, 1..400
  int32_t WaveVolume = 25;         // x 100, 1..200
  int32_t Note = 42;               // -24..127; below 0 sends no MIDI click
  int32_t Channel = 10;            // 1..16
  int32_t Port = 1;                // 1..16
  int32_t Velocity = 100;          // 0..127
  bool UseMidi = false;
  bool OnForRecording = true;
  bool OnForPlayback = false;
  bool Accent = false;
  bool CountInPlay = false;
  bool CountInRecord = false;
  bool AlwaysOn = false;
};

// The settings of m, the note as the signed number it stands for.
TMetronomeSettings ReadMetronomeSettings(const TMetronome& m);
// Stores s into m under the audio lock; numbers held to their ranges, the
// wave name trimmed of blanks.
void StoreMetronomeSettings(TMetronome& m, const TMetronomeSettings& s);
// The coded defaults into m, under the audio lock.
void PutMetronomeDefaults(TMetronome& m);
// Passes speed and volume to the synth (and the wave file when reload is
// set) and keeps the settings in the program's metronome file.
void ApplyMetronomeToSynth(TSequencer& seq, bool reload);
