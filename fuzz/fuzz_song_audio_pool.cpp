// The song audio pool's "SqWv" chunk: read into a pool, written, read into a
// second pool and written again; the two writes must be equal. The seeds name
// a.wav and b.wav of a fixed folder, which the target makes.
#include <filesystem>

#include "FuzzSupport.h"
#include "song/SongAudioPool.h"
#include "base/Streams.h"

namespace {
constexpr const char* kFolder = "/dev/shm/zarvo-pool-fuzz/";

// Written under a temporary name and renamed: parallel runs never see half a file.
void WriteWave(const std::string& path, int frames) {
  TFuzzBytes b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                  0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0, 'd', 'a', 't', 'a'};
  const uint32_t bytes = static_cast<uint32_t>(frames) * 2;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(bytes >> (8 * i)));
  for (int i = 0; i < frames; ++i) {
    b.push_back(static_cast<uint8_t>(i * 13));
    b.push_back(static_cast<uint8_t>(i));
  }
  const uint32_t riff = static_cast<uint32_t>(b.size() - 8);
  for (int i = 0; i < 4; ++i) b[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
  const std::string temporary = FuzzPath("wave.tmp");
  FuzzWriteFile(temporary, b);
  std::error_code ec;
  std::filesystem::rename(temporary, path, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  std::error_code ec;
  std::filesystem::create_directories(kFolder, ec);
  WriteWave(std::string(kFolder) + "a.wav", 100);
  WriteWave(std::string(kFolder) + "b.wav", 3);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzBytes first, second;
  {
    TSongAudioPool pool;
    TMemoryStream in(TFuzzBytes(data, data + size));
    try {
      if (pool.LoadFromStream(in) == 0) return 0;
    } catch (const EStreamError&) {
      return 0;  // a head that does not read: refused
    }
    TMemoryStream out;
    pool.SaveToStream(out);
    first = out.Bytes();
  }
  {
    TSongAudioPool pool;
    TMemoryStream in(first);
    try {
      pool.LoadFromStream(in);
    } catch (const EStreamError& e) {
      FuzzOwnOutputRefused("audio pool", e.what());
    }
    TMemoryStream out;
    pool.SaveToStream(out);
    second = out.Bytes();
  }
  FuzzExpectSameBytes("audio pool", first, second);
  return 0;
}
