/*
 * Checks the rack's click from file to output: decoding audio into mono 16-bit samples, choosing
 * between a given file and the default click, and mixing the result into an interleaved stereo
 * buffer. Load fills the samples, their length and rate; the rack rate and pitch turn these into
 * ClickStep, the distance Mix moves through the samples per output frame. Trigger starts the click
 * and Mix advances it until the samples run out. Mix runs under the audio lock, which is also what
 * keeps a reload on another thread from being seen halfway. Tests that need sound files ask for
 * sox first.
 */
#include "rack/RackClick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "audio/AudioTestSupport.h"
#include "base/DataFolderTree.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"

using namespace audiotest;

namespace {

// Click fixtures made by sox once per run, with the raw 16-bit samples sox
// itself reads from each (what the click must hold: the sample data only).
class RackClickTest : public TToolFixtures<RackClickTest> {
 protected:
  // A 441 Hz sine, `frames` long; on two channels the right one is the left halved.
  static std::string Click(const std::string& name, int rate, int channels, int frames, const std::string& options) {
    // Unequal channels make the mono mix show: a left sample of 1000 with a right one of 500 must
    // give 750, which neither channel alone would.
    const std::string remix = channels == 2 ? " remix 1 1v0.5" : "";
    // Dither is switched off with -D so that no random noise enters the samples, and the length is
    // given in samples, so the frame count is exact at every rate.
    return Make(name, "sox -D -r " + std::to_string(rate) + " -c 1 -n " + options + " " + name + " synth " +
                          std::to_string(frames) + "s sine 441 gain -3" + remix);
  }
  // The file's frames as signed 16-bit samples, read by sox.
  static std::vector<int16_t> Raw(const std::string& path) {
    const std::string raw = path + ".raw";
    Shell("sox -D '" + path + "' -t raw -e signed -b 16 '" + raw + "'");
    const auto b = ReadBytes(raw);
    // sox writes raw samples in the machine's own byte order, so the bytes can be copied straight
    // into int16_t.
    std::vector<int16_t> s(b.size() / 2);
    std::memcpy(s.data(), b.data(), s.size() * 2);
    return s;
  }
  TRackClick MakeClick() {
    TRackClick c;
    // Points the default click into the test's own folder, because Load may write a file there.
    c.DefaultPath = *Dir / "home/Waves/SystemMetronomeClick.wav";
    return c;
  }
  // Mixes `frames` frames under the audio lock into a zeroed stereo buffer.
  static std::vector<double> Render(TRackClick& c, int32_t frames) {
    // Two values per frame, left then right. The buffer is allocated before the lock is taken,
    // which keeps the locked part to the mixing itself.
    std::vector<double> out(2 * static_cast<size_t>(frames), 0.0);
    TAudioLockGuard lock;
    c.Mix(out.data(), frames);
    return out;
  }
  ScopedHeadlessUi Ui;
};

}  // namespace

