/*
 * Draws a range of a wave's frames as one vertical stroke per pixel column, or as a polyline once
 * a column covers one frame or less. DrawWave checks that the object can be read, has missing
 * peaks loaded or built, and wraps the wave in a TObjectDrawSource. DrawWaveValues then does the
 * geometry through the source and sink interfaces alone. The number of frames per column picks the
 * path: averaged peak blocks, a scan of the samples, or interpolation between them. The peaks are
 * borrowed from the playback state, which therefore has to outlive the draw.
 */
#include "audio/WaveDraw.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "audio/SampleConvert.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"

namespace {

// One channel's strip in pixels, with y growing downwards: Centre is the zero line, Lo the upper
// edge and Hi the lower one. A lane that is not Painted is skipped.
struct TLane {
  int32_t Centre = 0, Lo = 0, Hi = 0;
  bool Painted = false;
};

// Positive values go up; rounded to nearest (ties to even), kept in the lane.
int32_t MapY(double scale, float v, const TLane& lane) {
  // With Centre 100 and scale 50, a value of 0.5 lands on 75, and -3 would land on 250 but stops
  // at Hi. Clamping before the cast keeps a huge scale from overflowing the integer.
  const double y = std::nearbyint(static_cast<double>(lane.Centre) - scale * static_cast<double>(v));
  return static_cast<int32_t>(std::clamp(y, static_cast<double>(lane.Lo), static_cast<double>(lane.Hi)));
}

// Blocks of a level that hold data; 0 when the level is missing.
int64_t UsableBlocks(const std::vector<TPeakEntry>& entries, uint64_t frames, uint32_t step) {
  // Rounded up so that a partly filled last block counts: 1000 frames in steps of 256 give 4
  // blocks.
  const auto filled = static_cast<int64_t>((frames + step - 1) / step);
  return std::min(static_cast<int64_t>(entries.size()), filled);
}

// The pair of a column from the blocks between the previous and this column's start.
void PeakPair(const std::vector<TPeakEntry>& entries, int64_t blocks, double prev, double m, float& a, float& b) {
  // Needs at least one block, or the clamp has no valid range; the caller falls back to samples
  // before that. With prev 2.2 and m 5.2 the blocks are 3 to 5, and their minima and maxima are
  // averaged separately. With m 3.1 both ends give block 3, which is used as it stands.
  const auto k0 = std::clamp<int64_t>(std::llrint(prev + 0.5), 0, blocks - 1);
  const auto k1 = std::clamp<int64_t>(std::llrint(m - 0.5), 0, blocks - 1);
  if (k1 - k0 < 1) {
    a = entries[static_cast<size_t>(k0)].Min;
    b = entries[static_cast<size_t>(k0)].Max;
    return;
  }
  double sa = 0, sb = 0;
  for (int64_t k = k0; k <= k1; ++k) {
    sa += entries[static_cast<size_t>(k)].Min;
    sb += entries[static_cast<size_t>(k)].Max;
  }
  const auto n = static_cast<double>(k1 - k0 + 1);
  a = static_cast<float>(sa / n);
  b = static_cast<float>(sb / n);
}

void PaintColumn(IWaveDrawSink& sink, int32_t x, double scale, const TLane& lane, float a, float b) {
  sink.Column(x, lane.Centre, MapY(scale, a, lane), MapY(scale, b, lane));
}

}  // namespace

