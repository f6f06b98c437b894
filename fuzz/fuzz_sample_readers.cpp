// The sample readers over a bank's sample as its file gives it: the frames,
// the start, end and loop points (damaged ones too) and the pitch step and
// position a voice plays it at. Every kind and loop mode, mono, stereo and
// the twin of two mono samples, some blocks each; the frames are held in
// exactly the size the readers are promised (frames + kReaderGuardFrames,
// at least kReaderMinimumFrames), so a read past them is the sanitizer's
// finding.
// Input: kind, loop mode, channels (bit 0: stereo, bit 1: twin), block
// length, then start, end, loop start, loop end (int32 each), step (uint32,
// 1/65536 frames), position (uint32, 1/256 frames), then the 16-bit frames.
#include <algorithm>
#include <cstring>
#include <vector>

#include "FuzzSupport.h"
#include "synthesis/SampleReaders.h"

namespace {

template <class T>
T Take(const uint8_t* data) {
  T v;
  std::memcpy(&v, data, sizeof v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 4 + 4 * 4 + 4 + 4;
  if (size < kHead) return 0;
  const auto kind = static_cast<TInterpolation>(data[0] % kInterpolationCount);
  const int32_t mode = data[1] % 4;
  const bool stereo = data[2] & 1, twin = !stereo && (data[2] & 2);
  const int32_t block = 1 + data[3] % 128;
  TSampleBounds b{Take<int32_t>(data + 4), Take<int32_t>(data + 8), Take<int32_t>(data + 12), Take<int32_t>(data + 16),
                  mode};
  const double step = Take<uint32_t>(data + 20) / 65536.0;
  const double position = Take<uint32_t>(data + 24) / 256.0;
  const int channels = stereo ? 2 : 1;
  const int32_t frames = static_cast<int32_t>((size - kHead) / (2 * channels));
  const int32_t held = std::max(frames + kReaderGuardFrames, kReaderMinimumFrames);
  std::vector<int16_t> samples(static_cast<size_t>(held * channels), 0);
  std::memcpy(samples.data(), data + kHead, static_cast<size_t>(frames) * 2 * channels);
  // The twin's second sample: the same frames backwards, of the same length.
  std::vector<int16_t> second(samples.size(), 0);
  for (int32_t i = 0; i < frames; ++i) second[static_cast<size_t>(i)] = samples[static_cast<size_t>(frames - 1 - i)];
  b = PrepareBounds(b, frames);
  TReaderState s{position, 1, false};
  std::vector<double> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  // The reader of the mode the points leave, as the zone set-up chooses it: a
  // damaged loop plays through (the first crash this target found was the
  // loop's reader run over points that had become no loop).
  const TMonoReader mono = SelectMonoReader(kind, b.LoopMode);
  const TTwinReader twinRead = twin ? TwinReaderFor(mono) : nullptr;
  for (int k = 0; k < 16 && !s.Ended; ++k) {
    if (stereo)
      SelectStereoReader(kind, b.LoopMode)(samples.data(), b, step, s, left.data(), right.data(), block, 1.0);
    else if (twinRead)
      twinRead(samples.data(), second.data(), b, step, s, left.data(), right.data(), block, 1.0);
    else
      mono(samples.data(), b, step, s, left.data(), block, 1.0);
  }
  return 0;
}
