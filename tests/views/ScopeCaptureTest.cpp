// The oscilloscope's capture and transform, fed through its tap routine as the
// rack would, with a clock the test steps.
#include "views/ScopeCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "audio/Recorders.h"
#include "base/IniFile.h"
#include "base/RealTime.h"

namespace {

std::atomic<int64_t> g_nowMs{1000};
int64_t TestClock() { return g_nowMs.load(); }

// Feeds blocks of `frames` stereo frames of a sine through the tap, stepping
// the clock by the blocks' duration.
class ScopeFeeder {
 public:
  ScopeFeeder(TScopeCapture& c, int32_t frames, double hz = 1000.0, double rate = 44100.0)
      : C_(c), Block_(static_cast<size_t>(2 * frames)), Hz_(hz), Rate_(rate) {
    C_.SetClock(&TestClock);
    g_nowMs = 1000;
  }
  void Blocks(int n) {
    for (int b = 0; b < n; ++b) {
      for (size_t k = 0; k < Block_.size(); k += 2) {
        const float v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * Hz_ * static_cast<double>(T_) / Rate_));
        Block_[k] = v;
        Block_[k + 1] = -v;
        ++T_;
      }
      g_nowMs = 1000 + OffsetMs + static_cast<int64_t>(static_cast<double>(T_) * 1000.0 / Rate_);
      TScopeCapture::Tap(&C_, TSynthTapBlock{Block_.data(), static_cast<int32_t>(Block_.size()), 1, 0});
    }
  }
  int64_t Frames() const { return T_; }
  int64_t OffsetMs = 0;  // a jump of the clock

 private:
  TScopeCapture& C_;
  std::vector<float> Block_;
  double Hz_, Rate_;
  int64_t T_ = 0;
};

int32_t PeakBin(const TScopeFrame& f, size_t channel) {
  int32_t best = 1;
  for (int32_t k = 1; k < f.FrameSize / 2; ++k)
    if (f.Magnitude[channel][static_cast<size_t>(k)] > f.Magnitude[channel][static_cast<size_t>(best)]) best = k;
  return best;
}

}  // namespace

TEST(ScopeCapture, SteadySinePeaksAtItsBinWhateverItsPhase) {
  TScopeCapture c;
  c.Configure(kScopeSpectrum, 1024, 10);
  ScopeFeeder feed(c, 44);  // the rack's 1-ms slices
  std::vector<float> peaks;
  uint64_t seen = 0;
  while (peaks.size() < 20 && feed.Frames() < 44100 * 30) {
    feed.Blocks(1);
    if (c.PublishedCount() == seen) continue;
    seen = c.PublishedCount();
    const TScopeFrame* f = c.LatestFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FrameSize, 1024);
    for (size_t ch = 0; ch < 2; ++ch) EXPECT_NEAR(PeakBin(*f, ch), 23, 1) << "frame " << peaks.size();
    peaks.push_back(f->Magnitude[0][23]);
  }
  ASSERT_EQ(peaks.size(), 20u);
  // The frames start at different phases of the sine; the peak's height stays.
  const auto [lo, hi] = std::minmax_element(peaks.begin(), peaks.end());
  EXPECT_GT(*lo, 0.9f * *hi);
}

TEST(ScopeCapture, TransformModesWaitForMoreThanTwoFramesOfValues) {
  for (int32_t mode : {kScopeSpectrum, kScopeBands}) {
    TScopeCapture c;
    c.Configure(mode, 128, 10);
    ScopeFeeder feed(c, 32);
    feed.Blocks(1);  // starts the clock
    feed.OffsetMs = 10000;
    feed.Blocks(1);  // long past the frame interval: triggered from here on
    feed.Blocks(2);  // 256 values since the start: not more than twice the frame size
    EXPECT_EQ(c.PublishedCount(), 0u) << mode;
    feed.Blocks(1);
    EXPECT_EQ(c.PublishedCount(), 1u) << mode;
    ASSERT_NE(c.LatestFrame(), nullptr);
    EXPECT_EQ(c.LatestFrame()->Mode, mode);
  }
}

TEST(ScopeCapture, FrameRatesOutsideTheCapturesRangeAreBrought) {
  const struct {
    int32_t Fps, Runs;
    double IntervalMs;
  } cases[] = {{15, 10, 200.0}, {0, 5, 400.0}, {-3, 5, 400.0}, {5, 5, 400.0}, {1, 1, 2000.0}, {10, 10, 200.0}};
  for (const auto& t : cases) {
    EXPECT_EQ(ScopeCaptureFps(t.Fps), t.Runs) << t.Fps;
    EXPECT_DOUBLE_EQ(ScopeFrameIntervalMs(t.Fps), t.IntervalMs) << t.Fps;
  }
}