void DrawWaveValues(IWaveDrawSource& source, IWaveDrawSink& sink, const TWaveDrawRequest& rq) {
  const uint64_t frames = source.Frames();
  const int32_t channels = source.Channels();
  if (frames == 0 || (channels != 1 && channels != 2)) return;
  const int64_t last = std::min<int64_t>(rq.Last, static_cast<int64_t>(frames));
  const int64_t first = std::max<int64_t>(rq.First, 0);
  const int64_t w = static_cast<int64_t>(rq.Rect.Right) - rq.Rect.Left;
  const int64_t h = static_cast<int64_t>(rq.Rect.Bottom) - rq.Rect.Top;
  if (w < 1 || h < 1 || last <= first) return;
  const double e = static_cast<double>(last - first) / static_cast<double>(w);

  int level = -1;
  // The steps are tried from the largest down, so the coarsest level that is still finer than a
  // column wins. The level stays -1 when a column covers no more than kPeakSteps[2] frames.
  if (e > kPeakSteps[0]) level = 0;
  else if (e > kPeakSteps[1]) level = 1;
  else if (e > kPeakSteps[2]) level = 2;
  const TPeakData* peaks = source.Peaks();
  int64_t blocks = 0;
  if (level >= 0) {
    const auto l = static_cast<size_t>(level);
    if (peaks && !peaks->Empty()) {
      blocks = UsableBlocks(peaks->Left[l], frames, kPeakSteps[l]);
      // Both channels use the smaller count, so one block index is valid in either list.
      if (channels == 2) blocks = std::min(blocks, UsableBlocks(peaks->Right[l], frames, kPeakSteps[l]));
    }
    if (blocks < 1) level = -1;  // no peaks yet: the samples stand in
  }

  double scale = rq.Scale;
  std::array<TLane, 2> lanes{};
  const int32_t top = rq.Rect.Top + rq.OffsetY, bottom = rq.Rect.Bottom + rq.OffsetY;
  const auto hh = static_cast<int32_t>(h);
  if (channels == 1) {
    // A scale below kWaveFitHeight asks for a fit, where a value of 1.0 reaches the lane's edge.
    // For a height of 200 that is 100 pixels in mono and, at 900, 50 in each stereo lane.
    if (scale < kWaveFitHeight) scale = h * 0.5;
    lanes[0] = {hh / 2 + top, top, bottom, true};
  } else {
    if (scale < kWaveFitHeight) scale = h * 0.25;
    const int32_t q = hh / 4, middle = top + 2 * q;
    lanes[0] = {top + q, top, middle, false};
    lanes[1] = {top + 3 * q, middle, bottom, false};
    // A height under 4 makes q zero and middle equal to top, leaving no room for two lanes; the
    // second then takes the whole height.
    if (top < middle) {
      // The second lane only while the middle is inside the rectangle.
      if (middle < rq.Rect.Bottom) {
        lanes[0].Painted = lanes[1].Painted = true;
      } else {
        lanes[0] = {top + q, top, bottom, true};
      }
    } else {
      lanes[1] = {top + 3 * q, top, bottom, true};
    }
  }

  const auto columns = static_cast<int32_t>(w);
  if (level >= 0) {
    const auto l = static_cast<size_t>(level);
    const double step = kPeakSteps[l];
    double prev = static_cast<double>(first) / step - 0.5;
    for (int32_t k = 0; k < columns; ++k) {
      const double m = (static_cast<double>(first) + k * e) / step;
      const int32_t x = rq.Rect.Left + k;
      if (x >= rq.ClipLeft && x < rq.ClipRight) {
        for (int c = 0; c < channels; ++c) {
          if (!lanes[static_cast<size_t>(c)].Painted) continue;
          float a = 0, b = 0;
          PeakPair(c == 0 ? peaks->Left[l] : peaks->Right[l], blocks, prev, m, a, b);
          PaintColumn(sink, x, scale, lanes[static_cast<size_t>(c)], a, b);
        }
      }
      // Moved on for clipped columns too, so that a partial repaint averages the same blocks as a
      // full one and the strokes match at the seam.
      prev = m;
    }
    return;
  }

  if (e > 1) {
    const auto run = static_cast<uint64_t>(e);
    for (int32_t k = 0; k < columns; ++k) {
      const int32_t x = rq.Rect.Left + k;
      if (x < rq.ClipLeft || x >= rq.ClipRight) continue;
      const auto start = static_cast<uint64_t>(static_cast<double>(first) + k * e);
      if (start >= frames) break;
      float out[4] = {0, 0, 0, 0};
      // The run is cut at the end of the wave for the last columns. The result holds two values
      // per channel, those of channel c at 2 * c and 2 * c + 1.
      source.MinMax(start, std::min(run, frames - start), out);
      for (int c = 0; c < channels; ++c)
        if (lanes[static_cast<size_t>(c)].Painted)
          PaintColumn(sink, x, scale, lanes[static_cast<size_t>(c)], out[2 * c], out[2 * c + 1]);
    }
    return;
  }

  // Less than one frame per column: a polyline between neighbouring samples.
  std::array<int32_t, 2> prevX = {rq.Rect.Left, rq.Rect.Left};
  std::array<int32_t, 2> prevY = {lanes[0].Centre, lanes[1].Centre};
  const auto ch = static_cast<uint64_t>(channels);
  for (int32_t k = 0; k < columns; ++k) {
    const double p = static_cast<double>(first) + k * e;
    const auto f = static_cast<uint64_t>(p);
    const double t = p - static_cast<double>(f);
    // The last frame has no right neighbour and is paired with itself. Elsewhere, position 10.25
    // gives three quarters of frame 10 and one quarter of frame 11.
    const uint64_t g = f + 1 < frames ? f + 1 : f;
    const int32_t x = rq.Rect.Left + k;
    const bool paint = x >= rq.ClipLeft && x < rq.ClipRight;
    for (uint64_t c = 0; c < ch; ++c) {
      const TLane& lane = lanes[c];
      if (!lane.Painted) continue;
      const double v = source.Sample(f * ch + c) * (1 - t) + source.Sample(g * ch + c) * t;
      const int32_t y = MapY(scale, static_cast<float>(v), lane);
      if (paint) sink.Line(prevX[c], prevY[c], x, y);
      // Updated outside the clip as well, so that the first visible segment starts from its true
      // left neighbour.
      prevX[c] = x;
      prevY[c] = y;
    }
  }
}

