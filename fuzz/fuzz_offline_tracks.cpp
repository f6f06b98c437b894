// The frozen-track store's "OffL" chunk: read into a store (each clip opens the
// file it names), written, read into a second store and written again; the two
// writes must be equal. The seeds name a.wav (a float wave) and b.wav (16-bit)
// of a fixed folder, which the target makes, and a file that is missing.
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "FuzzSupport.h"
#include "arrangement/FrozenTrack.h"
#include "base/Streams.h"

namespace {
constexpr const char* kFolder = "/dev/shm/zarvo-offl-fuzz/";

// Written under a temporary name and renamed: parallel runs never see half a file.
void WriteWave(const std::string& path, uint16_t tag, uint16_t bits, int frames) {
  const uint16_t align = static_cast<uint16_t>(2 * bits / 8);
  const uint32_t rate = 44100, bytesPerSec = rate * align;
  TFuzzBytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0,
                  static_cast<uint8_t>(tag), 0, 2, 0};
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(rate >> (8 * i)));
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bytesPerSec >> (8 * i)));
  b.insert(b.end(), {static_cast<uint8_t>(align), 0, static_cast<uint8_t>(bits), 0, 'd', 'a', 't', 'a'});
  const uint32_t bytes = static_cast<uint32_t>(frames) * align;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bytes >> (8 * i)));
  for (uint32_t i = 0; i < bytes; ++i) b.push_back(static_cast<uint8_t>(i % 4 == 3 ? 0x3C : i * 7));
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
  const std::string temporary = FuzzPath("wave.tmp");
  FuzzWriteFile(temporary, b);
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
}

TFuzzBytes Written(TOfflineTracks& store) {
  TMemoryStream out;
  store.SaveToStream(out);
  return out.Bytes();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  std::error_code ec;
  std::filesystem::create_directories(kFolder, ec);
  WriteWave(std::string(kFolder) + "a.wav", 3, 32, 64);
  WriteWave(std::string(kFolder) + "b.wav", 1, 16, 5);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzBytes first, second;
  {
    TOfflineTracks store;
    TMemoryStream in(TFuzzBytes(data, data + size));
    try {
      if (store.LoadFromStream(in) == 0) return 0;
    } catch (const EStreamError&) {
      if (store.Count() != 0) {
        std::fprintf(stderr, "frozen tracks: a refused chunk added tracks\n");
        std::abort();
      }
      return 0;
    }
    first = Written(store);
  }
  {
    TOfflineTracks store;
    TMemoryStream in(first);
    try {
      store.LoadFromStream(in);
    } catch (const EStreamError& e) {
      FuzzOwnOutputRefused("frozen tracks", e.what());
    }
    second = Written(store);
  }
  FuzzExpectSameBytes("frozen tracks", first, second);
  return 0;
}
