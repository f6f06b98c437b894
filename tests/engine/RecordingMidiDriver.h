#pragma once
// A MIDI driver with sixteen outputs and no inputs that keeps what is sent to
// them (port handle, packed message); tests install it through the engine's
// MIDI driver factory.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/SPDriver.h"

class TRecordingMidiDriver : public TSPMidiDriver {
 public:
  using TSPMidiDriver::TSPMidiDriver;
  void AttachDevices() override {
    OutputTable = TDeviceInfoTable{};
    for (int i = 0; i < 16; ++i) OutputTable.Entries.push_back({"Out " + std::to_string(i), 1, 0, 0, uintptr_t(100 + i)});
    OutputTable.Count = 16;
    InputTable = TDeviceInfoTable{};
    TablesValid = true;
    // Sending runs on real-time threads too: room is made here, not there.
    Sent.reserve(1 << 14);
  }
  // Called with the audio lock held.
  int32_t SendShortMessage(uintptr_t handle, uint32_t message) override {
    Sent.emplace_back(handle, message);
    return 0;
  }
  std::vector<std::pair<uintptr_t, uint32_t>> Sent;
};
