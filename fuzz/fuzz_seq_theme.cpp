// The sequencer theme chunk ("SqTm", .sqt and the state file): read from the
// file, written, read into a fresh theme and written again; both writes must
// be the same bytes and the second read must take all of them.
#include "FuzzSupport.h"
#include "ui/SeqTheme.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("theme.sqt");
  FuzzWriteFile(file, data, size);
  TSeqTheme theme("");
  if (theme.LoadFromFile(file) == 0) return 0;
  TMemoryStream first;
  theme.WriteToStream(first);
  TSeqTheme again("");
  first.SetPosition(0);
  if (again.ReadFromStream(first) != static_cast<int>(first.GetSize()))
    FuzzOwnOutputRefused("sequencer theme", "its own chunk was not read whole");
  TMemoryStream second;
  again.WriteToStream(second);
  FuzzExpectSameBytes("sequencer theme", first.Bytes(), second.Bytes());
  (void)RasterOpName(theme.SelMode);
  (void)RasterOpName(theme.ClipsLinkBorder);
  return 0;
}
