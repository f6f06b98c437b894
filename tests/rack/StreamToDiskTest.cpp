// Streaming a rack output to a wave file: conversion, hand-over, memory
// streams, cue to project, appending, the size limit, write failures and a
// stream cut off by a kill.
#include "rack/StreamToDisk.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "SynthTestSupport.h"
#include "audio/WaveTakeWriter.h"
#include "base/RealTime.h"
#include "rack/StreamToDiskSettings.h"
#include "support/FileFaults.h"

namespace {

using filefaults::Slurp;
using filefaults::Spit;
using filefaults::TScratchDir;

// Copies four bytes out, so the offset needs no alignment. The caller must make sure that the
// string reaches at + 4, because nothing is checked here. The tests read offset 4, the RIFF size,
// and offset 40, the data size.
uint32_t Le32At(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// The first 44 bytes of a file (zeros when shorter).
std::string Head(const std::string& name) {
  // Filled with zeros first, so a file that is missing or still short reads as data size 0. The
  // killed-stream test relies on this while it polls a file that is being written.
  std::string h(44, '\0');
  std::ifstream(name, std::ios::binary).read(h.data(), 44);
  return h;
}

// Takes everything behind the 44 header bytes as samples and ignores the size the header states,
// so it shows what is really in the file. The string must hold at least 44 bytes, or the unsigned
// subtraction wraps round.
std::vector<int16_t> Samples(const std::string& b) {
  std::vector<int16_t> s((b.size() - 44) / 2);
  std::memcpy(s.data(), b.data() + 44, s.size() * 2);
  return s;
}

// The tests' own reckoning of the expected sample: scale by 32768, round to nearest with halves
// going to the even number, then clamp. 0.5 gives 16384, and 1.0 gives 32768, which is clamped to
// 32767. Only for finite input: the stream turns infinity into 0, while this would clamp it.
int16_t Convert(float x) {
  const double d = std::nearbyint(static_cast<double>(x) * 32768.0);
  return static_cast<int16_t>(std::clamp(d, -32768.0, 32767.0));
}

// A wave header for 16-bit PCM of the given shape and data size.
std::string Header(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t data) {
  TWaveFormatEx f;
  MakePCMWaveFormat(channels, rate, bits, f);
  TWaveHeader h;
  MakeWaveHeader(f, h, data);
  std::string s(reinterpret_cast<const char*>(h.data()), h.size());
  // The RIFF size counts all that follows its own field: the 44 header bytes less the first 8,
  // plus the data. 8 data bytes give 44. It is written here so that the fixture does not depend on
  // what MakeWaveHeader leaves in that field.
  const uint32_t riff = data + 36;
  std::memcpy(s.data() + 4, &riff, 4);
  return s;
}

class StreamToDiskTest : public RackTest {
 protected:
  // A stream fed by hand: 44.1 kHz, 88-value slices.
  void Prepare(TStreamToDisk& s, const std::string& name, int32_t buffer = 512) {
    s.SetFileName(name);
    s.SetSampleRate(44100);
    // 88 values are 44 stereo frames, about a millisecond at 44.1 kHz. Tests that feed 1000 values
    // at a time raise this again before Start.
    s.SetMaxBlockValues(88);
    s.SetBufferValues(buffer);
  }
  TScratchDir Dir;
};

// Takes the whole path: the rack renders, the attached stream collects each slice, and the file is
// compared value by value with the rendered output. Unlike the tests that call StreamBlock by
// hand, it also checks that Attach takes over the rack's sample rate.
TEST_F(StreamToDiskTest, RenderedSignalIsInTheFileExactlyAndHandedOverEveryFifthSlice) {
  const int32_t s = Add(kSineCardId);
  Wire(s, MasterId());
  TStreamToDisk stream;
  stream.SetFileName(Dir / "take.wav");
  ASSERT_TRUE(stream.Attach(*Rack, 0));
  EXPECT_EQ(stream.SampleRate(), 44100u);
  ASSERT_TRUE(stream.Start());
  std::vector<float> out;
  Render(5, &out);
  EXPECT_EQ(stream.DataBytes(), 0u) << "five slices of 88 stay below 512";
  // The buffer holds 512 values. Five slices make 440, and a sixth would make 528, so the 440 are
  // handed over first (880 bytes) and the sixth slice starts the next buffer. DataBytes counts
  // only what was handed over, not what still waits in the buffer.
  Render(1, &out);
  EXPECT_EQ(stream.DataBytes(), 880u) << "the sixth slice hands over 440 values";
  Render(300, &out);
  // 306 slices are 61 hand-overs of five and one slice over, so the last 88 values reach the file
  // only because Stop writes the partial buffer.
  ASSERT_TRUE(stream.Stop());
  stream.Detach();
  const std::string b = Slurp(Dir / "take.wav");
  ASSERT_EQ(b.size(), 44 + out.size() * 2) << "every slice, the partial buffer at the stop too";
  EXPECT_EQ(Le32At(b, 40), out.size() * 2);
  EXPECT_EQ(Le32At(b, 4), Le32At(b, 40) + 36);
  const std::vector<int16_t> got = Samples(b);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(got[i], Convert(out[i])) << i;
  EXPECT_EQ(stream.Clipped(), 0u);
  EXPECT_EQ(stream.Dropped(), 0u);
}

TEST_F(StreamToDiskTest, SilentStreamMutesTheDeviceOnlyWhileStreaming) {
  const int32_t s = Add(kSineCardId);
  Wire(s, MasterId());
  TStreamToDisk stream;
  stream.SetFileName(Dir / "quiet.wav");
  stream.SetSilent(true);
  ASSERT_TRUE(stream.Attach(*Rack, 0));
  ASSERT_TRUE(stream.Start());
  std::vector<float> during, after;
  Render(50, &during);
  ASSERT_TRUE(stream.Stop());
  // The stream is stopped but still attached here, so the sound has to come back through Stop
  // alone and not through Detach.
  Render(50, &after);
  auto peak = [](const std::vector<float>& v) {
    float p = 0;
    for (float x : v) p = std::max(p, std::fabs(x));
    return p;
  };
  EXPECT_EQ(peak(during), 0.0f);
  EXPECT_GT(peak(after), 0.3f);
  const std::vector<int16_t> file = Samples(Slurp(Dir / "quiet.wav"));
  // 9000 is about 0.27 of full scale, a little under the 0.3 asked of the audible output, so the
  // muting must come after the stream has taken its copy.
  EXPECT_GT(*std::max_element(file.begin(), file.end()), 9000) << "the file still hears the card";
}

TEST_F(StreamToDiskTest, ConversionRoundsClampsAndCountsClipped) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct TCase {
    float In;
    int16_t Out;
    bool Clipped;
  };
  // The range is not symmetric: 1.0 scales to 32768, one too high, and counts as clipped, while
  // -1.0 fits exactly. NaN and both infinities become 0 and count as clipped too. 32766.5 is a tie
  // and goes to the even 32766; -0.75 rounds to -1 and is not cut to 0. Six of the twelve rows
  // count as clipped.
  const TCase cases[] = {
      {1.0f, 32767, true},          {-1.0f, -32768, false},     {0.5f, 16384, false},
      {0.25f / 32768, 0, false},    {-0.75f / 32768, -1, false}, {1.5f, 32767, true},
      {-1.5f, -32768, true},        {nan, 0, true},             {inf, 0, true},
      {-inf, 0, true},              {32766.5f / 32768, 32766, false}, {0.0f, 0, false},
  };
  std::vector<float> in;
  for (const TCase& c : cases) in.push_back(c.In);
  TStreamToDisk stream;
  Prepare(stream, Dir / "clip.wav");
  ASSERT_TRUE(stream.Start());
  stream.StreamBlock(in.data(), static_cast<int32_t>(in.size()));
  ASSERT_TRUE(stream.Stop());
  const std::vector<int16_t> got = Samples(Slurp(Dir / "clip.wav"));
  ASSERT_EQ(got.size(), in.size());
  uint32_t clipped = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    EXPECT_EQ(got[i], cases[i].Out) << "case " << i;
    clipped += cases[i].Clipped;
  }
  EXPECT_EQ(stream.Clipped(), clipped);
}

