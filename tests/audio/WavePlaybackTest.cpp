// Playback and recording of a wave file object through a silent device: the
// test calls the player's handler as the audio thread would.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "AudioTestSupport.h"
#include "WaveFileTestSupport.h"
#include "audio/WaveFile.h"
#include "audio/WavePlaybackState.h"
#include "base/RealTime.h"
#include "engine/AudioLock.h"
#include "engine/InputPortBuffers.h"
#include "engine/SPDriver.h"

namespace {

using HUi = HeadlessUiServices;

// The program's manager with no engine client behind it.
struct TSilentDevice {
  // Creates the global manager that Run and the fixture use, so this object has to live as long as
  // any wave is registered.
  TSilentDevice() { SetWaveFilesManager(true); }
  ~TSilentDevice() { SetWaveFilesManager(false); }
  // Renders seconds of output in blocks of 10 ms on a real-time thread; the
  // reader thread gets to finish between blocks.
  std::vector<float> Run(double seconds, const std::vector<TWaveFileObject*>& waves, int rate = 48000,
                         uint64_t* allocations = nullptr) {
    // Frames per block, 480 at 48000; the buffer holds two interleaved values for each.
    const int block = rate / 100;
    std::vector<float> out;
    std::vector<float> buffer(2 * static_cast<size_t>(block));
    uint64_t allocated = 0;
    for (int b = 0; b < static_cast<int>(seconds * 100); ++b) {
      std::thread audio([&] {
        ZARVO_REALTIME_SCOPE();
        const uint64_t before = ThreadAllocationCount();
        WaveFilesManager->FillAudio(buffer.data(), static_cast<int32_t>(buffer.size()));
        // A plain variable is enough, because join ends each audio thread before the next one
        // starts or the total is read.
        allocated += ThreadAllocationCount() - before;
      });
      audio.join();
      // Growing out allocates, so it stays outside the counted stretch on the audio thread.
      out.insert(out.end(), buffer.begin(), buffer.end());
      // Blocks are rendered faster than real time; without this wait a slow disk read would show
      // up as an underrun.
      for (auto* w : waves) PlaybackStateOf(*w).Cache().WaitIdle();
    }
    if (allocations) *allocations = allocated;
    return out;
  }
};

// Makes three seconds of mono 16-bit sound. At double speed a 1.2 second run uses 2.4 seconds of
// it, so playback stays inside the file.
std::string SoxSine(const audiotest::TTempDir& dir, const std::string& name, int freq, double gain = 0.5) {
  const std::string path = dir / name;
  audiotest::Shell("sox -n -r 44100 -c 1 -b 16 '" + path + "' synth 3 sine " + std::to_string(freq) + " vol " +
                   std::to_string(gain) + " 2>&1");
  return path;
}

class WavePlaybackTest : public ::testing::Test {
 protected:
  // Opens a file, tells its playback state the output rate and registers it with the manager,
  // whose FillAudio renders it. The fixture keeps the object, and the returned pointer is valid
  // until TearDown.
  TWaveFileObject* Open(const std::string& path, double outputRate = 48000) {
    Owned.push_back(std::make_unique<TWaveFileObject>());
    TWaveFileObject* w = Owned.back().get();
    EXPECT_TRUE(w->OpenFile(path)) << path;
    PlaybackStateOf(*w).OutputRate = outputRate;
    WaveFilesManager->Register(w);
    return w;
  }
  // Takes ownership without registering the wave or setting an output rate; a test that renders
  // has to set the rate itself.
  TWaveFileObject* Own(std::unique_ptr<TWaveFileObject> w) {
    Owned.push_back(std::move(w));
    return Owned.back().get();
  }
  // The playback state (and its reader thread) goes before the object it reads.
  void TearDown() override {
    for (auto& w : Owned) {
      // Runs for objects from Own as well, which this fixture did not register.
      if (WaveFilesManager) WaveFilesManager->Unregister(w.get());
      ReleasePlaybackState(w.get());
    }
    Owned.clear();
  }
  // Declared first and so destroyed last, after the temporary files and the waves.
  TSilentDevice Device;
  wavetest::TWaveFixture Fixture;
  std::vector<std::unique_ptr<TWaveFileObject>> Owned;
};

// Picks one side of interleaved stereo: 0 for left, 1 for right.
std::vector<float> Channel(const std::vector<float>& stereo, int ch) {
  std::vector<float> v;
  for (size_t i = static_cast<size_t>(ch); i < stereo.size(); i += 2) v.push_back(stereo[i]);
  return v;
}

}  // namespace