// Every click holds its frames' samples and nothing of the file's header.
TEST_F(RackClickTest, DecodesSampleDataOnlyAndMixesStereoToMono) {
  REQUIRE_TOOL("sox");
  struct TCase {
    const char* Name;
    std::string Path;
    int Rate, Channels, Frames;
  } cases[] = {
      {"mono 16-bit", Click("m16.wav", 44100, 1, 1000, "-b 16"), 44100, 1, 1000},
      {"stereo 16-bit, 4000 bytes of samples", Click("s16.wav", 44100, 2, 1000, "-b 16"), 44100, 2, 1000},
      {"mono 24-bit", Click("m24.wav", 22050, 1, 700, "-b 24"), 22050, 1, 700},
      {"stereo float", Click("sf.wav", 48000, 2, 500, "-e float -b 32"), 48000, 2, 500},
      {"mono 8-bit", Click("m8.wav", 11025, 1, 300, "-b 8"), 11025, 1, 300},
      {"aiff", Click("m.aiff", 32000, 1, 640, "-b 16"), 32000, 1, 640},
      {"flac", Click("m.flac", 44100, 2, 900, ""), 44100, 2, 900},
  };
  for (const auto& c : cases) {
    const std::vector<int16_t> raw = Raw(c.Path);
    ASSERT_EQ(raw.size(), static_cast<size_t>(c.Frames * c.Channels)) << c.Name;
    TClickSound sound;
    std::string error;
    ASSERT_TRUE(DecodeClickFile(c.Path, sound, &error)) << c.Name << ": " << error;
    EXPECT_EQ(sound.Rate, c.Rate) << c.Name;
    ASSERT_EQ(sound.Samples.size(), static_cast<size_t>(c.Frames)) << c.Name;
    int worst = 0;
    for (int i = 0; i < c.Frames; ++i) {
      // The stereo mean is kept as a double, so 3 and 4 give 3.5. A decoded 3 or 4 is then off by
      // 0.5, which the next statement rounds up to 1 and the check still accepts.
      const double want = c.Channels == 1 ? raw[static_cast<size_t>(i)]
                                          : (raw[static_cast<size_t>(2 * i)] + raw[static_cast<size_t>(2 * i + 1)]) / 2.0;
      worst = std::max(worst, static_cast<int>(std::fabs(sound.Samples[static_cast<size_t>(i)] - want) + 0.5));
    }
    // Whole-sample agreement (8-bit and float round once more on the way).
    EXPECT_LE(worst, 1) << c.Name;
  }
}

TEST_F(RackClickTest, LoadChoosesTheFileOrTheDefaultClick) {
  REQUIRE_TOOL("sox");
  const std::string good = Click("load.wav", 44100, 1, 1000, "-b 16");
  const std::string big = *Dir / "big.wav";
  WriteBytes(big, std::vector<uint8_t>(600000, 1));
  const std::string garbage = *Dir / "garbage.wav";
  WriteBytes(garbage, std::vector<uint8_t>(3000, 0x55));
  // Integer division: 661500 / 1000 gives 661 samples, 30 ms at 22050 Hz.
  const int32_t defaultLength = 22050 * 30 / 1000;
  struct TCase {
    const char* Name;
    std::string File;
    int32_t Length;
    // Neither big nor garbage holds audio, yet they end differently: the large file is replaced by
    // the default click, while the small one leaves an empty click of length 0. The spaces around
    // the first name show that Load trims it.
    int32_t Rate;
  } cases[] = {
      {"a click file", "  " + good + " ", 1000, 44100},
      {"no name", "", defaultLength, 22050},
      {"a missing file", *Dir / "nothing-here.wav", defaultLength, 22050},
      {"a 600000-byte file", big, defaultLength, 22050},
      {"a folder", Dir->Path(), defaultLength, 22050},
      {"a file that is no audio", garbage, 0, 22050},
  };
  for (const auto& c : cases) {
    TRackClick click = MakeClick();
    // Removed for each row, so that the file's presence after the load tells whether this very
    // load wrote the default click.
    std::filesystem::remove(click.DefaultPath);
    click.SetRackRate(44100);
    click.Trigger(true, 1.0);
    EXPECT_TRUE(click.Load(c.File)) << c.Name;
    EXPECT_EQ(click.ClickLength, c.Length) << c.Name;
    EXPECT_EQ(click.ClickRate, c.Rate) << c.Name;
    EXPECT_FALSE(click.Sounding()) << c.Name << ": a load ends the click that was sounding";
    EXPECT_EQ(std::filesystem::exists(click.DefaultPath), c.Length == defaultLength) << c.Name;
  }
  // Falling back to the default click, or to an empty one, is done without a message to the user.
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Info), 0u);
}

TEST_F(RackClickTest, UnwritableDataFolderStillClicks) {
  TRackClick click = MakeClick();
  WriteBytes(*Dir / "plain-file", {1, 2, 3});
  // plain-file is a regular file, so no folder can be made beneath it and the write must fail. The
  // click then has to come from memory, with the same samples as the built-in wave.
  click.DefaultPath = *Dir / "plain-file/Waves/click.wav";  // cannot be written
  EXPECT_TRUE(click.Load(""));
  TClickSound carried;
  const std::string wave = DefaultClickWave();
  ASSERT_TRUE(DecodeClickBytes(reinterpret_cast<const uint8_t*>(wave.data()), wave.size(), carried));
  EXPECT_EQ(click.ClickSamples, carried.Samples);
  EXPECT_TRUE(Ui->Texts(HeadlessUiServices::TCallKind::Info).empty());
}