TEST_F(StreamToDiskTest, BlockLongerThanTheBufferIsTakenInPartsWithoutOverrun) {
  TStreamToDisk stream;
  Prepare(stream, Dir / "long.wav", 0);  // a stored size of 0 counts as 64
  EXPECT_EQ(stream.BufferValues(), 64);
  ASSERT_TRUE(stream.Start());
  std::vector<float> big(10000);
  // Stays below 0.5, so nothing clips, and repeats every 200 values, which is no multiple of 64: a
  // buffer's worth that is lost or written twice shifts the pattern and shows. 10000 is 156 times
  // 64 plus 16, so a remainder is left for Stop to write.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<float>(i % 200) / 400.0f;
  stream.StreamBlock(big.data(), static_cast<int32_t>(big.size()));
  ASSERT_TRUE(stream.Stop());
  const std::vector<int16_t> got = Samples(Slurp(Dir / "long.wav"));
  ASSERT_EQ(got.size(), big.size());
  for (size_t i = 0; i < big.size(); ++i) ASSERT_EQ(got[i], Convert(big[i])) << i;
}

TEST_F(StreamToDiskTest, RamStreamOf450000BytesWritesThreeBlocksWithProgress) {
  TStreamToDisk stream;
  Prepare(stream, Dir / "ram.wav", 1000);
  // Prepare allowed blocks of 88 values, so the larger size has to be set before Start.
  stream.SetMaxBlockValues(1000);
  stream.SetRamStream(true);
  ASSERT_TRUE(stream.Start());
  std::vector<float> block(1000);
  std::vector<int16_t> want;
  for (int b = 0; b < 225; ++b) {
    // Each block starts 7 steps further into the pattern, and no two of the 225 blocks are alike,
    // so memory blocks written out of order or twice cannot pass the comparison.
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<float>((b * 7 + static_cast<int>(i)) % 500) / 1000.0f;
    stream.StreamBlock(block.data(), 1000);
    for (float x : block) want.push_back(Convert(x));
  }
  // The header is on disk from Start on, while the samples, 225 times 2000 bytes, stay in memory
  // until Stop writes them.
  EXPECT_EQ(Slurp(Dir / "ram.wav").size(), 44u) << "nothing reaches the file before the stop";
  std::vector<int> percents;
  int count = 0;
  // The callback gets the blocks written so far and their total, after each block. With three
  // blocks the rounded percentages are 33, 67 and 100, so the last call reports the end.
  ASSERT_TRUE(stream.Stop([&](int done, int n) {
    count = n;
    percents.push_back(static_cast<int>(std::lround(done * 100.0 / n)));
  }));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(percents, (std::vector<int>{33, 67, 100}));
  const std::string b = Slurp(Dir / "ram.wav");
  ASSERT_EQ(b.size(), 44u + 450000);
  EXPECT_EQ(Le32At(b, 40), 450000u);
  EXPECT_EQ(Samples(b), want);
}