TEST_F(WavePlaybackTest, OneKilohertzPlaysAtOneAndTwoKilohertzWithoutJumps) {
  REQUIRE_TOOL("sox");
  auto w = Open(SoxSine(Fixture.Dir, "sine.wav", 1000));
  for (double speed : {1.0, 2.0}) {
    w->Speed = speed;
    // The first pass leaves the position well into the file, so the second has to be sent back to
    // the start.
    w->PlayPosition = 0;
    PlaybackStateOf(*w).SetPlaying(true);
    // Not 0, so that the check below fails if Run never stores a count.
    uint64_t allocations = 1;
    const auto out = Device.Run(1.2, {w}, 48000, &allocations);
    PlaybackStateOf(*w).SetPlaying(false);
    EXPECT_EQ(allocations, 0u);
    const auto left = Channel(out, 0);
    EXPECT_NEAR(audiotest::ZeroCrossFrequency(left, 1, 0, 48000), 1000 * speed, 0.5) << speed;
    EXPECT_EQ(left, Channel(out, 1)) << "a mono file plays on both channels";
    // The steepest step of a 0.5 sine is 0.5 * 2 pi f / rate; a refill jump is far more.
    const double limit = 0.5 * 2 * M_PI * 1000 * speed / 48000 * 1.05;
    // At speed 1 the limit is about 0.069 and at speed 2 about 0.137. A jump in the wave need not
    // change its measured frequency much, so it is looked for separately here.
    double steepest = 0;
    for (size_t i = 1; i < left.size(); ++i) steepest = std::max(steepest, double(std::abs(left[i] - left[i - 1])));
    EXPECT_LT(steepest, limit) << speed;
    EXPECT_EQ(PlaybackStateOf(*w).Cache().Underruns(), 0u);
  }
}

// A loop jump lands on windows read ahead, so it never plays a late window as silence.
TEST_F(WavePlaybackTest, LoopJumpsFindTheirWindowsReady) {
  REQUIRE_TOOL("sox");
  auto w = Open(SoxSine(Fixture.Dir, "loop.wav", 1000));
  struct Case {
    const char* name;
    int32_t mode;
  };
  for (const Case& c : {Case{"looped", pmLooped}, Case{"ping-pong", pmPingPong}, Case{"loop reverse", pmLoopReverse}}) {
    auto& state = PlaybackStateOf(*w);
    // The state and its counter are shared by the three modes, so each round compares with the
    // count it started from.
    const uint64_t before = state.Cache().Underruns();
    // The selection spans many more windows than are read ahead.
    w->SelStart = 1000;
    w->SelEnd = 40000;
    w->PlayMode = c.mode;
    w->PlayPosition = 1000;
    state.SetPlaying(true);
    // Two seconds use 88200 source frames, more than twice the 39000 of the selection, so each
    // mode meets its limits more than once.
    const auto out = Device.Run(2.0, {w});
    state.SetPlaying(false);
    EXPECT_EQ(state.Cache().Underruns(), before) << c.name;
    // Loud throughout: no silent stretch at a jump.
    const auto left = Channel(out, 0);
    size_t quiet = 0, longest = 0;
    for (float v : left) {
      // Counts the current run of near-silent samples. A 1 kHz sine moves by about 0.065 per
      // sample near zero, so a crossing gives a run of one or so, while a lost window would give a
      // long one.
      quiet = std::abs(v) < 1e-4f ? quiet + 1 : 0;
      longest = std::max(longest, quiet);
    }
    EXPECT_LT(longest, 4u) << c.name;
  }
}

