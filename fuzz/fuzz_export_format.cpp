// The stored export format file (789 bytes, shorter files keep defaults): read,
// written, read again and written again; the two writes must be equal.
#include "FuzzSupport.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitCodecLibraries();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("in.fmt");
  FuzzWriteFile(file, data, size);
  TAudioFormat f;
  f.LoadFromFile(file);
  (void)f.DescribeFormat();
  (void)f.FormatSummary();
  (void)f.FileExtension();
  const TFuzzBytes first = f.Bytes();
  TAudioFormat g;
  g.SetBytes(first);
  FuzzExpectSameBytes("export format", first, g.Bytes());
  return 0;
}