// Without a program folder the default click stays in memory: nothing is
// written into the working folder.
TEST_F(RackClickTest, NoProgramFolderKeepsTheDefaultClickInMemory) {
  ASSERT_TRUE(DataFolders().DataRoot.empty()) << "this program sets no program folder";
  EXPECT_EQ(DefaultClickPath(), "");
  TTempDir work;
  const std::filesystem::path was = std::filesystem::current_path();
  // An empty working folder shows up any file written with a relative path. The setting covers the
  // whole process, so it is put back before the checks and before the folder is removed.
  std::filesystem::current_path(work.Path());
  // Made directly and not by MakeClick, which would set a DefaultPath and defeat the case.
  TRackClick click;
  const bool loaded = click.Load("");
  std::filesystem::current_path(was);
  EXPECT_TRUE(loaded);
  EXPECT_EQ(click.ClickLength, 22050 * 30 / 1000);
  EXPECT_TRUE(std::filesystem::is_empty(work.Path()));
  EXPECT_TRUE(Ui->Texts(HeadlessUiServices::TCallKind::Info).empty());
}

TEST_F(RackClickTest, DefaultClickIsAShortStrikeThatStartsAndEndsQuietly) {
  const std::string wave = DefaultClickWave();
  TClickSound sound;
  ASSERT_TRUE(DecodeClickBytes(reinterpret_cast<const uint8_t*>(wave.data()), wave.size(), sound));
  EXPECT_EQ(sound.Rate, 22050);
  ASSERT_EQ(sound.Samples.size(), 661u);
  int peak = 0;
  // Widened to int first, so that -32768 has a positive counterpart.
  for (int16_t s : sound.Samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 10000);
  EXPECT_LT(std::abs(sound.Samples.front()), 100);
  EXPECT_LT(std::abs(sound.Samples.back()), 300);
}

// The step is click rate / rack rate * pitch / 100, and the click sounds for length / step frames.
// At a rack rate of 88200 that is 44100 / 88200 = 0.5, so 1000 samples last 2000 frames. A rack
// rate of 0 gives step 0 and a click that does not sound.
TEST_F(RackClickTest, StepFollowsRatesAndPitch) {
  REQUIRE_TOOL("sox");
  const std::string file = Click("step.wav", 44100, 1, 1000, "-b 16");
  struct TCase {
    int32_t RackRate, Pitch;
    double Step;
    int32_t FramesSounding;  // frames the click sounds for
  } cases[] = {
      {44100, 100, 1.0, 1000}, {44100, 200, 2.0, 500}, {22050, 100, 2.0, 500},
      {88200, 100, 0.5, 2000}, {44100, 50, 0.5, 2000}, {0, 100, 0.0, 0},
  };
  for (const auto& c : cases) {
    TRackClick click = MakeClick();
    // Rate and pitch are set before the load here, so Load has to work out the step from them. The
    // mixing test sets them after the samples are in place.
    click.SetRackRate(c.RackRate);
    click.ApplySettings(c.Pitch, 100);
    ASSERT_TRUE(click.Load(file));
    EXPECT_DOUBLE_EQ(click.ClickStep, c.Step) << c.RackRate << " " << c.Pitch;
    click.Trigger(true, 1.0);
    int32_t frames = 0;
    // Mixing single frames makes the count exact; the limit of 10000 turns a click that never ends
    // into a failure instead of a hang.
    while (click.Sounding() && frames < 10000) {
      Render(click, 1);
      ++frames;
    }
    EXPECT_EQ(frames, c.FramesSounding) << c.RackRate << " " << c.Pitch;
  }
}

