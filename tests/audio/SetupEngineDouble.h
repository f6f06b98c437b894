#pragma once
// A sound engine double for the wave editor's Setup menu: it records driver
// and latency requests and can refuse a latency.
#include <cstdint>
#include <vector>

#include "engine/EngineClient.h"
#include "support/QuietEngineCommands.h"

struct TSetupEngine final : TQuietEngineCommands {
  std::vector<int32_t> Kinds;      // every SetAudioDriverKind
  std::vector<int32_t> Latencies;  // every SetOutputLatency
  bool RefuseLatency = false;
  int32_t Latency = 0;  // what OutputLatency answers
  int32_t SetOutputLatency(int32_t ms) override {
    Latencies.push_back(ms);
    return RefuseLatency ? 1 : 0;
  }
  void SetAudioDriverKind(int32_t kind) override { Kinds.push_back(kind); }
  int32_t OutputLatency() override { return Latency; }
  int32_t AudioDriverKind() override { return Kinds.empty() ? kDriverKindDefault : Kinds.back(); }
};

