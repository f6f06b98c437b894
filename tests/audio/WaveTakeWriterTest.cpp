/*
 * Checks a recorder that turns audio blocks into WAV takes, mostly by reading the files back and
 * comparing header fields and samples. Blocks go in by two routes: WriteBlock on the calling
 * thread, or Push into a ring that a writer thread empties between Start and Stop. Folder and
 * options are set before the first block, and Finish ends the take under the name it is given. The
 * later tests break this path with a missing folder, another file system, a size limit and a
 * killed process, then check that the recording survives and that RecoverTakes picks up what was
 * left behind.
 */
#include "audio/WaveTakeWriter.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "AudioTestSupport.h"
#include "base/RealTime.h"
#include "support/FileFaults.h"
#include "support/WaitFor.h"

namespace {

using filefaults::Slurp;
using filefaults::TScratchDir;

TWaveFormatEx FloatStereo(uint32_t rate = 48000) {
  TWaveFormatEx f;
  MakeFloatWaveFormat(2, rate, f);
  return f;
}

// n stereo float frames: left i/1000, right -i/2000 (exact in 16 bits after scaling checks).
std::vector<float> StereoFloats(int frames, int offset = 0) {
  // The samples are interleaved, and offset lets consecutive blocks continue one ramp: with offset
  // 48 the first frame is 0.048, -0.024. The ramp starts over after 1000 frames.
  std::vector<float> v;
  for (int i = 0; i < frames; ++i) {
    v.push_back(static_cast<float>((i + offset) % 1000) / 1000.0f);
    v.push_back(-static_cast<float>((i + offset) % 1000) / 2000.0f);
  }
  return v;
}

// memcpy allows any offset, aligned or not. The bytes are taken in host order, so the result
// matches the file's little-endian fields on a little-endian host.
uint32_t Le32At(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}
uint16_t Le16At(const std::string& b, size_t at) {
  uint16_t v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

// The header agrees with the file's length in whole frames.
void ExpectValidTake(const std::string& name) {
  const std::string b = Slurp(name);
  // A failed ASSERT leaves only this helper, before the reads below could run past a short file;
  // the calling test goes on.
  ASSERT_GE(b.size(), 44u) << name;
  EXPECT_EQ(b.substr(0, 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes, and the data size leaves out the 44-byte
  // header. For 100 stereo float frames the file has 844 bytes, so the fields hold 836 and 800.
  EXPECT_EQ(Le32At(b, 4), b.size() - 8) << name;
  EXPECT_EQ(Le32At(b, 40), b.size() - 44) << name;
  // Offset 32 holds the bytes per frame, so a remainder here means the file ends inside a frame.
  EXPECT_EQ((b.size() - 44) % Le16At(b, 32), 0u) << name;
}

}  // namespace

TEST(WaveTakeWriterTest, OptionsPickTheTakeFormat) {
  TWaveFormatEx stereoFloat = FloatStereo(), mono16, stereo24;
  MakePCMWaveFormat(1, 44100, 16, mono16);
  MakePCMWaveFormat(2, 44100, 24, stereo24);
  struct TCase {
    int16_t channels;
    uint8_t mono;
    TWaveFormatEx input;
    int16_t type;
    uint16_t tag, fileChannels, bits;
  };
  // Channels 0 keeps the input's count unless mono is set, and type 0 keeps its sample format.
  // Types 1 to 4 give 8, 16 and 32-bit PCM and 32-bit float. Values out of range fall back:
  // channels -1 and 7 to one channel, types -3 and 9 to 16-bit PCM. In the expected columns tag 1
  // is PCM and tag 3 is float.
  const TCase cases[] = {
      {0, 0, stereoFloat, 0, 3, 2, 32}, {0, 0, stereoFloat, 2, 1, 2, 16}, {1, 0, stereoFloat, 0, 3, 1, 32},
      {0, 2, stereoFloat, 0, 3, 1, 32}, {2, 0, mono16, 0, 1, 2, 16},      {-1, 0, stereo24, -3, 1, 1, 16},
      {7, 0, stereo24, 0, 1, 1, 24},    {0, 0, stereo24, 1, 1, 2, 8},     {0, 0, mono16, 3, 1, 1, 32},
      {0, 0, mono16, 4, 3, 1, 32},      {0, 0, stereoFloat, 9, 1, 2, 16},
  };
  for (const auto& c : cases) {
    const TWaveFormatEx f = TakeFormatFromOptions(c.channels, c.mono, c.input, c.type);
    // int() prints the mono byte as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(+f.FormatTag, c.tag) << c.channels << "/" << int(c.mono) << "/" << c.type;
    EXPECT_EQ(+f.Channels, c.fileChannels) << c.channels << "/" << int(c.mono) << "/" << c.type;
    EXPECT_EQ(+f.BitsPerSample, c.bits) << c.channels << "/" << int(c.mono) << "/" << c.type;
    EXPECT_EQ(+f.SamplesPerSec, +c.input.SamplesPerSec);
    EXPECT_EQ(+f.BlockAlign, c.fileChannels * c.bits / 8);
  }
}

TEST(WaveTakeWriterTest, BlocksAreConvertedAsTheOptionsSay) {
  // One stereo float frame pair (0.5, -0.25) and a mono 16-bit frame.
  struct TCase {
    const char* name;
    int16_t channels;
    uint8_t mono;
    int16_t type;
    bool monoInput;
    std::vector<int16_t> expected;  // 16-bit samples of the first frame
  };
  // Full scale is 32768: 0.5 gives 16384 and -0.25 gives -8192. The average of both sides is
  // 0.125, hence 4096. Mono 1 picks the left side and mono 2 the right.
  const TCase cases[] = {
      {"16-bit stereo", 0, 0, 2, false, {16384, -8192}},
      {"mono average", 1, 0, 2, false, {4096}},
      {"right side only", 0, 2, 2, false, {-8192}},
      {"left side only", 0, 1, 2, false, {16384}},
      {"mono input doubled", 2, 0, 2, true, {1000, 1000}},
  };
  for (const auto& c : cases) {
    TScratchDir dir;
    TWaveTakeWriter take;
    take.SetOptions(c.channels, c.mono, c.type);
    take.SetTakeFolder(dir.Path);
    if (c.monoInput) {
      TWaveFormatEx m;
      MakePCMWaveFormat(1, 44100, 16, m);
      const int16_t s[2] = {1000, 1000};
      ASSERT_TRUE(take.WriteBlock(reinterpret_cast<const uint8_t*>(s), sizeof s, m)) << c.name;
    } else {
      const float s[4] = {0.5f, -0.25f, 0.5f, -0.25f};
      ASSERT_TRUE(take.WriteBlock(reinterpret_cast<const uint8_t*>(s), sizeof s, FloatStereo())) << c.name;
    }
    ASSERT_TRUE(take.Finish(take.FileName())) << c.name;
    const std::string b = Slurp(take.FileName());
    ExpectValidTake(take.FileName());
    // Both inputs hold two frames while expected lists only the first, so the data is 2 frames of
    // 2 bytes per channel: 52 bytes in all for stereo, 48 for mono.
    ASSERT_EQ(b.size(), 44 + 2 * 2 * c.expected.size()) << c.name;
    // The tolerance of 1 leaves room for rounding and for a scale of 32767 instead of 32768.
    for (size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_NEAR(static_cast<int16_t>(Le16At(b, 44 + 2 * i)), c.expected[i], 1) << c.name;
  }
}

TEST(WaveTakeWriterTest, EmptyTakeAndFinishNames) {
  TScratchDir dir;
  TWaveTakeWriter take;
  take.SetTakeFolder(dir.Path);
  EXPECT_EQ(take.FileName(), dir / "RecordTake1.wav");
  take.CreateFile(FloatStereo());
  EXPECT_FALSE(take.Finish("  \t "));
  EXPECT_TRUE(take.HasFile()) << "a blank name leaves the stream open";
  ASSERT_TRUE(take.Finish(dir / "final.wav"));
  const std::string b = Slurp(dir / "final.wav");
  // With no block written the file is the bare header, so the RIFF size is 44 - 8 = 36 and the
  // data size is 0.
  ASSERT_EQ(b.size(), 44u);
  EXPECT_EQ(Le32At(b, 4), 36u);
  EXPECT_EQ(Le32At(b, 40), 0u);
  EXPECT_FALSE(std::filesystem::exists(dir / "RecordTake1.wav"));
}

// Tracks recording at once (or two instances) choose their names before any
// take has written a block: each must get its own file.
TEST(WaveTakeWriterTest, TakesStartedTogetherGetTheirOwnFiles) {
  TScratchDir dir;
  {
    // The inner scope destroys c, which never gets a block, before the check that RecordTake3.wav
    // is gone.
    TWaveTakeWriter a, b, c;
    a.SetTakeFolder(dir.Path);
    b.SetTakeFolder(dir.Path);
    c.SetTakeFolder(dir.Path);
    EXPECT_NE(a.FileName(), b.FileName());
    EXPECT_NE(b.FileName(), c.FileName());
    EXPECT_NE(a.FileName(), c.FileName());
    const auto s = StereoFloats(100);
    ASSERT_TRUE(a.WriteBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 4, FloatStereo()));
    ASSERT_TRUE(b.WriteBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 4, FloatStereo()));
    ASSERT_TRUE(a.Finish(dir / "a.wav"));
    ASSERT_TRUE(b.Finish(dir / "b.wav"));
    EXPECT_GT(std::filesystem::file_size(dir / "a.wav"), 44u);
    EXPECT_GT(std::filesystem::file_size(dir / "b.wav"), 44u);
  }
  // The take that never started leaves no empty file behind.
  EXPECT_FALSE(std::filesystem::exists(dir / "RecordTake3.wav"));
}

TEST(WaveTakeWriterTest, FailedMoveKeepsTheTake) {
  TScratchDir dir;
  TWaveTakeWriter take;
  take.SetTakeFolder(dir.Path);
  const auto s = StereoFloats(100);
  ASSERT_TRUE(take.WriteBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 4, FloatStereo()));
  // The target's folder does not exist, so the move has to fail. The take must then keep its old
  // name and a correct header, or the recording would be lost with the failed move: 100 frames of
  // 8 bytes make the 800 bytes checked below.
  EXPECT_FALSE(take.Finish(dir / "no/such/folder/final.wav"));
  EXPECT_EQ(take.FileName(), dir / "RecordTake1.wav");
  EXPECT_EQ(std::filesystem::file_size(dir / "RecordTake1.wav"), 44u + 800);
  ExpectValidTake(dir / "RecordTake1.wav");
}

// A take finished onto another file system is copied through the safe write:
// a kill at its rename leaves nothing under the new name but the take whole
// for the next start; otherwise the copy is whole and the take goes.
TEST(WaveTakeWriterTest, TakeFinishedOnAnotherFileSystemGoesThroughTheSafeWrite) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
  // pointer to a literal.
  char pattern[] = "/dev/shm/zarvo-take-XXXXXX";
  if (!::mkdtemp(pattern)) GTEST_SKIP() << "/dev/shm is needed";
  const std::string takes = pattern;
  // A destructor does the cleanup, so that the folder also goes when the test leaves early through
  // a skip or a failed ASSERT.
  struct TRemove {
    std::string Dir;
    ~TRemove() {
      std::error_code ec;
      std::filesystem::remove_all(Dir, ec);
    }
  } remove{takes};
  TScratchDir record;
  struct stat a {}, b {};
  ASSERT_EQ(::stat(takes.c_str(), &a), 0);
  ASSERT_EQ(::stat(record.Path.c_str(), &b), 0);
  // A plain rename works within one file system only. If both folders share a device the copying
  // path would not be reached, and the test would prove nothing.
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "/dev/shm and /tmp are one file system here";
  for (bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "killed at the rename" : "finished");
    const std::string target = record / "take.wav";
    const std::string answer = filefaults::RunScenario(
        [&] {
          TWaveTakeWriter take;
          take.SetTakeFolder(takes);
          const auto s = StereoFloats(100);
          if (!take.WriteBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 4, FloatStereo()))
            return std::string("no block");
          return std::string(take.Finish(target) ? "finished as " : "kept as ") + take.FileName();
        },
        false, kill ? record.Path : "");
    const std::string left = takes + "/RecordTake1.wav";
    if (kill) {
      EXPECT_EQ(answer, filefaults::kKilledAtRename);
      EXPECT_FALSE(std::filesystem::exists(target));
      EXPECT_EQ(record.Names().size(), 1u) << "only the killed write's temporary";
      // The old file may go only once the copy stands under its final name, so after a kill at the
      // rename the full take is still here.
      EXPECT_EQ(std::filesystem::file_size(left), 44u + 800);
      ExpectValidTake(left);
    } else {
      EXPECT_EQ(answer, "finished as " + target);
      EXPECT_EQ(std::filesystem::file_size(target), 44u + 800);
      ExpectValidTake(target);
      EXPECT_FALSE(std::filesystem::exists(left));
      // The killed round comes next and expects no file under this name, so the finished copy has
      // to be cleared first.
      std::filesystem::remove(target);
    }
  }
}

