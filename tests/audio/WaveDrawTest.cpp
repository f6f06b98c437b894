// The waveform drawing through a recording sink, on sox-made files.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <tuple>

#include "AudioTestSupport.h"
#include "WaveFileTestSupport.h"
#include "audio/SampleConvert.h"
#include "audio/WaveDraw.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"

namespace {

// Checks the waveform drawing by recording what it draws instead of painting it. DrawWaveValues
// pulls frames, peaks and samples from a source and sends columns or lines to a sink; here both
// ends are test doubles, so a drawing becomes a list of operations that can be counted and
// compared. The source also counts its reads, which tells columns drawn from stored peaks from
// those drawn from min/max. Open fills a wave object and a memory source from one sox file, so
// DrawWave on the object can be held against the same data in memory.
struct TOp {
  bool Column;
  int32_t X, A, B, C;  // column: x, centre, ya, yb; line: x0, y0, x1, y1 (C = y1)
  int32_t D;
  bool operator==(const TOp&) const = default;
};

class TRecordingSink final : public IWaveDrawSink {
 public:
  void Column(int32_t x, int32_t centre, int32_t ya, int32_t yb) override {
    Ops.push_back({true, x, centre, ya, yb, 0});
  }
  void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) override { Ops.push_back({false, x0, y0, x1, y1, 0}); }
  size_t Columns() const { return static_cast<size_t>(std::count_if(Ops.begin(), Ops.end(), [](auto& o) { return o.Column; })); }
  size_t Lines() const { return Ops.size() - Columns(); }
  std::vector<TOp> Ops;
};

// Samples and peaks held in memory; reads past the end are failures.
class TMemorySource final : public IWaveDrawSource {
 public:
  uint64_t Frames() const override { return FrameCount; }
  int32_t Channels() const override { return ChannelCount; }
  const TPeakData* Peaks() const override { return &PeakData; }
  // The index counts interleaved samples, not frames: channel c of frame f is f * channels + c, so
  // 132300 stereo frames allow 0 to 264599. The read is counted before the bound check, so a
  // rejected read still shows.
  float Sample(uint64_t index) override {
    ++SampleReads;
    if (index >= FrameCount * static_cast<uint64_t>(ChannelCount)) {
      ADD_FAILURE() << "sample " << index << " read past the end";
      return 0;
    }
    return Values.empty() ? Generate(index) : Values[index];
  }
  // The result is one min and max pair per channel, at out[0..1] and out[2..3]. Both start from 0,
  // so the range always includes the centre line: samples of 0.2 to 0.8 give 0 and 0.8.
  void MinMax(uint64_t start, uint64_t count, float out[4]) override {
    ++MinMaxReads;
    out[0] = out[1] = out[2] = out[3] = 0;
    if (start + count > FrameCount) ADD_FAILURE() << "run " << start << "+" << count << " passes the end";
    for (uint64_t f = start; f < std::min(start + count, FrameCount); ++f)
      for (int c = 0; c < ChannelCount; ++c) {
        const float v = Sample(f * static_cast<uint64_t>(ChannelCount) + static_cast<uint64_t>(c));
        out[2 * c] = std::min(out[2 * c], v);
        out[2 * c + 1] = std::max(out[2 * c + 1], v);
      }
  }
  static float Generate(uint64_t index) { return static_cast<float>(0.5 * std::sin(index * 0.01)); }

  uint64_t FrameCount = 0;
  int32_t ChannelCount = 1;
  std::vector<float> Values;  // empty: generated
  TPeakData PeakData;
  int SampleReads = 0, MinMaxReads = 0;
};

class WaveDrawTest : public ::testing::Test {
 protected:
  // A sox-made file opened in a wave object with its peaks, and the same in memory.
  TWaveFileObject* Open(const std::string& name, const std::string& soxArgs, int channels, TMemorySource& mem) {
    const std::string path = Fixture.Dir / name;
    audiotest::Shell("sox -n -r 44100 -c " + std::to_string(channels) + " -b 16 '" + path + "' " + soxArgs + " 2>&1");
    Owned.push_back(std::make_unique<TWaveFileObject>());
    TWaveFileObject* w = Owned.back().get();
    EXPECT_TRUE(w->OpenFile(path)) << path;
    // Must come before the copy of Peaks below, or the memory source would get the state from
    // before the peaks were computed.
    UpdateWavePeaks(*w);
    mem.FrameCount = w->FrameCount();
    mem.ChannelCount = w->Channels();
    mem.PeakData = PlaybackStateOf(*w).Peaks;
    const auto bytes = wavetest::TWaveFixture::Work(*w);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
      mem.Values.push_back(DecodeSample(&bytes[i], 16, 1, TSampleScale::Symmetric));
    return w;
  }
  void TearDown() override {
    // The state is released by the object's pointer, so this must run while the objects still
    // exist.
    for (auto& w : Owned) ReleasePlaybackState(w.get());
    Owned.clear();
  }
  static TWaveDrawRequest Request(int32_t width, int32_t height, int64_t first, int64_t last, int32_t offsetY = 0) {
    TWaveDrawRequest r;
    r.Rect = {10, 20, 10 + width, 20 + height};
    r.First = first;
    r.Last = last;
    r.OffsetY = offsetY;
    return r;
  }
  wavetest::TWaveFixture Fixture;
  std::vector<std::unique_ptr<TWaveFileObject>> Owned;
};

}  // namespace