TEST_F(StreamToDiskTest, RamStreamOutOfMemoryStopsAndKeepsWhatItHad) {
  TStreamToDisk stream;
  Prepare(stream, Dir / "short.wav", 1000);
  stream.SetMaxBlockValues(1000);
  stream.SetRamStream(true);
  // A limit of one memory block stands in for memory running out, so the test need not exhaust the
  // machine.
  stream.SetRamBlockLimit(1);
  ASSERT_TRUE(stream.Start());
  std::vector<float> block(1000, 0.25f);
  // Offers up to 300000 bytes, more than the one block holds. The loop ends early once the stream
  // stops collecting by itself.
  for (int b = 0; b < 150 && stream.Collecting(); ++b) stream.StreamBlock(block.data(), 1000);
  // Running out of memory is not a failed stop: Stop returns true and writes the block that was
  // filled, the event tells of the shortage, and Dropped counts what found no room.
  ASSERT_TRUE(stream.Stop());
  EXPECT_EQ(stream.TakeEvents() & kStreamMemoryFull, kStreamMemoryFull);
  EXPECT_EQ(Slurp(Dir / "short.wav").size(), 44u + kStreamRamBlockBytes);
  EXPECT_GT(stream.Dropped(), 0u);
}

TEST_F(StreamToDiskTest, CueToProjectStreamsOnlyWhilePlaying) {
  bool playing = false;
  TStreamToDisk stream;
  Prepare(stream, Dir / "cue.wav", 64);
  stream.SetCueToProject(true);
  // The source is a plain function with a context pointer, so the lambda may capture nothing. The
  // flag is declared before the stream and so outlives it.
  stream.SetPlayingSource([](void* p) { return *static_cast<bool*>(p); }, &playing);
  ASSERT_TRUE(stream.Start());
  std::vector<float> slice(88);
  auto feed = [&](float v, int n) {
    std::fill(slice.begin(), slice.end(), v);
    for (int i = 0; i < n; ++i) stream.StreamBlock(slice.data(), 88);
  };
  feed(0.1f, 10);  // stopped: nothing
  // Start has succeeded, yet a cued stream does not count as collecting until the project plays.
  EXPECT_FALSE(stream.Collecting());
  playing = true;
  feed(0.2f, 3);
  playing = false;
  feed(0.3f, 5);
  playing = true;
  feed(0.4f, 2);
  ASSERT_TRUE(stream.Stop());
  const std::vector<int16_t> got = Samples(Slurp(Dir / "cue.wav"));
  // Only the 3 slices of 0.2 and the 2 of 0.4 are kept. The second run follows the first directly
  // at value 264, so the pause leaves no gap of silence in the file.
  ASSERT_EQ(got.size(), 5u * 88);
  EXPECT_EQ(got[0], Convert(0.2f));
  EXPECT_EQ(got[3 * 88], Convert(0.4f));
}

