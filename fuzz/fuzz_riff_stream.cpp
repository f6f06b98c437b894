// RIFF files through the chunk stream: the first byte gives the number of
// descents (1-4), one byte each then picks the chunk name (bits 0-2) and the
// flags (bits 3-4) among those the program's readers use; the rest is the
// file. After each descent the stream is read and moved about.
#include "FuzzSupport.h"
#include "audio/cmpRiffStream.h"

namespace {

const char* const kNames[] = {"RMID", "data", "WAVE", "fmt ", "LIST", "INFO", "sfbk", ""};
const uint32_t kFlags[] = {kFindRiff, kFindChunk, kFindList, 0};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const int descents = 1 + (in.TakeByte() & 3);
  uint8_t picks[4] = {};
  for (int i = 0; i < descents; ++i) picks[i] = in.TakeByte();
  const std::string file = FuzzPath("in.riff");
  FuzzWriteFile(file, in.Data, in.Size);
  try {
    TRiffFileStream rs(file, kFmOpenRead | kFmShareDenyWrite);
    for (int i = 0; i < descents; ++i) {
      const int pick = picks[i];
      rs.Descend(kNames[pick & 7], kFlags[(pick >> 3) & 3]);
      const TRiffChunkInfo& chunk = *rs.Chunks().back();
      uint8_t buffer[256];
      rs.Read(buffer, sizeof buffer);
      rs.Seek(0, 2);
      rs.Seek(-static_cast<int64_t>(sizeof buffer), 1);
      rs.Read(buffer, sizeof buffer);
      rs.Seek(chunk.Info.dwDataOffset, 0);
    }
  } catch (const std::exception&) {
  }
  return 0;
}
