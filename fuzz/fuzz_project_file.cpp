// Project files (.cmc, legacy .cmw) through the program's open: the sequencer
// and the sections it keeps. The first byte chooses how the input becomes a
// file: bit 0 set, the rest is a version text (4 bytes) and the body, which
// this target compresses into a well-formed file so that the body's readers
// get the fuzzer's bytes; bit 1 set names the file .cmw. A file that opens is
// saved, opened and saved again: both bodies must match (save times aside).
#include <cstring>

#include "FuzzSupport.h"
#include "engine/ZlibWrappers.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"

namespace {

// The body of a saved file with its time stamps (editing, creation, save time) blanked.
TFuzzBytes Body(const std::string& file) {
  TFuzzBytes bytes = FuzzReadFile(file);
  if (bytes.size() < 17) return {};
  std::vector<uint8_t> body;
  size_t length = 0;
  if (DecompressBuffer(bytes.data() + 17, bytes.size() - 17, body, length) != 0) return {};
  body.resize(length);
  if (body.size() >= 56) std::memset(body.data() + 32, 0, 24);
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const std::string file = FuzzPath((mode & 2) ? "in.cmw" : "in.cmc");
  if (mode & 1) {
    if (in.Size < 4) return 0;
    TFuzzBytes out = {'K', 'V', 'R', 'M', 'S', 'O', 'N', 'G'};
    out.insert(out.end(), in.Data, in.Data + 4);
    out.push_back(1);
    std::vector<uint8_t> packed;
    size_t packedLength = 0;
    if (CompressBuffer(in.Data + 4, in.Size - 4, packed, 3, packedLength) != 0) return 0;
    const int32_t n = static_cast<int32_t>(packedLength);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&n);
    out.insert(out.end(), p, p + 4);
    out.insert(out.end(), packed.begin(), packed.begin() + static_cast<long>(packedLength));
    FuzzWriteFile(file, out);
  } else {
    FuzzWriteFile(file, in.Data, in.Size);
  }
  const std::string out1 = FuzzPath("out1.cmc"), out2 = FuzzPath("out2.cmc");
  {
    TFuzzSong song;
    TSongFileData kept;
    try {
      LoadSequencerProject(file, *song, kept);
    } catch (const std::exception&) {
      return 0;
    }
    SaveSequencerProject(*song, kept, out1, false);
  }
  TFuzzSong again;
  TSongFileData kept;
  try {
    LoadSequencerProject(out1, *again, kept);
  } catch (const std::exception& e) {
    FuzzOwnOutputRefused("project file", e.what());
  }
  SaveSequencerProject(*again, kept, out2, false);
  FuzzExpectSameBytes("project file body", Body(out1), Body(out2));
  return 0;
}