TEST_F(StreamToDiskTest, StreamStopsAtTheSizeLimitWithAMessage) {
  TStreamToDisk stream;
  Prepare(stream, Dir / "limit.wav", 64);
  // The limit counts data bytes without the header. 1000 bytes are 500 values: five whole slices
  // (880 bytes) and the first 60 values of the sixth, so the stream has to cut inside a slice.
  stream.SetDataLimit(1000);
  ASSERT_TRUE(stream.Start());
  std::vector<float> slice(88, 0.1f);
  for (int i = 0; i < 20; ++i) stream.StreamBlock(slice.data(), 88);
  EXPECT_FALSE(stream.Collecting());
  const uint32_t events = stream.TakeEvents();
  EXPECT_EQ(events & kStreamLimitReached, kStreamLimitReached);
  // Reaching the limit still counts as a good stop. The reason is kept in FailureMessage, which
  // can be read after Stop.
  ASSERT_TRUE(stream.Stop());
  EXPECT_NE(stream.FailureMessage().find("largest size"), std::string::npos);
  const std::string b = Slurp(Dir / "limit.wav");
  EXPECT_EQ(b.size(), 44u + 1000);
  EXPECT_EQ(Le32At(b, 40), 1000u);
  // The RIFF field holds data + 36 in 32 bits. The limit brings it to 0xFFFFFFFC, and one more
  // frame of 4 bytes would wrap it to 0.
  EXPECT_EQ(kStreamDataLimit + 36, 0xFFFFFFFFull - 3) << "the largest whole-frame size the header holds";
}