TEST(WaveTakeWriterTest, RingAndWriterThreadWriteWhatTheAudioThreadPushed) {
  REQUIRE_TOOL("sndfile-info");
  TScratchDir dir;
  TWaveTakeWriter take;
  take.SetTakeFolder(dir.Path);
  take.SetRefreshInterval(0.0);
  take.Start(1 << 20);
  const TWaveFormatEx f = FloatStereo();
  std::vector<float> all;
  // Starts at 1 so that the check for 0 passes only if the audio thread has stored its
  // measurement. This, pushed and all are written by that thread and read after the join, so they
  // need no lock.
  uint64_t allocations = 1;
  int pushed = 0;
  std::thread audio([&] {
    std::vector<std::vector<float>> blocks;
    // The blocks are built ahead, since building them allocates and would spoil the count taken in
    // the real-time scope. The offset b * 48 continues the ramp, so a lost or swapped block shows
    // up in the final comparison.
    for (int b = 0; b < 500; ++b) blocks.push_back(StereoFloats(48, b * 48));
    {
      ZARVO_REALTIME_SCOPE();
      const uint64_t before = ThreadAllocationCount();
      for (const auto& block : blocks) {
        // The count is read before the push. Read afterwards, it could already include this block,
        // and the loop below would wait for progress that never comes.
        const uint64_t written = take.BytesWritten();
        if (!take.Push(block.data(), block.size() * 4, f)) continue;
        ++pushed;
        while (take.BytesWritten() == written && !take.Failed()) std::this_thread::yield();  // the writer takes it meanwhile
      }
      allocations = ThreadAllocationCount() - before;
    }
    // This copy allocates, so it stays outside the real-time scope.
    for (const auto& block : blocks) all.insert(all.end(), block.begin(), block.end());
  });
  audio.join();
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(pushed, 500);
  // Sizes are refreshed while the take runs: a crash now leaves a readable file.
  (void)WaitFor([&] { return Le32At(Slurp(take.FileName()), 40) == all.size() * 4; }, 10000);
  ExpectValidTake(take.FileName());
  take.Stop();
  ASSERT_TRUE(take.Finish(take.FileName()));
  const std::string b = Slurp(take.FileName());
  ASSERT_EQ(b.size(), 44 + all.size() * 4);
  // Float input goes into a float take, so the samples must come back bit for bit: 500 blocks of
  // 48 frames are 24000 frames or 192000 bytes.
  EXPECT_EQ(std::memcmp(b.data() + 44, all.data(), all.size() * 4), 0);
  int status = 0;
  const std::string info = audiotest::Shell("sndfile-info '" + take.FileName() + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << info;
  EXPECT_NE(info.find("Frames      : 24000"), std::string::npos) << info;
  EXPECT_EQ(take.LostBlocks(), 0u);
}

TEST(WaveTakeWriterTest, FullDiskEndsTheTakeWithAMessageAndAValidFile) {
  REQUIRE_TOOL("soxi");
  TScratchDir dir;
  // The limit falls one byte past a whole frame (10001 = 2500 * 4 + 1), so a writer that simply
  // filled the space would leave a broken frame at the end. The 20 blocks need 38400 bytes, far
  // more than fits.
  const std::string answer = filefaults::RunWithFileSizeLimit(44 + 10001, [&] {
    TWaveTakeWriter take;
    take.SetTakeFolder(dir.Path);
    take.SetOptions(0, 0, 2);  // 16-bit stereo: 4 bytes a frame
    int failures = 0;
    take.OnFailure = [&](const std::string&) { ++failures; };
    take.Start(1 << 20);
    const auto block = StereoFloats(480);
    for (int i = 0; i < 20; ++i) take.Push(block.data(), block.size() * 4, FloatStereo());
    // Stop comes before the results are read, so that the writer has dealt with the queued blocks.
    // Many blocks no longer fit, yet the failure must be reported once.
    take.Stop();
    return std::to_string(failures) + "|" + (take.Failed() ? "failed" : "ok") + "|" + take.FailureMessage();
  });
  EXPECT_EQ(answer.substr(0, 9), "1|failed|") << answer;
  EXPECT_NE(answer.find("disk is full"), std::string::npos) << answer;
  const std::string name = dir / "RecordTake1.wav";
  ExpectValidTake(name);
  EXPECT_EQ(std::filesystem::file_size(name), 44u + 10000);
  EXPECT_EQ(audiotest::Shell("soxi -s '" + name + "'"), "2500\n");
}

TEST(WaveTakeWriterTest, TakeOfAKilledRecorderIsRecoveredAtTheNextStart) {
  REQUIRE_TOOL("soxi");
  TScratchDir temp, record;
  // The child reports through this pipe how many bytes its writer has written, which tells the
  // parent when to kill it and how much must be recovered.
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    TWaveTakeWriter take;
    take.SetTakeFolder(temp.Path);
    take.SetRefreshInterval(0.02);
    take.Start(1 << 20);
    const auto block = StereoFloats(48);
    // The loop has no end, so the child never returns into the test runner; it leaves by _exit or
    // by the parent's SIGKILL.
    for (int i = 0;; ++i) {
      const uint64_t before = take.BytesWritten();
      const bool queued = take.Push(block.data(), block.size() * 4, FloatStereo());
      if (i % 50 == 0) {
        const uint64_t written = take.BytesWritten();
        if (::write(fds[1], &written, sizeof written) != sizeof written) ::_exit(1);
      }
      while (queued && take.BytesWritten() == before && !take.Failed()) std::this_thread::yield();  // at the writer's pace
    }
  }
  ::close(fds[1]);
  uint64_t written = 0;
  // The parent has closed its own write end, so if the child dies early read returns 0 instead of
  // blocking, and the check below fails. Blocks are 384 bytes and reports come every 50 blocks, so
  // the one at i = 500 is near 192000 and the one at i = 550 ends the loop.
  while (written < 200000 && ::read(fds[0], &written, sizeof written) == sizeof written) {
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(fds[0]);
  ASSERT_GE(written, 200000u);

  // A take that holds nothing and a file of another name stay as they are.
  filefaults::Spit(temp / "RecordTake9.wav", std::string(44, 'x'));
  filefaults::Spit(temp / "notes.wav", std::string(100, 'y'));
  const auto recovered = RecoverTakes(temp.Path, record.Path);
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(recovered[0], record / "RecordTake1.wav");
  ExpectValidTake(recovered[0]);
  const uint64_t frames = std::stoull(audiotest::Shell("soxi -s '" + recovered[0] + "'"));
  EXPECT_EQ(frames, (std::filesystem::file_size(recovered[0]) - 44) / 8);
  // The last report is a lower bound, because the child went on writing until the signal reached
  // it.
  EXPECT_GE(frames * 8, written) << "everything the writer had written is in the take";
  EXPECT_FALSE(std::filesystem::exists(temp / "RecordTake1.wav"));
  EXPECT_TRUE(std::filesystem::exists(temp / "RecordTake9.wav"));
  EXPECT_TRUE(std::filesystem::exists(temp / "notes.wav"));
  EXPECT_NE(RecoveredTakesMessage(recovered).find(recovered[0]), std::string::npos);
  EXPECT_EQ(RecoveredTakesMessage({}), "");
  EXPECT_TRUE(RecoverTakes(temp.Path, record.Path).empty()) << "said once";
}

TEST(WaveTakeWriterTest, TakeInUseIsNotRecovered) {
  TScratchDir temp, record;
  TWaveTakeWriter running;
  running.SetTakeFolder(temp.Path);
  const auto s = StereoFloats(100);
  // The take holds 800 bytes of audio, so it cannot be passed over for being empty; it is left
  // alone because its writer is still alive.
  ASSERT_TRUE(running.WriteBlock(reinterpret_cast<const uint8_t*>(s.data()), s.size() * 4, FloatStereo()));
  EXPECT_TRUE(RecoverTakes(temp.Path, record.Path).empty());
  EXPECT_TRUE(std::filesystem::exists(temp / "RecordTake1.wav"));
}
