/*
 * Checks a play buffer and its window cache against waves computed from formulas, so rendered
 * frames can be compared with exact values. A test builds a source, puts a buffer over it, sets
 * the output rate or the step, and then renders blocks while following the position and the
 * underrun count. Without a reader thread the tests load requested windows themselves through
 * ServicePending; with one, WaitIdle lets it catch up. The source counts its reads, and separately
 * those made on a real-time thread, which shows whether rendering touched the source.
 */
#include "audio/WavePlayBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "AudioTestSupport.h"
#include "base/RealTime.h"

namespace {

// A wave in memory: a function of the frame, or silence past its length.
class TWavePlayBufferMemorySource final : public IStereoSource {
 public:
  TWavePlayBufferMemorySource(uint64_t frames, uint32_t rate, std::function<double(uint64_t, int)> value)
      : Frames_(frames), Rate_(rate), Value_(std::move(value)) {}
  uint64_t SourceFrames() const override { return Frames_; }
  uint32_t SourceRate() const override { return Rate_; }
  // Writes all 2 * count values even past the end: with 100 frames, a read of 64 from frame 64
  // gives 36 frames of data and 28 of zeros.
  void ReadStereo(float* d, uint32_t count, uint64_t start) override {
    if (IsRealTimeThread()) RealTimeReads.fetch_add(1);
    Reads.fetch_add(1);
    for (uint32_t i = 0; i < count; ++i)
      for (int c = 0; c < 2; ++c)
        d[2 * i + c] = start + i < Frames_ ? static_cast<float>(Value_(start + i, c)) : 0.0f;
  }
  // Atomic because the reader thread counts up while the test thread loads the values.
  std::atomic<int> Reads{0}, RealTimeReads{0};

 private:
  uint64_t Frames_;
  uint32_t Rate_;
  std::function<double(uint64_t, int)> Value_;
};

// Captures by value, since the returned function outlives the arguments. The channel is ignored,
// so left and right are equal.
std::function<double(uint64_t, int)> Sine(double freq, double rate) {
  return [=](uint64_t f, int) { return 0.5 * std::sin(2 * M_PI * freq * static_cast<double>(f) / rate); };
}

}  // namespace

TEST(WavePlayBufferTest, PositionMovesByCountTimesStep) {
  struct TCase {
    uint32_t fileRate;
    int32_t outputRate, frames;
    // Source frames per call, frames * fileRate / outputRate: 48 * 44100 / 48000 = 44.1.
    double perCall;
  };
  const TCase cases[] = {
      {44100, 44100, 44, 44.0},
      {44100, 48000, 48, 44.1},  // not the file's 44 frames per millisecond
      {48000, 44100, 44, 44 * 48000.0 / 44100},
      {22050, 96000, 96, 22.05},
  };
  for (const auto& c : cases) {
    TWavePlayBufferMemorySource src(1 << 20, c.fileRate, Sine(440, c.fileRate));
    TWavePlayBuffer buf(src, 1024, /*threaded=*/false);
    buf.SetOutputRate(c.outputRate);
    std::vector<double> l(c.frames), r(c.frames);
    for (int call = 1; call <= 100; ++call) {
      // The sums pile up in l and r from call to call; this test looks at the position alone.
      buf.MixInto(l.data(), r.data(), c.frames);
      buf.Cache().ServicePending();
      // Compared with the product, not with the previous position, so a small error per call would
      // add up over the 100 calls and show.
      ASSERT_NEAR(buf.Position(), call * c.perCall, 1e-9) << c.fileRate << "->" << c.outputRate;
    }
  }
}

TEST(WavePlayBufferTest, TenMinutesOf44100At48000EndWithinAFrame) {
  // Computed, not waited for: 600000 one-millisecond blocks of silence-free audio.
  TWavePlayBufferMemorySource src(27'000'000, 44100, [](uint64_t f, int) { return (f % 100) / 100.0; });
  TWavePlayBuffer buf(src, 1024, /*threaded=*/false);
  buf.SetOutputRate(48000);
  // With no reader thread nothing else loads the first window, and a missing one would count as an
  // underrun in the last check.
  buf.Cache().Prime(0, 1);
  std::vector<double> l(48), r(48);
  for (int ms = 0; ms < 600000; ++ms) {
    buf.RenderInto(l.data(), r.data(), 48);
    buf.Cache().ServicePending();
  }
  EXPECT_NEAR(buf.Position(), 26'460'000.0, 1.0);
  EXPECT_EQ(buf.Cache().Underruns(), 0u);
}