TEST_F(RackClickTest, MixAddsTheInterpolatedClickToBothChannels) {
  TRackClick click = MakeClick();
  // Filled in by hand, so the expected values can be worked out without a file. Four samples at
  // step 0.5 last eight frames.
  click.ClickSamples = {1000, 3000, -2000, 500};
  click.ClickLength = 4;
  click.ClickRate = 22050;
  click.SetRackRate(44100);     // step 0.5
  click.ApplySettings(100, 50);  // volume 0.5
  std::vector<double> out = Render(click, 4);
  for (double v : out) EXPECT_EQ(v, 0.0) << "no click before a trigger";
  click.Trigger(true, 2.0);
  click.Trigger(false, 7.0);  // off changes nothing
  out = Render(click, 10);
  // Positions 0, 0.5, ..., 3.5; the last sample leans on sample 0.
  const double want[] = {1000, 2000, 3000, 500, -2000, -750, 500, 750};
  for (int k = 0; k < 10; ++k) {
    // Sample * trigger level 2.0 * volume 0.5, scaled so that 32768 becomes 1.0. Frame 5 lies
    // halfway between -2000 and 500, which gives -750. Frames 8 and 9 lie past the end and stay
    // silent.
    const double w = k < 8 ? want[k] * 2.0 * 0.5 / 32768.0 : 0.0;
    EXPECT_NEAR(out[2 * static_cast<size_t>(k)], w, 1e-12) << k;
    EXPECT_EQ(out[2 * static_cast<size_t>(k)], out[2 * static_cast<size_t>(k) + 1]) << k;
  }
  // A new trigger restarts a click that still sounds; mixing adds to what is there.
  click.Trigger(true, 1.0);
  std::vector<double> buf(4, 0.25);
  // Mixing must not allocate, as it runs on the audio thread, where an allocation may block. The
  // buffer is made before the count is taken.
  const uint64_t before = ThreadAllocationCount();
  {
    TAudioLockGuard lock;
    click.Mix(buf.data(), 2);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  // Indexes 0 and 2 are the left values of the first two frames; the 0.25 already there must
  // survive.
  EXPECT_NEAR(buf[0], 0.25 + 1000 * 0.5 / 32768.0, 1e-12);
  EXPECT_NEAR(buf[2], 0.25 + 2000 * 0.5 / 32768.0, 1e-12);
  // Only two of the eight frames were mixed, so the click is still sounding when it is freed.
  click.Free();
  EXPECT_FALSE(click.Sounding());
}

// A render thread mixing the click while the GUI thread reloads it sees one
// whole click or the other, never a half-made one.
TEST_F(RackClickTest, ReloadWhileRenderingSwapsWholeClicks) {
  REQUIRE_TOOL("sox");
  const std::string a = Click("a.wav", 44100, 1, 4000, "-b 16");
  const std::string b = Click("b.wav", 22050, 2, 3000, "-b 16");
  TRackClick click = MakeClick();
  click.SetRackRate(44100);
  ASSERT_TRUE(click.Load(a));
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0}, blocks{0};
  std::thread render([&] {
    std::vector<double> out(2 * 44);
    while (!stop) {
      TAudioLockGuard lock;
      // The two files differ in length and rate, giving steps 1.0 and 0.5. A length, sample vector
      // or step left over from the other click therefore breaks one of these conditions.
      if (!(click.ClickLength == 4000 || click.ClickLength == 3000) ||
          click.ClickSamples.size() != static_cast<size_t>(click.ClickLength) ||
          click.ClickStep != static_cast<double>(click.ClickRate) / 44100.0)
        ++bad;
      click.Trigger(true, 1.0);
      // The buffer is not cleared between blocks, so its values only pile up; the test judges the
      // click's fields and not the sound.
      click.Mix(out.data(), 44);
      ++blocks;
    }
  });
  // On a loaded machine the render thread may start late: let it run first.
  while (blocks.load() == 0) std::this_thread::yield();
  // Starts with b because a is already loaded, so each load really changes the click.
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(click.Load(i % 2 ? a : b));
  // The render loop ends only on this flag, so it has to be set before the join.
  stop = true;
  render.join();
  EXPECT_EQ(bad.load(), 0);
  EXPECT_GT(blocks.load(), 0);
}
