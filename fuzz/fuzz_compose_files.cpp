// Clip composer files: the first byte's bit 0 picks a groove (".cgv",
// "lastgroove.tmp": "CGrv") over a part list (".ccm", "CurrentState.fx1":
// "Prts"); the rest is the file. Read through the file loader, written, read
// into a fresh object and written again: the two writes must be equal and the
// second read must take all of the first write.
#include <algorithm>

#include "FuzzSupport.h"
#include "sequencer/ClipComposer.h"
#include "sequencer/ClipComposition.h"
#include "song/Pattern.h"
#include "ui/xsMusic.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  if (ChordTable.empty()) BuildChordTable();
  return 0;
}

namespace {

template <class T>
void RoundTrip(const char* what, const T& read, T& again) {
  TMemoryStream first;
  read.SaveToStream(first);
  first.SetPosition(0);
  if (again.LoadFromStream(first) != first.GetSize()) FuzzOwnOutputRefused(what, "its own chunk was not read whole");
  TMemoryStream second;
  again.SaveToStream(second);
  FuzzExpectSameBytes(what, first.Bytes(), second.Bytes());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const bool isGroove = in.TakeByte() & 1;
  const std::string file = FuzzPath(isGroove ? "in.cgv" : "in.ccm");
  FuzzWriteFile(file, in.Data, in.Size);
  TComposeParts parts("");
  TComposeParts again("");
  try {
    if (isGroove) {
      parts.LastGroove.LoadFromFile(file);
      RoundTrip("compose groove", parts.LastGroove, again.LastGroove);
    } else {
      parts.LoadFromFile(file);
      for (int32_t i = 0; i < parts.Count(); ++i)
        if (parts[i]->Owner != &parts) FuzzOwnOutputRefused("compose parts", "a part of another list");
      RoundTrip("compose parts", parts, again);
    }
  } catch (const EStreamError&) {
    return 0;  // the file could not be opened: not the reader's input
  }
  // What was read is then composed. Bounded in time: window values alone can make millions of events, so the
  // part list is cut to a few short parts played once.
  while (parts.Count() > 8) parts.Delete(parts.Count() - 1);
  for (int32_t i = 0; i < parts.Count(); ++i) parts[i]->StepCount = std::clamp(parts[i]->StepCount, 0, 64);
  parts.Repeats = 1;
  if (parts.Count() == 0) parts.AddPart();
  const TComposeGroove groove = parts.LastGroove;
  TComposeOptions options;
  options.Seed = 12345;
  options.Tpqn = 120;
  TPattern pattern;
  ComposeIntoPattern(parts, pattern, 0, 0, &groove, options);
  return 0;
}