TEST_F(WaveDrawTest, EdgeCasesOfRectangleRangeAndPath) {
  REQUIRE_TOOL("sox");
  TMemorySource mono, stereo;
  Open("mono.wav", "synth 3 sine 1000 vol 0.5", 1, mono);
  Open("stereo.wav", "synth 3 sine 1000 vol 0.5", 2, stereo);
  ASSERT_EQ(mono.FrameCount, 132300u);
  struct Case {
    const char* Name;
    TMemorySource* Source;
    TWaveDrawRequest Rq;
    size_t Columns, Lines;
    // Separates the two paths that draw columns: 25600 frames over 100 columns is 256 each and
    // costs 100 calls, 25700 is 257 each and costs none. In stereo one call serves both lanes, so
    // 200 columns still cost 100.
    int MinMaxReads;
    int32_t OnlyCentre;  // every op on this centre; 0: any
  } cases[] = {
      {"one pixel wide", &mono, Request(1, 100, 0, 132300), 1, 0, 0, 0},
      {"zero height", &mono, Request(100, 0, 0, 132300), 0, 0, 0, 0},
      {"last past the end", &mono, Request(100, 100, 0, 10'000'000), 100, 0, 0, 0},
      {"256 frames per column reads min/max", &mono, Request(100, 100, 0, 25600), 100, 0, 100, 0},
      {"257 frames per column uses the peaks", &mono, Request(100, 100, 0, 25700), 100, 0, 0, 0},
      {"one frame per column interpolates", &mono, Request(100, 100, 0, 100), 0, 100, 0, 0},
      // Centre 20 + 60 + 100 / 4: the first lane only once the middle leaves the rectangle.
      {"offset pushes the middle below", &stereo, Request(100, 100, 0, 25600, 60), 100, 0, 100, 20 + 60 + 25},
      {"stereo shows both lanes", &stereo, Request(100, 100, 0, 25600), 200, 0, 100, 0},
  };
  for (const auto& c : cases) {
    c.Source->MinMaxReads = 0;
    TRecordingSink sink;
    DrawWaveValues(*c.Source, sink, c.Rq);
    EXPECT_EQ(sink.Columns(), c.Columns) << c.Name;
    EXPECT_EQ(sink.Lines(), c.Lines) << c.Name;
    EXPECT_EQ(c.Source->MinMaxReads, c.MinMaxReads) << c.Name;
    if (c.OnlyCentre != 0) {
      for (const auto& op : sink.Ops) EXPECT_EQ(op.A, c.OnlyCentre) << c.Name;
    }
  }
  // Past the end draws as the end.
  TRecordingSink past, end;
  // Unclamped, this would spread 100000 frames over each column; clamped to the file it is 1323,
  // the same as the request ending at 132300.
  DrawWaveValues(mono, past, Request(100, 100, 0, 10'000'000));
  DrawWaveValues(mono, end, Request(100, 100, 0, 132300));
  EXPECT_EQ(past.Ops, end.Ops);
}

TEST_F(WaveDrawTest, ObjectDrawsItsFileAndNothingInsideTheUpdateBracket) {
  REQUIRE_TOOL("sox");
  TMemorySource mem;
  TWaveFileObject* w = Open("stereo.wav", "synth 3 sine 440 vol 0.7", 2, mem);
  // Over 120 columns these are 1102.5, about 106.7 and 0.5 frames per column, one for each path.
  for (int64_t last : {int64_t{132300}, int64_t{12800}, int64_t{60}}) {  // peaks, min/max, interpolation
    TRecordingSink fromObject, fromMemory;
    DrawWave(*w, fromObject, Request(120, 80, 0, last));
    DrawWaveValues(mem, fromMemory, Request(120, 80, 0, last));
    EXPECT_FALSE(fromObject.Ops.empty()) << last;
    EXPECT_EQ(fromObject.Ops, fromMemory.Ops) << last;
  }
  w->BeginUpdate();
  TRecordingSink held;
  // The same range drew something in the loop above, so an empty sink here comes from the open
  // bracket alone.
  DrawWave(*w, held, Request(120, 80, 0, 12800));
  w->EndUpdate();
  EXPECT_TRUE(held.Ops.empty());
}