namespace {

// The object's samples through a window of raw bytes read once per block.
class TObjectDrawSource final : public IWaveDrawSource {
 public:
  TObjectDrawSource(TWaveFileObject& wave, const TPeakData* peaks)
      : Wave_(wave),
        Peaks_(peaks),
        Bytes_(static_cast<size_t>(BytesPerSample(wave.BitsPerSample()))),
        FrameBytes_(Bytes_ * static_cast<size_t>(std::max(1, wave.Channels()))),
        Buffer_(kPeakReadBlock) {
    // The reader captures this, so the object must not be copied or moved while in use; DrawWave
    // keeps it as a local.
    Read_ = [this](uint64_t offset, void* buffer, size_t bytes) { return ReadAt(offset, buffer, bytes); };
  }
  // An unsupported sample size reports no frames, so DrawWaveValues returns before Sample could
  // divide by a frame size of zero.
  uint64_t Frames() const override { return Bytes_ == 0 ? 0 : Wave_.FrameCount(); }
  int32_t Channels() const override { return Wave_.Channels(); }
  const TPeakData* Peaks() const override { return Peaks_; }
  float Sample(uint64_t index) override {
    const uint64_t ch = static_cast<uint64_t>(Wave_.Channels());
    const uint64_t frame = index / ch;
    if (frame < CacheStart_ || frame >= CacheStart_ + CacheFrames_) {
      const size_t block = Wave_.BitsPerSample() == 24 ? kPeakReadBlock24 : kPeakReadBlock;
      CacheStart_ = frame;
      // The request is cut to whole frames and a short read is rounded down the same way, so
      // decoding never starts inside a frame. If not even one frame arrives, the sample counts as
      // 0.
      CacheFrames_ = ReadAt(frame * FrameBytes_, Buffer_.data(), block / FrameBytes_ * FrameBytes_) / FrameBytes_;
      if (CacheFrames_ == 0) return 0;
    }
    const uint8_t* p = Buffer_.data() + (frame - CacheStart_) * FrameBytes_ + (index % ch) * Bytes_;
    return DecodeSample(p, Wave_.BitsPerSample(), Wave_.Info.Format.FormatTag, TSampleScale::Symmetric);
  }
  void MinMax(uint64_t start, uint64_t count, float out[4]) override {
    CacheFrames_ = 0;  // the buffer is shared
    PeakMinMaxRange(Read_, Wave_.Info.Format, start, count, Buffer_.data(), out);
  }

 private:
  size_t ReadAt(uint64_t offset, void* buffer, size_t bytes) { return ReadWaveDataAt(Wave_, offset, buffer, bytes); }

  TWaveFileObject& Wave_;
  const TPeakData* Peaks_;
  size_t Bytes_, FrameBytes_;
  std::vector<uint8_t> Buffer_;
  uint64_t CacheStart_ = 0, CacheFrames_ = 0;
  TPeakReader Read_;
};

}  // namespace

void DrawWave(TWaveFileObject& wave, IWaveDrawSink& sink, const TWaveDrawRequest& request) {
  if (!wave.Stream || !wave.StreamOpen || wave.FileBusy() || wave.UpdateCount != 0 || wave.NotifyHoldCount != 0)
    return;
  const int64_t w = static_cast<int64_t>(request.Rect.Right) - request.Rect.Left;
  const int64_t frames = std::min<int64_t>(request.Last, wave.FrameCount()) - std::max<int64_t>(request.First, 0);
  const TWavePlaybackState* state = FindPlaybackState(&wave);
  // The same threshold at which DrawWaveValues starts to use peaks, so closer zooms do not trigger
  // a build. The state is looked up again afterwards because the update may have created it; if
  // there is still none, the samples are scanned.
  if (w > 0 && frames > w * static_cast<int64_t>(kPeakSteps[2]) &&
      (!state || state->Peaks.Empty() || wave.PeaksDirty)) {
    // Zoomed out without peaks: load or build them once rather than read the whole range.
    UpdateWavePeaks(wave);
    state = FindPlaybackState(&wave);
  }
  TObjectDrawSource source(wave, state ? &state->Peaks : nullptr);
  DrawWaveValues(source, sink, request);
}