TEST_F(StreamToDiskTest, AppendingCreatesOrExtendsOnlyAMatchingWave) {
  // Two stereo frames with the samples 1, 2, 3, 4. The length is given because the text contains
  // zero bytes.
  const std::string old = Header(2, 44100, 16, 8) + std::string("\x01\x00\x02\x00\x03\x00\x04\x00", 8);
  struct TCase {
    const char* Name;
    std::string Bytes;  // "" = no file
    const char* Refusal;  // nullptr = streams
    size_t DataBefore;
  };
  // The length on disk decides where new data goes, not the header: in the row whose header says 0
  // bytes, the 8 that are there are kept and counted. A wave of another channel count, sample
  // width or rate is refused, and so is a file that is no plain wave.
  const TCase cases[] = {
      {"missing", "", nullptr, 0},
      {"match", old, nullptr, 8},
      {"header says less", Header(2, 44100, 16, 0) + std::string(8, '\x05'), nullptr, 8},
      {"mono", Header(1, 44100, 16, 4) + std::string(4, '\0'), "16-bit stereo", 0},
      {"8-bit", Header(2, 44100, 8, 4) + std::string(4, '\0'), "16-bit stereo", 0},
      {"rate", Header(2, 48000, 16, 4) + std::string(4, '\0'), "48000 Hz", 0},
      {"text", std::string(60, 'x'), "plain wave", 0},
      {"empty", std::string(), nullptr, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string name = Dir / (std::string(c.Name) + ".wav");
    if (!c.Bytes.empty()) Spit(name, c.Bytes);
    TStreamToDisk stream;
    Prepare(stream, name, 64);
    stream.SetOverwrite(false);
    std::string error;
    const bool started = stream.Start(&error);
    // A refusal has to name both the reason and the file, and must come before anything is
    // written.
    if (c.Refusal) {
      EXPECT_FALSE(started);
      EXPECT_NE(error.find(c.Refusal), std::string::npos) << error;
      EXPECT_NE(error.find(name), std::string::npos) << error;
      EXPECT_EQ(Slurp(name), c.Bytes) << "a refused file is left as it was";
      continue;
    }
    ASSERT_TRUE(started) << error;
    std::vector<float> slice(88, 0.5f);
    stream.StreamBlock(slice.data(), 88);
    ASSERT_TRUE(stream.Stop());
    const std::string b = Slurp(name);
    // The slice adds 88 values, 176 bytes. With 8 bytes there before, the file has 228 bytes, the
    // data size is 184 and the RIFF size 220.
    ASSERT_EQ(b.size(), 44 + c.DataBefore + 176);
    EXPECT_EQ(Le32At(b, 40), c.DataBefore + 176) << "the header covers all data";
    EXPECT_EQ(Le32At(b, 4), c.DataBefore + 176 + 36);
    if (c.DataBefore) {
      EXPECT_EQ(b.substr(44, c.DataBefore), c.Bytes.substr(44, c.DataBefore));
    }
    EXPECT_EQ(Samples(b).back(), 16384);
  }
}

TEST_F(StreamToDiskTest, OverwriteReplacesAnExistingFile) {
  // Longer than the new file and not a wave at all: replacing must cut the old tail off and must
  // not look at the old content. SetOverwrite is not called, so this also fixes replacing as the
  // stream's default.
  Spit(Dir / "old.wav", std::string(5000, 'z'));
  TStreamToDisk stream;
  Prepare(stream, Dir / "old.wav", 64);
  ASSERT_TRUE(stream.Start());
  std::vector<float> slice(88, 0.5f);
  stream.StreamBlock(slice.data(), 88);
  ASSERT_TRUE(stream.Stop());
  EXPECT_EQ(Slurp(Dir / "old.wav").size(), 44u + 176);
}

TEST_F(StreamToDiskTest, FileThatCannotBeMadeRefusesTheStart) {
  // A regular file used as a folder in the path makes the open fail for every user, which a folder
  // without write permission would not do for root.
  Spit(Dir / "plain", "x");
  TStreamToDisk stream;
  Prepare(stream, Dir / "plain/out.wav");
  std::string error;
  EXPECT_FALSE(stream.Start(&error));
  // rfind with position 0 tests only the start of the text, so the message must begin with this
  // sentence.
  EXPECT_EQ(error.rfind("The stream could not be started: ", 0), 0u) << error;
  EXPECT_NE(error.find(Dir / "plain/out.wav"), std::string::npos) << error;
  EXPECT_FALSE(stream.Active());
  std::vector<float> slice(88, 0.5f);
  stream.StreamBlock(slice.data(), 88);  // a refused stream takes nothing
  EXPECT_EQ(stream.DataBytes(), 0u);
}

TEST_F(StreamToDiskTest, ShortWriteStopsTheStreamOnceWithAValidFile) {
  const std::string name = Dir / "full.wav";
  // The limit leaves room for 10002 data bytes, which is no multiple of the 4-byte frame, so the
  // failing write ends in the middle of a frame. The outcome comes back as one string, "failed|"
  // and the message, and is checked outside the limit.
  const std::string answer = filefaults::RunWithFileSizeLimit(44 + 10002, [&] {
    TStreamToDisk stream;
    Prepare(stream, name, 64);
    if (!stream.Start()) return std::string("no start");
    std::vector<float> slice(88, 0.1f);
    // 200 slices are 35200 bytes, far more than the limit allows, so the failure must come up
    // within the loop. The bound keeps a stream that never reports it from running forever.
    for (int i = 0; i < 200 && !(stream.TakeEvents() & kStreamWriteFailed); ++i) {
      stream.StreamBlock(slice.data(), 88);
    }
    std::string error;
    const bool ok = stream.Stop({}, &error);
    return std::string(ok ? "ok" : "failed") + "|" + error;
  });
  EXPECT_EQ(answer.substr(0, 7), "failed|") << answer;
  EXPECT_NE(answer.find("disk is full"), std::string::npos) << answer;
  const std::string b = Slurp(name);
  // Only 2500 whole frames remain; the 2 bytes of the half frame are gone, and both header sizes
  // agree with the 10000 bytes that are left.
  ASSERT_EQ(b.size(), 44u + 10000);
  EXPECT_EQ(Le32At(b, 40), 10000u);
  EXPECT_EQ(Le32At(b, 4), 10036u);
}

TEST_F(StreamToDiskTest, StreamBlockAllocatesNothingOnTheAudioThread) {
  TStreamToDisk stream;
  Prepare(stream, Dir / "guard.wav", 64);
  ASSERT_TRUE(stream.Start());
  std::vector<float> slice(88, 0.2f);
  // Starts at 1, so the check fails if the thread never stores its own count.
  uint64_t allocations = 1;
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    // Read inside the thread around the calls alone, so that starting the thread does not count.
    const uint64_t before = ThreadAllocationCount();
    for (int i = 0; i < 200; ++i) stream.StreamBlock(slice.data(), 88);
    allocations = ThreadAllocationCount() - before;
  });
  audio.join();
  // The count means something only where the real-time checks are built in. Elsewhere the test
  // still proves that all 200 slices reach the file.
  if (RealTimeChecksEnabled()) {
    EXPECT_EQ(allocations, 0u);
  }
  ASSERT_TRUE(stream.Stop());
  EXPECT_EQ(Slurp(Dir / "guard.wav").size(), 44u + 200 * 176);
}