TEST(ScopeCapture, AmplitudeModeDrawsAtOneFrameASecondWithLongBlocks) {
  // 128-frame blocks at 1 fps would want 256 x 2000 values, more than the buffer holds.
  TScopeCapture c;
  c.Configure(kScopeAmplitude, 512, 1);
  ScopeFeeder feed(c, 128);
  feed.Blocks(2000);  // about 5.8 s
  ASSERT_GE(c.PublishedCount(), 1u);
  const TScopeFrame* f = c.LatestFrame();
  ASSERT_NE(f, nullptr);
  EXPECT_GE(f->Count, kScopeCaptureCapacity - 256);
  EXPECT_LE(f->Count, kScopeCaptureCapacity);
  EXPECT_EQ(ScopeAmplitudeThreshold(88, 400.0), 88 * 400);  // the rack's slices: one interval of audio
}

TEST(ScopeCapture, NonFiniteValuesAreCapturedAsSilence) {
  TScopeCapture c;
  c.Configure(kScopeAmplitude, 512, 10);
  c.SetClock(&TestClock);
  g_nowMs = 1000;
  const float bad[4] = {NAN, INFINITY, -INFINITY, 0.25f};
  TScopeCapture::Tap(&c, TSynthTapBlock{bad, 4, 1, 0});
  g_nowMs = 2000;
  for (int i = 0; i < 500 && c.PublishedCount() == 0; ++i) TScopeCapture::Tap(&c, TSynthTapBlock{bad, 4, 1, 0});
  const TScopeFrame* f = c.LatestFrame();
  ASSERT_NE(f, nullptr);
  for (int32_t k = 0; k < f->Count; ++k) EXPECT_TRUE(std::isfinite(f->Values[static_cast<size_t>(k)])) << k;
  EXPECT_EQ(f->Values[3], 0.25f);
}

TEST(ScopeCapture, FeedingNeverAllocates) {
  for (int32_t mode : {kScopeAmplitude, kScopeSpectrum, kScopeBands}) {
    TScopeCapture c;
    c.Configure(mode, 8192, 10);
    ScopeFeeder feed(c, 44);
    const uint64_t before = ThreadAllocationCount();
    {
      ZARVO_REALTIME_SCOPE();
      feed.Blocks(3000);
    }
    EXPECT_EQ(ThreadAllocationCount(), before) << mode;
    EXPECT_GE(c.PublishedCount(), 1u) << mode;
  }
}

// The audio thread publishes while the GUI thread reads: a frame being read is
// never written (ThreadSanitizer watches the values).
TEST(ScopeCapture, FramesHandOverBetweenThreadsWithoutTearing) {
  TScopeCapture c;
  c.Configure(kScopeAmplitude, 512, 10);
  c.SetClock(&TestClock);
  g_nowMs = 1000;
  std::atomic<bool> done{false};
  std::atomic<uint64_t> seen{0};
  std::thread audio([&] {
    std::vector<float> block(88);
    for (int b = 0; b < 20000; ++b) {
      // The first frames wait for the reader, so that a fast machine cannot
      // publish them all before it looks; the rest run free.
      if (const uint64_t published = c.PublishedCount(); published <= 3)
        while (seen.load() < published) std::this_thread::yield();
      // Every value of a frame carries the number of the frame it belongs to.
      std::fill(block.begin(), block.end(), static_cast<float>(c.PublishedCount() + 1));
      g_nowMs += 1;
      TScopeCapture::Tap(&c, TSynthTapBlock{block.data(), 88, 1, 0});
    }
    done = true;
  });
  uint64_t last = 0, checked = 0;
  while (!done || c.PublishedCount() != last) {
    const TScopeFrame* f = c.LatestFrame();
    if (!f || f->Number == last) continue;
    EXPECT_GT(f->Number, last);
    last = f->Number;
    ++checked;
    for (int32_t k = 0; k < f->Count; ++k)
      ASSERT_EQ(f->Values[static_cast<size_t>(k)], static_cast<float>(f->Number)) << "frame " << f->Number;
    seen = last;
  }
  audio.join();
  EXPECT_GE(checked, 2u);
  EXPECT_GT(c.PublishedCount(), 20u);
}

TEST(ScopeDisplay, BandsShareTheBinsEvenly) {
  EXPECT_EQ(ScopeBandBins(256, 100), 128);
  EXPECT_EQ(ScopeBinsPerBand(128, 64), 2);
  EXPECT_EQ(ScopeBinsPerBand(32, 64), 1);
  EXPECT_EQ(ScopeBinsPerBand(128, 0), 1);
  std::vector<float> mag(256, 0.0f);
  mag[2] = 4.0f;
  mag[3] = 2.0f;
  const std::vector<double> levels = ScopeBandLevels(mag.data(), 256, 100, 64, 0.5);
  ASSERT_EQ(levels.size(), 64u);
  EXPECT_DOUBLE_EQ(levels[0], 0.0);
  EXPECT_DOUBLE_EQ(levels[1], (4.0 + 2.0) / 2 * 0.5);
  EXPECT_DOUBLE_EQ(levels[2], 0.0);
}

