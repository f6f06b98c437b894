// The peak file (".wgxf"): the head is taken as the expected one, the arrays
// are loaded, written, loaded and written again; the two writes must be equal.
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "audio/PeakFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  TPeakHead head;
  if (!DecodePeakHead(bytes, head)) return 0;
  TPeakData peaks;
  if (!DecodePeakFile(bytes, head, peaks)) return 0;
  const std::string first = EncodePeakFile(peaks, head);
  TPeakData again;
  std::string why;
  if (!DecodePeakFile(first, head, again, &why)) FuzzOwnOutputRefused("peak file", why);
  const std::string second = EncodePeakFile(again, head);
  FuzzExpectSameBytes("peak file", TFuzzBytes(first.begin(), first.end()), TFuzzBytes(second.begin(), second.end()));
  return 0;
}