TEST_F(StreamToDiskTest, KilledStreamLeavesAFileWhoseHeaderCoversItsData) {
  const std::string name = Dir / "killed.wav";
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The stream runs in a child process because SIGKILL must hit it with no chance to clean up. The
  // child never leaves its branch: it loops until killed or ends by _exit, so it never runs the
  // rest of the test or the parent's cleanup.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    TStreamToDisk stream;
    Prepare(stream, name, 512);
    stream.SetRefreshInterval(0.02);
    if (!stream.Start()) ::_exit(1);
    std::vector<float> slice(88, 0.3f);
    bool told = false;
    for (long i = 0;; ++i) {
      stream.StreamBlock(slice.data(), 88);
      // 200000 bytes take about 1137 slices of 176 bytes, so the stream is well under way before
      // the child reports.
      if (!told && i % 100 == 0 && stream.DataBytes() >= 200000) {
        // Tell once the header on disk covers what was handed over by then;
        // the stream runs on meanwhile, as it would until the kill.
        const uint64_t handed = stream.DataBytes();
        // Keeps feeding slices while it waits, so the header is refreshed under load. The tries
        // are bounded: if the header never catches up, the amount is reported all the same and the
        // parent's comparison fails, where an endless wait would hang the test.
        for (int k = 0; k < 200000 && Le32At(Head(name), 40) < handed; ++k) {
          stream.StreamBlock(slice.data(), 88);
          std::this_thread::yield();
        }
        if (::write(fds[1], &handed, sizeof handed) != sizeof handed) ::_exit(1);
        told = true;
      }
      if (i % 8 == 0) std::this_thread::yield();
    }
  }
  ::close(fds[1]);
  uint64_t handed = 0;
  // Blocks until the child reports. The parent has closed its own write end by now, so a child
  // that exits early gives end of file here and not an endless wait.
  const bool heard = ::read(fds[0], &handed, sizeof handed) == sizeof handed;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(fds[0]);
  // Checked only after the child is killed and reaped, so a failure here leaves no process
  // running.
  ASSERT_TRUE(heard);
  const std::string b = Slurp(name);
  ASSERT_GE(b.size(), 44u);
  const uint32_t data = Le32At(b, 40);
  // The kill may fall between a write of data and the next header refresh. The file may then be
  // longer than its header says, but the header must never claim more than is there, nor end
  // inside a frame.
  EXPECT_GE(data, handed) << "the header was refreshed while streaming";
  EXPECT_LE(data, b.size() - 44);
  EXPECT_EQ(data % 4, 0u);
  EXPECT_EQ(Le32At(b, 4), data + 36);
}