TEST(WaveDrawValues, SevenMinutesAtHalfAFramePerColumnDrawsEveryColumnAndReturns) {
  TMemorySource seven;
  seven.FrameCount = 7 * 60 * 44100;
  // A float holds every whole number only up to 16777216; at 18000000 its neighbours are 2 apart,
  // so half-frame steps would be lost in a float position.
  const int64_t first = 18'000'000;  // past 2^24 frames
  for (int32_t w : {200, 1921}) {
    TRecordingSink sink;
    TWaveDrawRequest rq;
    rq.Rect = {0, 0, w, 100};
    rq.First = first;
    rq.Last = first + w / 2;
    DrawWaveValues(seven, sink, rq);
    // Fatal on a mismatch, so back() below is never called on an empty list.
    ASSERT_EQ(sink.Lines(), static_cast<size_t>(w));
    EXPECT_EQ(sink.Ops.back().B, w - 1) << "the last column ends inside the rectangle";
  }
}

TEST(WaveDrawValues, PeaksShorterThanTheFileAreNeverReadPastTheirEnd) {
  // Ten blocks of peaks, while the file already holds more (an edit grew it).
  for (uint64_t frames : {uint64_t{2560}, uint64_t{25600}}) {
    TMemorySource src;
    src.FrameCount = frames;
    src.PeakData.Left[2].assign(10, TPeakEntry{-0.5f, 0.5f});
    src.PeakData.Left[0].assign(1, TPeakEntry{});
    src.PeakData.Left[1].assign(1, TPeakEntry{});
    // Every width gives more than 256 frames per column, the least being 2560 / 9 = 284.4, so the
    // peaks path is taken with just the ten entries above to draw from.
    for (int32_t w : {1, 3, 7, 9}) {
      TRecordingSink sink;
      TWaveDrawRequest rq;
      rq.Rect = {0, 0, w, 100};
      rq.Last = static_cast<int64_t>(frames);
      DrawWaveValues(src, sink, rq);
      EXPECT_EQ(sink.Columns(), static_cast<size_t>(w)) << frames << " " << w;
    }
  }
}

TEST(WaveDrawValues, AnEmptyFileDrawsNothing) {
  TMemorySource empty;
  TRecordingSink sink;
  TWaveDrawRequest rq;
  rq.Rect = {0, 0, 200, 100};
  rq.Last = 100;
  DrawWaveValues(empty, sink, rq);
  EXPECT_TRUE(sink.Ops.empty());
  EXPECT_EQ(empty.SampleReads, 0);
}

TEST_F(WaveDrawTest, PositiveIsUpAndThePathsAgreeAtTheirSwitchPoints) {
  REQUIRE_TOOL("sox");
  for (int channels : {1, 2}) {
    TMemorySource high, low;
    // Positive only: every drawn end lies above its lane's centre.
    Open("high" + std::to_string(channels) + ".wav", "synth 3 sine 1000 vol 0.3 dcshift 0.5", channels, high);
    // A slow sine keeps neighbouring frames close: it moves at most 0.3 * 2 * pi * 50 / 44100 =
    // 0.002 per frame. The 1000 Hz file repeats every 44.1 frames, so each 256-frame column
    // already holds its full swing.
    Open("low" + std::to_string(channels) + ".wav", "synth 3 sine 50 vol 0.3 dcshift 0.5", channels, low);
    // The top end of each column or line, by lane centre and x.
    auto tops = [channels](TMemorySource& src, int64_t last, int32_t width) {
      TRecordingSink sink;
      TWaveDrawRequest rq;
      rq.Rect = {0, 0, width, 200};
      rq.Last = last;
      DrawWaveValues(src, sink, rq);
      std::map<std::pair<int32_t, int32_t>, int32_t> top;
      for (const auto& op : sink.Ops) {
        if (op.Column) {
          // y grows downwards, so for positive samples neither end may be below the centre, and
          // the smaller y is the top.
          EXPECT_LE(std::max(op.B, op.C), op.A);
          top[{op.A, op.X}] = std::min(op.B, op.C);
        } else {
          // A line carries no centre, so the lane is worked out from its end y: in stereo the
          // 200-pixel height gives centres 50 and 150, split at 100. A line ending at (37, 20)
          // gets the key {50, 37}, matching a column at x 37 in the first lane.
          top[{channels == 1 ? 100 : (op.C < 100 ? 50 : 150), op.B}] = op.C;
        }
      }
      return top;
    };
    const int32_t w = 100;
    // Peaks just above 256 frames per column against min/max at 256, then
    // min/max just above one frame per column against interpolation at one.
    for (auto [above, at, src] : {std::tuple{25700, 25600, &high}, std::tuple{w + 1, w, &low}}) {
      const auto a = tops(*src, above, w), b = tops(*src, at, w);
      // The map merges repeated keys, so a full size, 200 in stereo, means that many different
      // lane and x pairs were drawn.
      ASSERT_EQ(a.size(), static_cast<size_t>(w * channels)) << channels;
      ASSERT_EQ(b.size(), a.size()) << channels;
      for (const auto& [key, y] : a) {
        EXPECT_LT(y, key.first - 5) << "positive values go up, channels " << channels << " x " << key.second;
        EXPECT_NEAR(y, b.at(key), 1) << channels << " x " << key.second << " at " << at;
      }
    }
  }
}
