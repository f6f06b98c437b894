/*
 * Answers engine commands with fixed values and keeps no state, so a request made through it never
 * changes a later answer. Queries and Add calls give 0 or false, Remove calls and the latency and
 * rate setters give 1, and the rest do nothing.
 */
#pragma once
// An engine command double that refuses or ignores every request: test doubles
// derive from it and answer only what their test asks.

#include "engine/EngineClient.h"

struct TQuietEngineCommands : TEngineCommands {
  void ShowSetup() override {}
  int32_t OutputLatency() override { return 0; }
  int32_t InputLatency() override { return 0; }
  bool InputActive() override { return false; }
  // The callback and its data pointer are dropped, neither stored nor called; a test that needs
  // the callback to run overrides this and calls it itself.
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
  // The value is not kept: after SetOutputLatency(256) returns 1, OutputLatency() still gives 0.
  int32_t SetOutputLatency(int32_t) override { return 1; }
  int32_t SetOutputSampleRate(int32_t) override { return 1; }
  int32_t SetInputLatency(int32_t) override { return 1; }
  int32_t SetInputSampleRate(int32_t) override { return 1; }
  int32_t AudioDriverKind() override { return 0; }
  void SetAudioDriverKind(int32_t) override {}
  void SendMidi(int32_t, uint32_t) override {}
};
