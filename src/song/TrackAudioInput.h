#pragma once
// One buffer of audio input as the engine hands it to recording, and the
// program-wide folder that recorded takes go to.

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/WaveFormat.h"

struct TAudioInputBlock {
  const void* Data = nullptr;
  size_t Bytes = 0;
  TWaveFormatEx Format{};
  // Index of the audio input source the buffer came from.
  int32_t Input = 0;
};

// GUI thread. Empty or missing: the default audio folder.
void SetAudioRecordFolder(const std::string& folder);
const std::string& AudioRecordFolder();