TEST(WavePlayBufferTest, ResampledSineKeepsPitchAndShapeAcrossRefills) {
  // A 1 kHz sine at 44.1 kHz into 48 kHz through the reader thread; every
  // output frame is compared with the ideal sine at its source position, so a
  // jump at a window refill or a block boundary shows.
  TWavePlayBufferMemorySource src(44100 * 3, 44100, Sine(1000, 44100));
  for (TClipQuality q : {cqLinear, cqCubic, cqSpline}) {
    TWavePlayBuffer buf(src, 1024);
    buf.Quality = q;
    buf.SetOutputRate(48000);
    buf.Cache().Prime(0, 1);
    std::vector<float> out;
    std::vector<double> l(48), r(48);
    double worst = 0;
    for (int ms = 0; ms < 2000; ++ms) {
      // Taken before the render, which moves the position on by 48 steps.
      const double start = buf.Position();
      buf.RenderInto(l.data(), r.data(), 48);
      for (int i = 0; i < 48; ++i) {
        const double p = start + i * buf.Step();
        // (Before frame 3 the history points repeat frame 0: no sine there.)
        if (p >= 3) worst = std::max(worst, std::abs(l[i] - 0.5 * std::sin(2 * M_PI * 1000 * p / 44100)));
        out.push_back(static_cast<float>(l[i]));
      }
      // The loop runs faster than real time, so without this wait the reader could fall behind and
      // cause underruns that playback would not have.
      buf.Cache().WaitIdle();
    }
    EXPECT_NEAR(audiotest::ZeroCrossFrequency(out, 1, 0, 48000), 1000.0, 0.05) << q;
    // Linear interpolation errs by up to 0.5 * (2 pi * 1000 / 44100)^2 / 8, about 0.0013, on this
    // sine, hence its wider limit.
    EXPECT_LT(worst, q == cqLinear ? 3e-3 : 2e-4) << "quality " << q;
    EXPECT_EQ(buf.Cache().Underruns(), 0u);
  }
}

TEST(WavePlayBufferTest, InterpolationsMeetTheSamplesAndUseFrameZeroForMissingHistory) {
  // A ramp on the left and a constant on the right, so swapped channels show too. At 1023.75 the
  // ramp gives 1.02375 + 0.25 = 1.27375.
  TWavePlayBufferMemorySource src(5000, 44100, [](uint64_t f, int c) { return c == 0 ? 0.001 * f + 0.25 : -0.5; });
  struct TCase {
    double position;
    double left;
  };
  // Linear data: every interpolation reproduces it, also at frame 0 where the
  // history points repeat frame 0.
  const TCase cases[] = {{0.0, 0.25}, {0.5, 0.2505}, {1.0, 0.251}, {1023.75, 1.27375}, {1024.25, 1.27425}};
  for (TClipQuality q : {cqLinear, cqCubic, cqSpline})
    for (const auto& c : cases) {
      // A new cache for each position, so no case profits from a window loaded by the one before.
      TStereoWindowCache cache(src, 1024);
      cache.Prime(c.position, 1);
      double l, r;
      ASSERT_TRUE(InterpolateFrame(cache, c.position, 1, q, l, r));
      // Repeating frame 0 puts a bend in the ramp: frame -1 reads 0.25 where the line would have
      // 0.249. The curves that use history points are therefore slightly off close to the start.
      const double tolerance = (q != cqLinear && c.position < 2) ? 2e-3 : 1e-6;
      EXPECT_NEAR(l, c.left, tolerance) << "quality " << q << " at " << c.position;
      EXPECT_NEAR(r, -0.5, 1e-6);
    }
}

