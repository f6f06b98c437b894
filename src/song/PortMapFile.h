#pragma once
// Which instrument definition the device on each MIDI channel and output port is.

#include <array>
#include <cstdint>
#include <string>

struct TPortMapEntry {
  int16_t Channel = 0;
  uint8_t Port = 0;
  std::string InstrumentName;  // up to 128 characters
};

class TPortMapFile {
 public:
  // fileName: system folder + "Config/envPortMap.env".
  explicit TPortMapFile(std::string fileName = {}) : FileName(std::move(fileName)) {}

  std::string FileName;
  std::array<std::array<TPortMapEntry, 16>, 16> Map{};  // [channel 1..16][port 1..16], stored 0-based

  void LoadFromFile(const std::string& fileName);
  void Load();
  void WriteDefaultFile();
  // Empty for a channel or port outside 1..16.
  std::string InstrumentName(int channel, int port) const;
};