TEST_F(WavePlaybackTest, TwoFilesSum) {
  REQUIRE_TOOL("sox");
  auto a = Open(SoxSine(Fixture.Dir, "a.wav", 1000, 0.3));
  auto b = Open(SoxSine(Fixture.Dir, "b.wav", 1500, 0.3));
  const std::vector<TWaveFileObject*> both_ = {a, b};
  auto play = [&](bool pa, bool pb) {
    // Both positions are reset on each call, so the three takes start at the same frames and can
    // be compared sample by sample.
    a->PlayPosition = b->PlayPosition = 0;
    if (pa) PlaybackStateOf(*a).SetPlaying(true);
    if (pb) PlaybackStateOf(*b).SetPlaying(true);
    // Both waves are passed even when one is stopped; that just waits for its reader too.
    const auto out = Device.Run(0.3, both_);
    PlaybackStateOf(*a).SetPlaying(false);
    PlaybackStateOf(*b).SetPlaying(false);
    return out;
  };
  const auto onlyA = play(true, false), onlyB = play(false, true), both = play(true, true);
  ASSERT_EQ(both.size(), onlyA.size());
  double worst = 0, level = 0;
  for (size_t i = 0; i < both.size(); ++i) {
    worst = std::max(worst, double(std::abs(both[i] - (onlyA[i] + onlyB[i]))));
    level = std::max(level, double(std::abs(onlyA[i])));
  }
  // Keeps the comparison from passing on silence: a file at volume 0.3 has to peak above 0.25.
  EXPECT_GT(level, 0.25);
  // The margin is for float rounding. The two peaks add up to at most about 0.6, below full scale.
  EXPECT_LT(worst, 1e-6);
}

TEST_F(WavePlaybackTest, FileAccessOnTheAudioThreadStopsACheckingBuild) {
  if (!RealTimeChecksEnabled()) GTEST_SKIP() << "release build";
  REQUIRE_TOOL("sox");
  auto w = Open(SoxSine(Fixture.Dir, "sine.wav", 1000));
  TWaveObjectSource source(*w);
  float buffer[64];
  // The death test runs its statement in a child process, so the real-time scope and the abort do
  // not reach the rest of this test.
  EXPECT_DEATH(
      {
        ZARVO_REALTIME_SCOPE();
        source.ReadStereo(buffer, 32, 0);
      },
      "wave file read inside");
  source.ReadStereo(buffer, 32, 100);  // any other thread reads
  // Index 1 is the right side of frame 100, where the sine is near its peak. The mono file has to
  // fill it as well.
  EXPECT_NE(buffer[1], 0.0f);
}

TEST(WavePlaybackModes, PositionAtTheLimits) {
  struct TCase {
    const char* name;
    int32_t mode;
    double position, direction, step;
    double expectedPosition, expectedDirection;
    bool ended;
  };
  // Selection 100 ... 200 of a 1000-frame file.
  const TCase cases[] = {
      {"normal runs", pmNormal, 500, 1, 1.5, 501.5, 1, false},
      {"normal ends at the length", pmNormal, 999.5, 1, 1, 1000.5, 1, true},
      {"loop once ends at the selection end", pmLoopOnce, 199.5, 1, 1, 200.5, 1, true},
      {"looped jumps exactly to the start", pmLooped, 199.5, 1, 1, 100, 1, false},
      {"ping-pong turns at the end", pmPingPong, 199.5, 1, 1, 200.5, -1, false},
      {"ping-pong turns at the start", pmPingPong, 100.5, -1, -1, 99.5, 1, false},
      {"reverse loop turns at the end", pmLoopReverse, 199.5, 1, 1, 200.5, -1, false},
      {"reverse loop jumps exactly to the end", pmLoopReverse, 100.5, -1, -1, 200, -1, false},
      {"rewind stops at 0", pmNormal, 3, 1, -8, 0, 1, false},
  };
  // Position and direction are passed by reference and changed in place, so each case works on
  // copies.
  for (const auto& c : cases) {
    double p = c.position, d = c.direction;
    // A loop jump drops the overshoot: 199.5 + 1 = 200.5 becomes exactly 100. A turn keeps it: the
    // position stays 200.5 and only the direction flips. The step already carries its sign, so
    // moving backwards takes direction -1 and step -1 together.
    EXPECT_EQ(AdvancePlayPosition(p, d, c.step, c.mode, 100, 200, 1000), c.ended) << c.name;
    EXPECT_DOUBLE_EQ(p, c.expectedPosition) << c.name;
    EXPECT_EQ(d, c.expectedDirection) << c.name;
  }
  // 44100 / 48000 = 0.91875, made negative by the direction.
  EXPECT_DOUBLE_EQ(PlayStepFor(1, 1, 44100, 48000, false, false, -1), -0.91875);
  // The first flag runs backwards at eight times the speed: 1 * 2 * 8 = 16, negated.
  EXPECT_DOUBLE_EQ(PlayStepFor(1, 2, 44100, 44100, true, false, 1), -16);
  // The second flag runs forwards at eight times the speed, 0.5 * 8 = 4, and the direction of -1
  // has no effect on it.
  EXPECT_DOUBLE_EQ(PlayStepFor(0.5, 1, 44100, 44100, false, true, -1), 4);
}