// ---- settings ------------------------------------------------------------------------------

TEST(StreamToDiskSettingsTest, SaveLoadSaveIsByteIdentical) {
  TScratchDir dir;
  TStreamToDiskSettings s;
  // Each field is set away from its default (512, true, false, false, true), so one that is lost
  // on saving or loading shows up.
  s.BufferValues = 2048;
  s.Overwrite = false;
  s.Silent = true;
  s.RamStream = true;
  s.VuOn = false;
  // The blank in front and the line end are dropped, the blank inside is kept. As the first bytes
  // equal those of the trimmed settings, the trimming already happens on writing.
  s.FileName = " /tmp/some where/stream.wav\n";
  const std::string first = StreamSettingsBytes(s);
  EXPECT_EQ(first.substr(0, 8), "KVRMSTDS");
  TStreamToDiskSettings back;
  ASSERT_TRUE(ParseStreamSettings(first, back));
  EXPECT_EQ(back.BufferValues, 2048);
  EXPECT_FALSE(back.Overwrite);
  EXPECT_TRUE(back.Silent && back.RamStream);
  EXPECT_FALSE(back.VuOn);
  EXPECT_EQ(back.FileName, "/tmp/some where/stream.wav");
  EXPECT_EQ(StreamSettingsBytes(back), first);
  ASSERT_TRUE(SaveStreamSettings(back, dir / "env.env"));
  EXPECT_EQ(Slurp(dir / "env.env"), first);
  EXPECT_EQ(StreamSettingsBytes(LoadStreamSettings(dir / "env.env")), first);
}

