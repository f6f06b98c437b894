#pragma once
// A sound engine double for the wave editor's Setup menu: it records driver
// and latency requests and can refuse a latency.
#include <cstdint>
#include <vector>

#include "engine/EngineClient.h"

struct TSetupEngine final : TEngineCommands {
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
  // What the Setup menu never asks.
  void ShowSetup() override {}
  int32_t InputLatency() override { return 0; }
  bool InputActive() override { return false; }
  int32_t AddTimerCallback(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveTimerCallback(int32_t, int32_t) override { return 1; }
  int32_t AddAudioSource(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveAudioSource(int32_t, int32_t) override { return 1; }
  int32_t AddAudioDestination(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveAudioDestination(int32_t, int32_t) override { return 1; }
  int32_t AddMidiDestination(int32_t, TSPCallbackRoutine, void*) override { return 0; }
  int32_t RemoveMidiDestination(int32_t, int32_t) override { return 1; }
  void SuspendClient(int32_t) override {}
  void ResumeClient(int32_t) override {}
  void Pause() override {}
  void Resume() override {}
  int32_t SetOutputSampleRate(int32_t) override { return 1; }
  int32_t SetInputLatency(int32_t) override { return 1; }
  int32_t SetInputSampleRate(int32_t) override { return 1; }
  void SendMidi(int32_t, uint32_t) override {}
};

