/*
 * Walks the sample once in steps of whole frames, adding one segment per trace for each column and
 * noting the first column at or past each loop point. Nothing is kept between calls.
 */
#include "views/SamplerWaveView.h"

#include <algorithm>
#include <cmath>

namespace {
// Halves go to the even neighbour.
int RoundToInt(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

TWaveViewPicture LayOutSampleWave(const int16_t* values, uint32_t length, int channels, uint32_t loopStart,
                                  uint32_t loopEnd, int width, int height) {
  TWaveViewPicture pic;
  if (!values || length == 0 || width <= 0 || height <= 0) return pic;
  const bool stereo = channels == 2;
  const int64_t last = int64_t{length} - 1;
  int64_t first = 0, end = stereo ? length / 2 : length;
  int64_t step = std::max<int64_t>((end - first) / width, 1);
  // A stereo buffer holding a single value has no whole frame, so the range is widened to one.
  if (step == 1 && end == first) ++end;
  // In 400 pixels, 100 mono frames give step 1 and dx 4.0, while 1000 frames give step 2 and dx
  // 1.0.
  const double dx = end - first < width ? static_cast<double>(width) / std::max<int64_t>(end - first, 1) : 1.0;
  pic.FirstFrame = static_cast<int>(stereo ? 2 * first : first);
  if (stereo)
    pic.CentreLines = {height / 4, 3 * height / 4};
  else
    pic.CentreLines = {height / 2};
  const double full = stereo ? 12.0 : 40.0;
  // The index is clamped because the loop includes end, and i + step reaches further still.
  auto y = [&](int64_t index) { return RoundToInt(values[std::clamp<int64_t>(index, 0, last)] / 32767.0 * full); };
  double x = 0;
  bool startShown = false, endShown = false;
  for (int64_t i = first; i <= end; ++i) {
    if (i % step != 0) continue;
    const int X = RoundToInt(x), w = std::max(RoundToInt(dx), 1);
    if (stereo) {
      int64_t l1 = std::min(2 * i, last), l2 = std::min(2 * (i + step), last);
      pic.Wave.push_back({X, pic.CentreLines[0] + y(l1), X + w, pic.CentreLines[0] + y(l2)});
      // Pulls the pair back so that the right-hand value at r + 1 stays within the buffer.
      int64_t r1 = l1 + 1 > last ? last - 1 : l1, r2 = l2 + 1 > last ? last - 1 : l2;
      pic.Wave.push_back({X, pic.CentreLines[1] + y(r1 + 1), X + w, pic.CentreLines[1] + y(r2 + 1)});
    } else {
      pic.Wave.push_back({X, pic.CentreLines[0] + y(i), X + w, pic.CentreLines[0] + y(i + step)});
    }
    // A loop point beyond the last column leaves its marker at -1.
    if (!startShown && i >= int64_t{loopStart} && int64_t{loopStart} >= first) {
      pic.LoopStartX = X;
      startShown = true;
    }
    if (!endShown && i >= int64_t{loopEnd} && int64_t{loopEnd} >= first) {
      pic.LoopEndX = X;
      endShown = true;
    }
    ++pic.Columns;
    x += dx;
  }
  return pic;
}