TEST(WavePlayBufferTest, AudioThreadNeverReadsNorAllocatesAndPlaysSilenceUntilTheWindowIsThere) {
  TWavePlayBufferMemorySource src(200000, 44100, Sine(440, 44100));
  TWavePlayBuffer buf(src, 1024);
  buf.SetOutputRate(44100);
  buf.Cache().Prime(0, 1);
  const int readsBefore = src.Reads.load();
  std::vector<double> l(64, 7.0), r(64, 7.0);
  // Starts at 1, so the check for 0 passes only if the audio thread stored its result.
  uint64_t allocations = 1;
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    // 200 * 64 = 12800 frames cross a dozen windows without waiting for the reader. Late windows
    // are allowed here; reads and allocations are not.
    for (int i = 0; i < 200; ++i) buf.MixInto(l.data(), r.data(), 64);
    allocations = ThreadAllocationCount() - before;
  });
  audio.join();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(src.RealTimeReads.load(), 0);
  buf.Cache().WaitIdle();
  EXPECT_GT(src.Reads.load(), readsBefore) << "the reader thread read ahead";

  // A jump to a position nobody read: silence and an underrun, not a read.
  TWavePlayBuffer cold(src, 1024, /*threaded=*/false);
  cold.SetOutputRate(44100);
  std::vector<double> cl(32, 0.0), cr(32, 0.0);
  std::thread audio2([&] {
    ZARVO_REALTIME_SCOPE();
    cold.RenderInto(cl.data(), cr.data(), 32);
  });
  audio2.join();
  // The missing window is only requested, and stays missing until ServicePending runs below.
  EXPECT_EQ(cold.Cache().Underruns(), 1u);
  for (double v : cl) EXPECT_EQ(v, 0.0);
  cold.Cache().ServicePending();
  cold.RenderInto(cl.data(), cr.data(), 32);
  EXPECT_EQ(cold.Cache().Underruns(), 1u);
  // A sine is 0 at frame 0, so a later sample is the one that tells sound from silence.
  EXPECT_NE(cl[5], 0.0);
}

TEST(WavePlayBufferTest, PastTheDataIsSilenceAndAtEnd) {
  TWavePlayBufferMemorySource src(100, 44100, [](uint64_t, int) { return 0.75; });
  TWavePlayBuffer buf(src, 64, /*threaded=*/false);
  buf.SetOutputRate(44100);
  buf.SetPosition(98);
  EXPECT_FALSE(buf.AtEnd());
  std::vector<double> l(8), r(8);
  buf.RenderInto(l.data(), r.data(), 8);
  EXPECT_NEAR(l[0], 0.75, 1e-6);
  // l[0] is source frame 98 and l[4] is frame 102, beyond the 100 frames of data. This silence
  // must not count as an underrun.
  EXPECT_EQ(l[4], 0.0);
  EXPECT_TRUE(buf.AtEnd());
  EXPECT_EQ(buf.Cache().Underruns(), 0u);
}

TEST(WavePlayBufferTest, MixAddsWithChannelGainsAndRenderReplaces) {
  TWavePlayBufferMemorySource src(4096, 44100, [](uint64_t, int c) { return c == 0 ? 0.5 : -0.25; });
  TWavePlayBuffer buf(src, 1024, false);
  buf.SetOutputRate(44100);
  buf.Cache().Prime(0, 1);
  buf.Gain = 0.5f;
  buf.GainLeft = 2.0f;
  buf.GainRight = 1.0f;
  std::vector<double> l(16, 1.0), r(16, 1.0);
  buf.MixInto(l.data(), r.data(), 16);
  // 1.0 + 0.5 * 0.5 * 2.0 = 1.5 on the left and 1.0 - 0.25 * 0.5 * 1.0 = 0.875 on the right.
  EXPECT_DOUBLE_EQ(l[3], 1.5);
  EXPECT_DOUBLE_EQ(r[3], 0.875);
  buf.RenderInto(l.data(), r.data(), 16);
  // The buffer held 1.5 from the mix; adding would give 2.0, replacing gives 0.5.
  EXPECT_DOUBLE_EQ(l[3], 0.5);
  EXPECT_DOUBLE_EQ(r[3], -0.125);
}

