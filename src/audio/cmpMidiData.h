#pragma once
// One Standard MIDI File in memory: the header and its tracks. Reads plain
// files and RIFF "RMID" files, writes plain files.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "audio/unitMidiTrackStream.h"

// A file name's extension with its dot, upper-cased ("" when it has none).
std::string UpperExtension(const std::string& fileName);

class EMidiData : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Events a track can hold; tracks of a file grow their reservation to what they read.
constexpr uint32_t kMidiTrackMaxEvents = 100000;
// Tracks the export fills get room for this many events.
constexpr uint32_t kMidiExportTrackMaxEvents = 1u << 24;

class TMidiData {
 public:
  TMidiData();
  ~TMidiData();
  TMidiData(const TMidiData&) = delete;
  TMidiData& operator=(const TMidiData&) = delete;

  std::string FileName;
  bool Modified = false;
  bool RiffFile = false;
  bool AddPortMeta = true;
  uint32_t NewTrackMaxEvents = kMidiTrackMaxEvents;

  bool Active() const { return Active_; }
  void SetActive(bool value);
  uint16_t GetPPQN() const;
  void SetPPQN(uint16_t value);
  int32_t TrackCount() const { return static_cast<int32_t>(Tracks_.size()); }
  TMidiTrackStream* GetTrack(int32_t index) const;
  uint16_t FileFormat() const;
  // Answers true when an extra first track had to be added.
  bool AddTrack(int32_t number);
  void NewFile();
  void LoadFromFile();
  void SaveToFile();
  void ClearModified();
  void Clear();
  // Reads a plain Standard MIDI File at the stream's position.
  void LoadFromStream(TStream& s);
  void SaveToStream(TStream& s);
  const std::vector<uint8_t>& ExtraHeader() const { return Extra_; }
  // Header words as they stand in the file (big-endian).
  const uint8_t* HeaderBytes() const { return Header_; }

 private:
  void ReadHeader(TStream& s);
  void ReadTracks(TStream& s);
  void WriteHeader(TStream& s);
  std::vector<std::unique_ptr<TMidiTrackStream>> Tracks_;
  std::vector<uint8_t> Extra_;
  uint8_t Header_[6] = {0, 1, 0, 0, 0, 180};
  bool Active_ = false;
};