TEST(ScopeDisplay, TraceAndSpectrumGeometry) {
  EXPECT_EQ(ScopeFramesPerPixel(300, 392), 1);  // fewer than two frames per pixel: one
  EXPECT_EQ(ScopeFramesPerPixel(40000, 400), 50);
  EXPECT_EQ(ScopeFramesPerPixel(40000, 0), 1);
  EXPECT_DOUBLE_EQ(ScopeBinsPerPixel(1024, 50, 256), 1.0);  // half the bins over the width
  const float mag[3] = {0.0f, 100.0f, 0.0f};
  EXPECT_EQ(ScopeSpectrumY(mag, 3, 0.0, 200, 1.0), 100);
  EXPECT_EQ(ScopeSpectrumY(mag, 3, 2.0, 200, 1.0), 200);  // past the end reads the last bin
  const float huge[1] = {INFINITY};
  EXPECT_EQ(ScopeSpectrumY(huge, 1, 0.0, 200, 1.0), -1000000);
  EXPECT_EQ(ScopeFrequencyLabel(44100, 1024, 97.0), "4.2khz");
}

TEST(ScopeSettings, StoredValuesOutsideTheMenusTakeTheirDefaults) {
  const struct {
    const char* Text;
    int32_t FrameSize, Bands, Fps, Mode, Range, Scale;
  } cases[] = {
      {"", 512, 16, 5, 0, 50, 100},
      {"FFTSIZE=16384\nEQBANDS=0", 512, 16, 5, 0, 50, 100},
      {"FFTSIZE=1000\nEQBANDS=200", 512, 16, 5, 0, 50, 100},
      {"FFTSIZE=64\nEQBANDS=-4\nFPS=0\nTYPE=3\nFRQSCALE=55\nSCALE=0", 512, 16, 5, 0, 50, 100},
      {"FFTSIZE=x\nFPS=16\nTYPE=-1\nFRQSCALE=110\nSCALE=1001", 512, 16, 5, 0, 50, 100},
      {"FFTSIZE=8192\nEQBANDS=48\nFPS=15\nTYPE=2\nFRQSCALE=10\nSCALE=1000", 8192, 48, 15, 2, 10, 1000},
      {"FFTSIZE=128\nEQBANDS=4\nFPS=1\nTYPE=1\nFRQSCALE=100\nSCALE=1", 128, 4, 1, 1, 100, 1},
  };
  for (const auto& t : cases) {
    TIniFile ini;
    ini.LoadFromText(std::string("[SCOPE]\n") + t.Text + "\n");
    const TScopeSettings s = ReadScopeSettings(ini);
    EXPECT_EQ(s.FrameSize, t.FrameSize) << t.Text;
    EXPECT_EQ(s.Bands, t.Bands) << t.Text;
    EXPECT_EQ(s.Fps, t.Fps) << t.Text;
    EXPECT_EQ(s.Mode, t.Mode) << t.Text;
    EXPECT_EQ(s.FrequencyRange, t.Range) << t.Text;
    EXPECT_EQ(s.Scale, t.Scale) << t.Text;
    EXPECT_FALSE(s.HasPlace) << t.Text;
  }
}

TEST(ScopeSettings, PlaceNeedsAllFourValuesAndAUsableSize) {
  const struct {
    const char* Text;
    bool HasPlace;
  } cases[] = {{"LEFT=10\nTOP=20\nWIDTH=300\nHEIGHT=200", true},
               {"LEFT=10\nTOP=20\nWIDTH=300", false},
               {"LEFT=10\nTOP=20\nWIDTH=0\nHEIGHT=200", false},
               {"LEFT=-5000\nTOP=99999\nWIDTH=300\nHEIGHT=200", true}};
  for (const auto& t : cases) {
    TIniFile ini;
    ini.LoadFromText(std::string("[SCOPE]\n") + t.Text + "\n");
    EXPECT_EQ(ReadScopeSettings(ini).HasPlace, t.HasPlace) << t.Text;
  }
}

TEST(ScopeSettings, SaveLoadSaveGivesTheSameBytes) {
  TScopeSettings s;
  s.FrameSize = 2048;
  s.Bands = 64;
  s.Fps = 12;
  s.Mode = kScopeBands;
  s.FrequencyRange = 70;
  s.Scale = 333;
  s.Fading = true;
  s.HasPlace = true;
  s.Left = -10;
  s.Top = 40;
  s.Width = 500;
  s.Height = 300;
  TIniFile first;
  WriteScopeSettings(s, first);
  TIniFile second;
  second.LoadFromText(first.SaveToText());
  EXPECT_EQ(ReadScopeSettings(second), s);
  TIniFile third;
  WriteScopeSettings(ReadScopeSettings(second), third);
  EXPECT_EQ(third.SaveToText(), first.SaveToText());
}