TEST_F(WavePlaybackTest, TransportRulesAndCommands) {
  auto w = Own(Fixture.Open16(audiotest::Sine16(1000, 2, 440, 44100), 2));
  auto& s = PlaybackStateOf(*w);
  // Given in the wrong order on purpose; the selection has to come out with its start before its
  // end.
  w->SetSelection(9, 3);
  EXPECT_EQ(w->SelStart, 3u);
  EXPECT_EQ(w->SelEnd, 9u);

  // Starting at or past the last frame starts from 0; loop once starts at the selection.
  w->PlayPosition = 999;
  s.SetPlaying(true);
  EXPECT_EQ(w->PlayPosition, 0.0);
  EXPECT_FALSE(s.ExecuteCommandName("SelectAll")) << "editing commands wait while playing";
  EXPECT_EQ(w->SelEnd, 9u);
  // Refused with an error message, and the running playback is left alone; the next
  // SetPlaying(false) ends it.
  s.SetRecording(true);
  EXPECT_FALSE(w->Recording());
  EXPECT_EQ(Fixture.Ui->Texts(HUi::TCallKind::Error), std::vector<std::string>{"Cannot start recording during playback ."});
  s.SetPlaying(false);
  w->PlayMode = pmLoopOnce;
  // The position is not set here, so the 3.0 below is the start of the selection.
  s.SetPlaying(true);
  EXPECT_EQ(w->PlayPosition, 3.0);
  s.SetPlaying(false);

  EXPECT_TRUE(s.ExecuteCommandName("SelectAll"));
  EXPECT_EQ(w->SelStart, 0u);
  EXPECT_EQ(w->SelEnd, 1000u);
  EXPECT_FALSE(s.ExecuteCommandName("no-such-command"));

  // Takes the place of the record dialog: false stands for Cancel, true for OK.
  s.AskRecordOptions = [] { return false; };
  s.SetRecording(true);
  EXPECT_FALSE(w->Recording()) << "a cancelled record dialog leaves recording off";
  s.AskRecordOptions = [] { return true; };
  s.SetRecording(true);
  EXPECT_TRUE(w->Recording());
  // The opposite conflict is reported as information, not as an error, so it is looked up under
  // another kind.
  s.SetPlaying(true);
  EXPECT_FALSE(w->Playing());
  EXPECT_EQ(Fixture.Ui->Texts(HUi::TCallKind::Info), std::vector<std::string>{"Cannot start playback during recording ."});
  s.SetRecording(false);
}

TEST_F(WavePlaybackTest, RecordedBlocksGoInByTheRecordModeAndUndoExactly) {
  struct TCase {
    int32_t mode;
    std::vector<int16_t> expected;  // the file after recording 4 frames of 1000 at frame 2
  };
  const std::vector<int16_t> before = {10, 20, 30, 40, 50, 60, 70, 80};
  const TCase cases[] = {
      {0, {10, 20, 1000, 1000, 1000, 1000, 30, 40, 50, 60, 70, 80}},
      {1, {10, 20, 1000, 1000, 1000, 1000, 70, 80}},
      {2, {10, 20, 1030, 1040, 1050, 1060, 70, 80}},
  };
  for (const auto& c : cases) {
    // A fixture of its own for each case, so files and messages do not carry over from one mode to
    // the next.
    wavetest::TWaveFixture fixture;
    auto w = fixture.Open16(before, 1);
    WaveEditOptions().RecordMode = c.mode;
    auto& s = PlaybackStateOf(*w);
    w->PlayPosition = 2;
    s.SetRecording(true);
    ASSERT_TRUE(w->Recording());
    TSPWaveFormat format;
    format.FormatTag = 1;
    format.Channels = 1;
    format.SamplesPerSec = 44100;
    format.BitsPerSample = 16;
    const int16_t samples[4] = {1000, 1000, 1000, 1000};
    TSPInputBlock block;
    block.Data = samples;
    // Two 16-bit values make 4 bytes. The block covers half of the samples array and is delivered
    // twice, which gives the 4 recorded frames.
    block.ValueCount = 2;
    block.ByteCount = 4;
    block.Format = &format;
    std::thread audio([&] {
      ZARVO_REALTIME_SCOPE();
      s.RecorderData(block);
      s.RecorderData(block);
    });
    audio.join();
    // The take is compared after recording has stopped, when the blocks from the audio thread have
    // gone into the file.
    s.SetRecording(false);
    EXPECT_EQ(wavetest::TWaveFixture::Samples16(*w), c.expected) << "mode " << c.mode;
    EXPECT_TRUE(fixture.Dir.Path().size() > 0);
    ASSERT_TRUE(w->UndoEdit()) << c.mode;
    EXPECT_EQ(wavetest::TWaveFixture::Samples16(*w), before) << "undo, mode " << c.mode;
    ASSERT_TRUE(w->RedoEdit()) << c.mode;
    EXPECT_EQ(wavetest::TWaveFixture::Samples16(*w), c.expected) << "redo, mode " << c.mode;
    // This wave is not in Owned, so TearDown does not release its state. It has to go here, before
    // w is destroyed at the end of the round.
    ReleasePlaybackState(w.get());
  }
}