TEST(WavePlayBufferTest, ReadResampledConvertsTheRate) {
  TWavePlayBufferMemorySource src(44100, 44100, Sine(1000, 44100));
  TWavePlayBuffer buf(src, 1024, false);
  buf.SetOutputRate(48000);
  std::vector<float> out(2 * 40000);
  // The size counts values, not frames: 80000 values are 40000 stereo frames. They span 36750
  // source frames, and since nothing here primes or services the cache, the call has to get its
  // windows itself.
  buf.ReadResampled(out.data(), static_cast<int32_t>(out.size()));
  EXPECT_NEAR(audiotest::ZeroCrossFrequency(out, 2, 1, 48000), 1000.0, 0.05);
  EXPECT_NEAR(buf.Position(), 40000 * 44100.0 / 48000, 1e-6);
}

TEST(WavePlayBufferTest, BlockRenderEqualsFrameByFrameInterpolation) {
  // Blocks inside one window, across a window edge, on and off the sample grid.
  struct TCase {
    TClipQuality Quality;
    double Start, Step;
  };
  // From 1000 at step 1.0 or 1.013 the 44 frames cross frame 1024; the last case runs backwards
  // from 1010.5 to 967.5.
  const TCase cases[] = {{cqSpline, 0, 1.0},     {cqSpline, 300.25, 0.97}, {cqCubic, 1000, 1.0},
                         {cqLinear, 77.5, 1.5},  {cqSpline, 1000, 1.013},  {cqSpline, 1010.5, -1.0}};
  TWavePlayBufferMemorySource src(1 << 16, 44100, [](uint64_t f, int c) { return std::sin(0.05 * f + c) * 0.5; });
  for (const TCase& c : cases) {
    TWavePlayBuffer buf(src, 1024, /*threaded=*/false);
    buf.Quality = c.Quality;
    // Going to another position first makes the next call a real move even for Start 0, where a
    // new buffer already stands.
    buf.SetPosition(c.Start + 1);
    buf.SetPosition(c.Start);
    buf.SetStep(c.Step);
    std::vector<double> l(44), r(44);
    buf.RenderInto(l.data(), r.data(), 44);
    for (int i = 0; i < 44; ++i) {
      double el = 0, er = 0;
      ASSERT_TRUE(InterpolateFrame(buf.Cache(), c.Start + i * c.Step, c.Step < 0 ? -1 : 1, c.Quality, el, er));
      // Equality is exact, so a block path that rounds positions differently, for instance by
      // adding up a step of 0.97, fails.
      EXPECT_EQ(l[i], el) << c.Start << " frame " << i;
      EXPECT_EQ(r[i], er) << c.Start << " frame " << i;
    }
  }
}

TEST(WavePlayBufferTest, SplineOfBothChannelsIsTheSharedFormula) {
  TWavePlayBufferMemorySource src(1 << 12, 44100, [](uint64_t f, int c) { return std::cos(0.11 * f + 2 * c) * 0.7; });
  TWavePlayBuffer buf(src, 1024, /*threaded=*/false);
  buf.Cache().Prime(0, 1);
  for (double frame : {3.3, 17.75, 500.01, 1023.5}) {
    double l = 0, r = 0;
    ASSERT_TRUE(InterpolateFrame(buf.Cache(), frame, 1, cqSpline, l, r));
    // As the window holds it: its first frame is kHistory before frame 0.
    const double d = frame + TStereoWindowCache::kHistory;
    // Frame 3.3 gives g = 3 and x near 0.3. The fraction comes from the shifted d because the
    // addition can change its last bits, and the checks below are exact.
    const double g = std::floor(d) - TStereoWindowCache::kHistory, x = d - std::floor(d);
    auto y = [&](int k, int c) {
      // Through float and back, as the source delivers its samples; the full double would not
      // compare equal.
      return static_cast<double>(static_cast<float>(std::cos(0.11 * (g + k) + 2 * c) * 0.7));
    };
    // Six points from g - 2 to g + 3: frames 1 to 6 for 3.3, so no missing history is involved,
    // and 1021 to 1026 for 1023.5.
    EXPECT_EQ(l, SplineAt(x, y(-2, 0), y(-1, 0), y(0, 0), y(1, 0), y(2, 0), y(3, 0))) << frame;
    EXPECT_EQ(r, SplineAt(x, y(-2, 1), y(-1, 1), y(0, 1), y(1, 1), y(2, 1), y(3, 1))) << frame;
  }
}
