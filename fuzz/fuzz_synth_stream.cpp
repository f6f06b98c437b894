// The synth stream (.dsc body, the rack inside a project): read, written, read
// again and written again; the two writes must be equal.
#include "FuzzSupport.h"
#include "rack/SynthStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TSynthCardState> states;
  std::string error;
  size_t used = 0;
  if (!ReadSynthStreamBytes(data, size, states, error, &used)) return 0;
  if (used > size) __builtin_trap();
  (void)DescribeSynthStream(states);
  const TFuzzBytes first = SynthStreamBytes(states);
  std::vector<TSynthCardState> again;
  if (!ReadSynthStreamBytes(first.data(), first.size(), again, error)) __builtin_trap();
  FuzzExpectSameBytes("synth stream", first, SynthStreamBytes(again));
  return 0;
}
