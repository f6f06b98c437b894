/*
 * Copies the metronome's narrow fields into a plain settings struct and back.
 * StoreMetronomeSettings and PutMetronomeDefaults change only the metronome itself;
 * ApplyMetronomeToSynth reads from there, not from a settings struct, so it has to come after them
 * for a change to be heard and saved.
 */
#include "sequencer/MetronomeSettings.h"

#include <algorithm>

#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerPosition.h"

namespace {

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Clamps before narrowing: 70000 is held to a limit of 1024, where a bare cast to 16 bits would
// wrap to 4464.
int16_t Held16(int32_t v, int32_t lo, int32_t hi) { return static_cast<int16_t>(std::clamp(v, lo, hi)); }
uint8_t Held8(int32_t v, int32_t lo, int32_t hi) { return static_cast<uint8_t>(std::clamp(v, lo, hi)); }

}  // namespace

TMetronomeSettings ReadMetronomeSettings(const TMetronome& m) {
  TMetronomeSettings s;
  s.WaveFile = Trimmed(m.WaveFile);
  s.CountInRecordBeats = m.CountInRecordBeats;
  s.CountInPlayBeats = m.CountInPlayBeats;
  s.AccentEvery = m.AccentEvery;
  s.NoteDuration = m.NoteDuration;
  s.WaveSpeed = m.WaveSpeed;
  s.WaveVolume = m.WaveVolume;
  // The byte 232 reads back as -24; without the cast it would show as 232.
  s.Note = static_cast<int8_t>(m.Note);  // kept as a signed byte
  s.Channel = m.Channel;
  s.Port = m.Port;
  s.Velocity = m.Velocity;
  s.UseMidi = m.UseMidi != 0;
  s.OnForRecording = m.OnForRecording != 0;
  s.OnForPlayback = m.OnForPlayback != 0;
  s.Accent = m.Accent != 0;
  s.CountInPlay = m.CountInPlay != 0;
  s.CountInRecord = m.CountInRecord != 0;
  s.AlwaysOn = m.AlwaysOn != 0;
  return s;
}

void StoreMetronomeSettings(TMetronome& m, const TMetronomeSettings& s) {
  // The trimmed copy is made before the lock and swapped in under it. The old name ends up in
  // wave, which is destroyed after the lock is released, so no string memory is allocated or freed
  // while the clock thread waits.
  std::string wave = Trimmed(s.WaveFile);
  TAudioLockGuard lock;
  m.WaveFile.swap(wave);
  m.CountInRecordBeats = Held16(s.CountInRecordBeats, 0, 1024);
  m.CountInPlayBeats = Held16(s.CountInPlayBeats, 0, 1024);
  m.AccentEvery = Held16(s.AccentEvery, 0, 1024);
  m.NoteDuration = Held16(s.NoteDuration, 1, 500);
  m.WaveSpeed = Held16(s.WaveSpeed, 1, 400);
  m.WaveVolume = Held16(s.WaveVolume, 1, 200);
  m.Note = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(s.Note, -24, 127)));
  m.Channel = Held8(s.Channel, 1, 16);
  m.Port = Held8(s.Port, 1, 16);
  m.Velocity = Held8(s.Velocity, 0, 127);
  m.UseMidi = s.UseMidi ? 1 : 0;
  m.OnForRecording = s.OnForRecording ? 1 : 0;
  m.OnForPlayback = s.OnForPlayback ? 1 : 0;
  m.Accent = s.Accent ? 1 : 0;
  m.CountInPlay = s.CountInPlay ? 1 : 0;
  m.CountInRecord = s.CountInRecord ? 1 : 0;
  m.AlwaysOn = s.AlwaysOn ? 1 : 0;
}

void PutMetronomeDefaults(TMetronome& m) {
  TAudioLockGuard lock;
  m.SetDefaults();
}

void ApplyMetronomeToSynth(TSequencer& seq, bool reload) {
  if (!seq.Metronome) return;
  // The settings are saved even without a synth; without a metronome nothing happens at all.
  if (seq.Synth) {
    if (reload) seq.Synth->ReloadClick();
    seq.Synth->ApplyClickSettings(seq.Metronome->WaveSpeed, seq.Metronome->WaveVolume);
  }
  seq.SaveMetronome();
}
