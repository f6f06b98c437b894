#pragma once
// The song as the file operations (MIDI file import/export, project file) see
// it: TPQN, tempo, meter/keys, markers, SysEx banks and the MIDI tracks with
// their clips. The sequencer fills it from its model and takes it back; until
// the arrangement model lands it is also the song the batch driver works on.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "song/EventList.h"
#include "song/Markers.h"
#include "song/SysXBanks.h"
#include "song/xsStreamUtils.h"
#include "song/MeterKeys.h"
#include "song/TempoList.h"

class TOfflineTracks;

struct TSongFileClip {
  int32_t PatternStart = 0;
  std::unique_ptr<TEventList> Events = std::make_unique<TEventList>();
};

struct TSongFileTrack {
  std::string Name;
  int32_t Number = 0;
  uint8_t TrackType = 0;  // 0 MIDI, 1 synth, 2 mixer
  int16_t MIDIChannel = 0;
  int32_t Bank = -1;
  int32_t Patch = -1;
  int32_t Port = 1;  // 1-based
  bool DrumTrack = false;
  bool Mute = false, Solo = false;
  int32_t Transpose = 0, TimeAdd = 0, VelAdd = 0;
  int16_t TrackVolume = 100, Pan = 64;
  // MIDI input.
  int32_t InPort = 0;
  bool Record = false;
  int16_t InChannel = 0;
  double AmpFactor = 1.0;  // the gain the track derives from its amplitude
  std::vector<TSongFileClip> Clips;
};

// One entry of the project's sampler bank list: bank number and bank file.
struct TProjectBankEntry {
  int16_t Number = 0;
  std::string FileName;
  bool operator==(const TProjectBankEntry&) const = default;
};

// What the project file stores besides the song lists; the sections of
// subsystems this build cannot interpret are kept as bytes and written back.
struct TProjectFileState {
  std::array<std::string, 16> Info;
  std::vector<uint8_t> Notes;
  TProjectSettings Settings;
  // Date-times; a new state is a song created now (editing time 0 days).
  double EditingTime = 0, CreationTime = 0, SaveTime = 0, OpenTime = 0;
  std::vector<uint8_t> OfflineTracks;  // "OffL" chunk bytes (empty: none)
  // The frozen tracks of those bytes, read on open: the tracks' links point here.
  std::shared_ptr<TOfflineTracks> Frozen;
  std::vector<uint8_t> AudioPool;      // "SqWv" chunk bytes (empty: none)
  std::vector<uint8_t> AudioRepository;  // the oldest layouts' repository record (empty: none)
  // The sampler's bank list (the first rack section), read into entries; when
  // the section is not such a list it stays in RackSections and this is false.
  std::vector<TProjectBankEntry> SamplerBanks;
  bool HasSamplerBankList = false;
  std::vector<uint8_t> RackSections;   // synth configuration, SoundFont list (bank list too, see above)
  TProjectFileState();
};

struct TSongFileData {
  int32_t Tpqn = 96;
  TSysXBanks SysXBanks;
  TProjectFileState Project;
  TTempoList Tempos;
  TMeterKeys MeterKeys;
  TMarkers Markers;
  std::vector<std::unique_ptr<TSongFileTrack>> Tracks;
  // The tracks sit in one folder under the root (older project layouts).
  bool TracksInFolder = false;
  // Global options of outgoing events.
  int16_t GlobalTranspose = 0;
  bool ExcludeDrumsFromTranspose = false;
  uint16_t VelocityScale = 100;
  uint16_t TempoScale = 100;
  int32_t LoopStart = 0, LoopEnd = 0;
  bool LoopOn = false;
  std::string FileName;
  bool Modified = false;

  // Tick at which each meter/key entry starts, from its bar and the TPQN.
  std::vector<int32_t> MeterKeyTicks() const;
  // Frees every track and event, leaves default lists (one tempo, one meter).
  void Clear();
  int64_t EventCount() const;
};

// Moves every part of source into target (target's old content is freed).
void TakeSongFileData(TSongFileData& target, TSongFileData& source);