TEST_F(WavePlaybackTest, PeaksComeFromThePeakFileOnlyWhileItDescribesTheFileOnDisk) {
  const auto samples = audiotest::Sine16(40000, 2, 440, 44100);
  auto w = Own(Fixture.Open16(samples, 2, "song.wav"));
  const std::string peakFile = Fixture.Dir / "song.wgxf";
  // The directory is new and has no peak file yet, so the peaks must be computed from the samples.
  EXPECT_EQ(UpdateWavePeaks(*w), TPeakUpdate::Rebuilt);
  EXPECT_TRUE(w->PeakFileWritten);
  const auto written = audiotest::ReadBytes(peakFile);
  ASSERT_EQ(written.size(), 48u + 16 * (101 + 104 + 256));
  EXPECT_GT(PlaybackStateOf(*w).Peaks.Left[0][0].Max, 0.45f);

  // Reopening the unchanged file loads the peaks.
  auto again = Own(std::make_unique<TWaveFileObject>());
  ASSERT_TRUE(again->OpenFile(Fixture.Dir / "song.wav"));
  // A second object is used so that the peaks cannot come from what the first one holds in memory.
  EXPECT_EQ(UpdateWavePeaks(*again), TPeakUpdate::Loaded);

  // An unsaved edit shows in the peaks but never reaches the peak file.
  ASSERT_TRUE(again->SilenceRange(0, 40000));
  ASSERT_TRUE(again->Modified);
  UpdateWavePeaks(*again);
  EXPECT_EQ(PlaybackStateOf(*again).Peaks.Left[0][0].Max, 0.0f);
  // Compared byte for byte with the content saved before the edit: the peak file must go on
  // describing the wave on disk.
  EXPECT_EQ(audiotest::ReadBytes(peakFile), written);
}

TEST_F(WavePlaybackTest, EndOfFileIsPostedOnceAndStopsPlaybackOnTheGuiThread) {
  // The queue has to exist before the render can post to it, and it is freed at the end of the
  // test.
  InitPostToGui();
  auto w = Own(Fixture.Open16(audiotest::Sine16(1000, 1, 440, 44100), 1));
  auto& s = PlaybackStateOf(*w);
  s.OutputRate = 48000;
  s.SetPlaying(true);
  const auto out = Device.Run(0.1, {w});
  EXPECT_TRUE(w->Playing()) << "the render never stops playback itself";
  // The 1000 frames last about 1088 output frames, so the end falls in the third of ten blocks.
  // The seven blocks after it must not post again.
  EXPECT_EQ(DeliverPostsToGui(), 1);
  EXPECT_FALSE(w->Playing());
  EXPECT_EQ(w->PlayPosition, 0.0);
  // Past the data the render is silent.
  const auto left = Channel(out, 0);
  // Starts at 1100, a little past frame 1088 where the data ends, and runs to the 4800 frames of
  // the 0.1 second take.
  for (size_t i = 1100; i < 4800; ++i) ASSERT_EQ(left[i], 0.0f) << i;
  FreePostToGui();
}
