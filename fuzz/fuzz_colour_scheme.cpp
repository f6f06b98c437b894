// The colour scheme file ("Config/envColor.ecl"): read from the file, written
// and read again; the colours must survive.
#include "FuzzSupport.h"
#include "ui/DeltaColors.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("envColor.ecl");
  FuzzWriteFile(file, data, size);
  TDeltaColors scheme;
  if (!scheme.LoadFromFile(file)) return 0;
  const std::string first = scheme.SaveToBytes();
  TDeltaColors again;
  if (!again.LoadFromBytes(first)) FuzzOwnOutputRefused("colour scheme", "its own file was refused");
  const std::string second = again.SaveToBytes();
  FuzzExpectSameBytes("colour scheme", TFuzzBytes(first.begin(), first.end()), TFuzzBytes(second.begin(), second.end()));
  for (int32_t c : scheme.Colors) (void)ColorToName(c);
  return 0;
}
