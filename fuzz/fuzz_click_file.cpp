// A metronome click file as the rack decodes it (through libsndfile), then
// played through once at a rate that steps through every sample.
#include <cstdlib>

#include "FuzzSupport.h"
#include "engine/AudioLock.h"
#include "rack/RackClick.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TClickSound sound;
  if (!DecodeClickBytes(data, size, sound)) {
    if (!sound.Samples.empty()) std::abort();  // a refused file leaves no samples
    return 0;
  }
  if (static_cast<int64_t>(sound.Samples.size()) > kMaxClickSamples || sound.Rate < 1) std::abort();
  TRackClick click;
  click.ClickSamples = std::move(sound.Samples);
  click.ClickLength = static_cast<int32_t>(click.ClickSamples.size());
  click.ClickRate = sound.Rate;
  click.SetRackRate(sound.Rate);
  click.Trigger(true, 1.0);
  double out[2 * 64];
  TAudioLockGuard lock;
  for (int32_t done = 0; done < click.ClickLength && click.Sounding(); done += 64) click.Mix(out, 64);
  return 0;
}
