// The rack's diagnostics settings file as the rack reads it at start; what
// it read is written back, read again and written again: the two writes match.
#include "FuzzSupport.h"
#include "rack/SynthDiagnostics.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("envSynthDiags.env");
  FuzzWriteFile(file, data, size);
  TSynthDiagSettings first;
  ReadDiagSettings(file, first);
  const std::string once = FuzzPath("once.env"), twice = FuzzPath("twice.env");
  if (!WriteDiagSettings(once, first)) FuzzOwnOutputRefused("diagnostics settings", "the first write failed");
  TSynthDiagSettings second;
  if (!ReadDiagSettings(once, second)) FuzzOwnOutputRefused("diagnostics settings", "its own file gave no whole record");
  if (!WriteDiagSettings(twice, second)) FuzzOwnOutputRefused("diagnostics settings", "the second write failed");
  FuzzExpectSameBytes("diagnostics settings", FuzzReadFile(once), FuzzReadFile(twice));
  return 0;
}
