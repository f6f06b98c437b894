// The synth stream (.dsc body, the rack inside a project): read, written, read
// again and written again; the two writes must be equal. With a first byte of
// 1 the stream is also loaded into a rack (cards by module name, wires between
// them), which must refuse or load without harm; a rack is slow to make, so
// other first bytes only parse.
#include "FuzzSupport.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "rack/Synth.h"
#include "rack/SynthStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  InitAudioLocks();
  InitPostToGui();
  InitRateContexts();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  ++data;
  --size;
  std::vector<TSynthCardState> states;
  std::string error;
  if (!ReadSynthStreamBytes(data, size, states, error)) return 0;
  (void)DescribeSynthStream(states);
  const TFuzzBytes first = SynthStreamBytes(states);
  std::vector<TSynthCardState> again;
  if (!ReadSynthStreamBytes(first.data(), first.size(), again, error)) __builtin_trap();
  FuzzExpectSameBytes("synth stream", first, SynthStreamBytes(again));
  if (mode == 1) {
    ScopedHeadlessUi ui;
    TSynth rack;
    rack.LoadSynthStream(TFuzzBytes(data, data + size), "fuzz");
    float out[88] = {};
    TAudioLockGuard lock;
    rack.RenderAudio(out, 88);
  }
  return 0;
}
