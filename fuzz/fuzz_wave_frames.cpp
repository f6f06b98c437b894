// WAV files read whole as stereo frames (a batch render's second input and
// the audition's renders): the file is the input.
#include "FuzzSupport.h"
#include "audio/WaveFrames.h"

#include <stdexcept>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("in.wav");
  FuzzWriteFile(file, data, size);
  try {
    int32_t rate = 0;
    const std::vector<float> frames = ReadWaveFrames(file, rate);
    if (frames.size() % 2 != 0 || rate <= 0) __builtin_trap();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
