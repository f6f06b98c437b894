// The stream-to-disk settings file, read, written back, read again and written
// again (the two writes match); and a wave file a stream is appended to: a
// refused file stays as it was, an accepted one ends with a header covering
// all its data.
#include <cstring>

#include "FuzzSupport.h"
#include "engine/AudioLock.h"
#include "rack/StreamToDisk.h"
#include "rack/StreamToDiskSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitAudioLocks();
  return 0;
}

namespace {

uint32_t Le32(const TFuzzBytes& b, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

void Settings(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("envStreamToDisk.env");
  FuzzWriteFile(file, data, size);
  const TStreamToDiskSettings first = LoadStreamSettings(file);
  const std::string once = FuzzPath("once.env"), twice = FuzzPath("twice.env");
  if (!SaveStreamSettings(first, once)) FuzzOwnOutputRefused("stream settings", "the first write failed");
  std::string error;
  const TStreamToDiskSettings second = LoadStreamSettings(once, &error);
  if (!error.empty()) FuzzOwnOutputRefused("stream settings", error.c_str());
  if (!SaveStreamSettings(second, twice)) FuzzOwnOutputRefused("stream settings", "the second write failed");
  FuzzExpectSameBytes("stream settings", FuzzReadFile(once), FuzzReadFile(twice));
}

void Append(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("append.wav");
  FuzzWriteFile(file, data, size);
  TStreamToDisk stream;
  stream.SetFileName(file);
  stream.SetOverwrite(false);
  stream.SetSampleRate(44100);
  stream.SetMaxBlockValues(88);
  if (!stream.Start()) {
    FuzzExpectSameBytes("refused append", TFuzzBytes(data, data + size), FuzzReadFile(file));
    return;
  }
  float slice[88];
  for (int i = 0; i < 88; ++i) slice[i] = static_cast<float>(i - 44) / 44.0f;
  stream.StreamBlock(slice, 88);
  stream.Stop();
  const TFuzzBytes after = FuzzReadFile(file);
  if (after.size() < 44 + 176 || Le32(after, 40) != after.size() - 44 || Le32(after, 4) != after.size() - 8 ||
      (after.size() - 44) % 4 != 0)
    FuzzOwnOutputRefused("appended stream", "the header does not cover the file's data");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  if (data[0] & 1)
    Append(data + 1, size - 1);
  else
    Settings(data + 1, size - 1);
  return 0;
}
