// The step composer's preset files (.marp, .seq64) as the compose commands
// read them: what was read is written, read and written again, the two
// writes must match, and a compose over the read settings stays in range.
#include "FuzzSupport.h"

#include "synthesis/StepComposer.h"
#include "ui/xsMusic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  if (ChordTable.empty()) BuildChordTable();
  return 0;
}

namespace {

TFuzzBytes Bytes(const std::string& s) { return TFuzzBytes(s.begin(), s.end()); }

template <class TSettings>
void Check(const char* what, const std::string& file, bool (*read)(TSettings&, const std::string&, std::string*),
           std::string (*bytes)(const TSettings&), TComposeSteps (*compose)(const TSettings&, uint64_t),
           const TComposeLaneParam& (*param)(int32_t)) {
  TSettings first;
  std::string error;
  if (!read(first, file, &error)) {
    if (error.empty()) FuzzOwnOutputRefused(what, "a refused file gave no reason");
    return;
  }
  const std::string once = bytes(first);
  FuzzWriteFile(file, Bytes(once));
  TSettings second;
  if (!read(second, file, &error)) FuzzOwnOutputRefused(what, error);
  FuzzExpectSameBytes(what, Bytes(once), Bytes(bytes(second)));
  const TComposeSteps out = compose(second, 1);
  for (int step = 0; step < 64; ++step)
    for (int lane = 0; lane < out.Lanes; ++lane) {
      const int v = out.Value[static_cast<size_t>(step)][static_cast<size_t>(lane)];
      if (v < param(lane).Min || v > param(lane).Max) FuzzOwnOutputRefused(what, "a composed value left its range");
    }
}

}  // namespace

// First byte: bit 0 picks the .seq64 reader, bit 1 the legacy Marp composer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const uint8_t mode = in.TakeByte();
  const std::string file = FuzzPath((mode & 1) ? "fuzz.seq64" : "fuzz.marp");
  FuzzWriteFile(file, in.Data, in.Size);
  if (mode & 1)
    Check<TSeq64ComposeSettings>("seq64 compose preset", file, &ReadSeq64ComposePreset, &Seq64ComposeBytes,
                                 &Seq64Compose, &Seq64LaneParam);
  else
    Check<TMarpComposeSettings>("marp compose preset", file, &ReadMarpComposePreset, &MarpComposeBytes,
                                (mode & 2) ? &MarpLegacyCompose : &MarpCompose, &MarpLaneParam);
  return 0;
}