TEST(StreamToDiskSettingsTest, MissingForeignOrCutFilesGiveDefaults) {
  TScratchDir dir;
  TStreamToDiskSettings good;
  good.FileName = "/x/y.wav";
  const std::string bytes = StreamSettingsBytes(good);
  struct TCase {
    const char* Name;
    const char* Bytes;  // nullptr: no file
    size_t Length;
    bool Error;
  };
  // A missing file is normal and gives the defaults silently; one that is there but cannot be read
  // as settings gives the defaults with an error. The cut row lacks only its last byte, and
  // nothing of it may be taken over.
  const TCase cases[] = {
      {"missing", nullptr, 0, false},
      {"foreign", "NOTMINE!0123456789abcdef", 24, true},
      {"cut", bytes.data(), bytes.size() - 1, true},
      {"empty", "", 0, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir / c.Name;
    if (c.Bytes) Spit(path, std::string(c.Bytes, c.Length));
    std::string error;
    const TStreamToDiskSettings s = LoadStreamSettings(path, &error);
    EXPECT_EQ(s.BufferValues, 512);
    EXPECT_TRUE(s.Overwrite);
    EXPECT_FALSE(s.Silent || s.RamStream);
    EXPECT_TRUE(s.VuOn);
    EXPECT_EQ(s.FileName.substr(s.FileName.size() - 4), ".wav");
    // The cut file holds a name under /x, so this also shows that no half-read name gets through.
    EXPECT_EQ(s.FileName.rfind(DefaultAudioFolder(), 0), 0u) << "in the wave work folder";
    EXPECT_EQ(error.empty(), !c.Error) << error;
  }
}

TEST(StreamToDiskSettingsTest, StoredBufferSizeIsClamped) {
  const std::pair<int64_t, int32_t> cases[] = {{0, 64}, {-5, 64}, {63, 64}, {64, 64}, {100000, 100000}, {1 << 30, 100000}};
  for (const auto& [stored, want] : cases) {
    TStreamToDiskSettings s;
    s.FileName = "a.wav";
    std::string b = StreamSettingsBytes(s);
    const uint32_t raw = static_cast<uint32_t>(static_cast<int32_t>(stored));
    // The buffer size sits right behind the 8-byte signature. It is put into the finished bytes
    // directly, so the value reaches the parser unclamped; -5 goes in as its 32-bit pattern and
    // must be read back as signed.
    std::memcpy(b.data() + 8, &raw, 4);
    ASSERT_TRUE(ParseStreamSettings(b, s));
    EXPECT_EQ(s.BufferValues, want) << stored;
  }
}

}  // namespace

TEST(StreamToDiskSettingsTest, FileHasSignatureTable) {
  TScratchDir dir;
  struct TCase {
    const char* Name;
    std::string Bytes;  // "-": no file
    const char* Signature;
    bool Want;
  };
  // The comparison is exact, byte by byte and with case, and a file longer than the signature
  // still matches. The zero-byte row gives its length, or the string would end at the zero. A
  // signature of 7 characters is refused even though the file begins with it.
  const TCase cases[] = {
      {"missing", "-", "KVRMSTDS", false},
      {"short", "KVRMSTD", "KVRMSTDS", false},
      {"exact", "KVRMSTDS", "KVRMSTDS", true},
      {"longer", "KVRMSTDS and more", "KVRMSTDS", true},
      {"case", "kVRMSTDS", "KVRMSTDS", false},
      {"last byte", "KVRMSTDX", "KVRMSTDS", false},
      {"zero byte", std::string("KVRM\0TDS", 8), "KVRMSTDS", false},
      {"short signature", "KVRMSTDS", "KVRMSTD", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = dir / c.Name;
    if (c.Bytes != "-") Spit(path, c.Bytes);
    EXPECT_EQ(FileHasSignature(path, c.Signature), c.Want);
  }
  EXPECT_FALSE(FileHasSignature(dir.Path, "KVRMSTDS")) << "a folder";
}
