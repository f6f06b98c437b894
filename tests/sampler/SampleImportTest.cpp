/*
 * Takes samples from a bank out to WAVE files and back in through ImportSampleFile, then compares
 * header fields and sample values after the trip. The SampleFiles fixture gives each test its own
 * scratch directory, an otherwise empty bank and a headless UI that records messages. Some checks
 * read exact byte positions in the written file, others rely on command-line tools to make or
 * measure audio, so sox, soxi, sndfile-info, flac, lame and oggenc must be on the path. Further
 * tests cover imports on two threads, refused files and an export stopped by a file size limit.
 */
#include "sampler/SampleImport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "audio/CodecLibraries.h"
#include "base/UiServices.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerTestBanks.h"
#include "support/FileFaults.h"

namespace {

using filefaults::Slurp;
using filefaults::Spit;
using filefaults::TScratchDir;

// Error text lands in the result along with normal output, and the exit status is dropped: a tool
// that fails shows up only through the text the caller checks. If the pipe can't be opened the
// result is empty.
std::string Shell(const std::string& command) {
  std::string out;
  FILE* p = ::popen((command + " 2>&1").c_str(), "r");
  if (!p) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

// Copies the bytes in the host's order, which equals the file's order on a little-endian machine.
// memcpy lets `at` be unaligned; the caller makes sure that four bytes exist there.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

class SampleFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCodecLibraries();
    Bank.FileName = "x.mf2";
  }
  TScratchDir Dir;
  TSamplerBank Bank;
  ScopedHeadlessUi Ui;
};

}  // namespace

TEST_F(SampleFiles, ExportAndImportKeepDataRootKeyAndLoop) {
  TSBSample* s = AddTestSample(Bank, "Bell", 1000, 1, 3);
  s->Header.RootKey = 64;
  s->Header.PitchCorrection = -12;
  s->Header.LoopType = 3;
  s->Header.LoopStart = 100;
  s->Header.LoopEnd = 800;
  ASSERT_TRUE(ExportSampleToWave(*s, false, Dir / "bell.wav"));
  std::string file = Slurp(Dir / "bell.wav");
  // The RIFF size field counts all that follows its own first 8 bytes.
  EXPECT_EQ(U32(file, 4), file.size() - 8);
  // 1000 mono values of 16 bits fill 2000 bytes after the 44-byte header, so the next chunk starts
  // at 2044. The fields read below lie inside that chunk, hence an assertion that stops the test.
  ASSERT_EQ(file.substr(44 + 2000, 4), "smpl");
  // 36 fixed bytes plus one loop record of 24 bytes.
  EXPECT_EQ(U32(file, 44 + 2000 + 4), 60u);
  // The fifth 32-bit word of the chunk's body, at 2044 + 8 + 16 = 2068. The cast brings back the
  // sign.
  EXPECT_EQ(static_cast<int32_t>(U32(file, 44 + 2000 + 8 + 16)), -12);
  std::string info = Shell("sndfile-info '" + (Dir / "bell.wav") + "'");
  EXPECT_NE(info.find("Loop Count   : 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Type :  1  Start :   100  End :   800"), std::string::npos) << info;

  TSBSample* back = Bank.Samples.Add();
  // A positive id passed in is given to the sample and returned; LoopRules passes 0 and gets an id
  // chosen by the import.
  ASSERT_EQ(ImportSampleFile(*back, Dir / "bell.wav", false, false, 77), 77);
  EXPECT_EQ(back->Header.Length, 1000u);
  EXPECT_EQ(back->SampleRate(), 44100u);
  EXPECT_EQ(back->Header.RootKey, 64);
  EXPECT_EQ(back->Header.PitchCorrection, -12);
  EXPECT_EQ(back->Header.LoopType, 3);
  EXPECT_EQ(back->Header.LoopStart, 100u);
  EXPECT_EQ(back->Header.LoopEnd, 800u);
  EXPECT_EQ(back->Name(), "bell");
  // Only the 1000 real values are compared, because Data can be longer than Header.Length: guard
  // values follow them.
  EXPECT_TRUE(std::equal(s->Data.begin(), s->Data.begin() + 1000, back->Data.begin()));
}

// Each row stores 1000 frames, then checks the size of the smpl chunk and the loop that comes
// back. The size tells on which side a loop was dropped: points 300 to 300 with type 1 still write
// a loop record (60 bytes) and the import discards it, while 500 to 500 with type 0 writes none
// (36 bytes).
TEST_F(SampleFiles, LoopRules) {
  struct TCase {
    const char* Name;
    uint8_t Type;
    uint32_t Start, End;
    int Channels;
    uint8_t WantType;
    uint32_t WantStart, WantEnd, WantSmplSize;
  };
  const TCase cases[] = {
      // Loop end past the values is pulled in.
      {"end beyond the data", 3, 100, 2000, 1, 3, 100, 999, 60},
      // Start equal to end: no loop, the whole-sample points.
      {"start equals end", 1, 300, 300, 1, 0, 0, 999, 60},
      // No loop type but loop points: the export adds a forward loop.
      {"points without a type", 0, 10, 500, 1, 1, 10, 500, 60},
      {"no loop at all", 0, 500, 500, 1, 0, 0, 999, 36},
      {"stereo keeps frames", 2, 10, 20, 2, 2, 10, 20, 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Length counts values over all channels but loop points count frames: the stereo row has 2000
    // values, yet its loop 10 to 20 comes back unchanged.
    TSBSample* s = AddTestSample(Bank, "L", 1000 * c.Channels, c.Channels, 5);
    s->Header.LoopType = c.Type;
    s->Header.LoopStart = c.Start;
    s->Header.LoopEnd = c.End;
    ASSERT_GT(SaveSampleWaveFile(*s, Dir / "l.wav", true), 0);
    EXPECT_EQ(U32(Slurp(Dir / "l.wav"), 44 + 2000 * c.Channels + 4), c.WantSmplSize);
    TSBSample* back = Bank.Samples.Add();
    ASSERT_EQ(ImportSampleFile(*back, Dir / "l.wav", true, false, 0), back->Header.SampleId);
    EXPECT_GT(back->Header.SampleId, 0);
    EXPECT_EQ(back->Header.Length, 1000u * c.Channels);
    EXPECT_EQ(back->Channels(), c.Channels);
    EXPECT_EQ(back->Header.LoopType, c.WantType);
    EXPECT_EQ(back->Header.LoopStart, c.WantStart);
    EXPECT_EQ(back->Header.LoopEnd, c.WantEnd);
  }
}

TEST_F(SampleFiles, NormalizeScalesThePeakToFullRange) {
  TSBSample* s = AddTestSample(Bank, "N", 4);
  // The peak is negative, so the scale has to come from the absolute value: 16384 x 32767/16384 =
  // 32767.
  s->Data[0] = -16384;
  s->Data[1] = 8192;
  s->Data[2] = s->Data[3] = 0;
  ASSERT_GT(SaveSampleWaveFile(*s, Dir / "n.wav", false), 0);
  TSBSample* back = Bank.Samples.Add();
  ASSERT_GT(ImportSampleFile(*back, Dir / "n.wav", true, true, 0), 0);
  EXPECT_EQ(back->Data[0], -32767);
  EXPECT_EQ(back->Data[1], 16384);  // 8192 x 32767/16384 = 16383.5, halves to even
  EXPECT_EQ(back->Header.RootKey, 60);
}

// Compressed formats decode with the length the tools report (soxi; this sox
// reads no MP3, whose length is the encoded file's within one frame).
TEST_F(SampleFiles, FlacMp3AndOggImportWithTheirLength) {
  std::string wav = Dir / "tone.wav";
  Shell("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth 0.5 sine 440 vol 0.5");
  Shell("flac -s -f -o '" + (Dir / "tone.flac") + "' '" + wav + "'");
  Shell("lame --quiet -b 128 '" + wav + "' '" + (Dir / "tone.mp3") + "'");
  Shell("oggenc -Q -o '" + (Dir / "tone.ogg") + "' '" + wav + "'");
  struct TCase {
    const char* File;
    long Tolerance;
  };
  for (const TCase& c : {TCase{"tone.flac", 0}, TCase{"tone.mp3", 1152}, TCase{"tone.ogg", 0}}) {
    SCOPED_TRACE(c.File);
    std::string measured = std::string(c.File) == "tone.mp3" ? wav : Dir / c.File;
    // atol gives 0 for text that doesn't start with a number, so an error message from soxi fails
    // the next assertion instead of passing as a length.
    long frames = std::atol(Shell("soxi -s '" + measured + "'").c_str());
    ASSERT_GT(frames, 0);
    TSBSample* s = Bank.Samples.Add();
    ASSERT_GT(ImportSampleFile(*s, Dir / c.File, true, false, 0), 0);
    EXPECT_EQ(s->Channels(), 2);
    EXPECT_EQ(s->SampleRate(), 44100u);
    EXPECT_NEAR(static_cast<long>(s->Frames()), frames, c.Tolerance);
  }
}

// Each import decodes through a temporary file of its own: imports at the same
// time (here two threads; as well two programs) never share one, and none is left.
TEST_F(SampleFiles, ImportsAtTheSameTimeEachHaveTheirOwnTemporaryFile) {
  TScratchDir temp;
  const char* before = std::getenv("TMPDIR");
  // Copied because setenv may invalidate the string getenv returned; `before` is used later only
  // to tell whether the variable was set.
  const std::string saved = before ? before : "";
  ::setenv("TMPDIR", temp.Path.c_str(), 1);
  TSBSample* source = AddTestSample(Bank, "Tone", 6000, 2, 5);
  for (uint32_t i = 0; i < 6000; ++i) source->Data[i] = static_cast<int16_t>(i * 7);
  ASSERT_GT(SaveSampleWaveFile(*source, Dir / "tone.wav", false), 0);
  constexpr int kImports = 60;
  std::vector<TSBSample*> samples;
  // All samples are added before the second thread starts, so the bank's list doesn't change while
  // both threads work. Side 0 takes the even ones, side 1 the odd ones.
  for (int k = 0; k < 2 * kImports; ++k) samples.push_back(Bank.Samples.Add());
  int failed[2] = {0, 0};
  auto run = [&](int side) {
    for (int k = side; k < 2 * kImports; k += 2) {
      TSBSample& s = *samples[static_cast<size_t>(k)];
      // 6000 values in two channels are 3000 frames; the last value shows that the decode reached
      // the end.
      if (ImportSampleFile(s, Dir / "tone.wav", false, false, 9) != 9 || s.Frames() != 3000 || s.Data[5999] != source->Data[5999])
        ++failed[side];
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  // Restored only after the join, since changing the environment while the other thread may read
  // it is a data race.
  if (before) ::setenv("TMPDIR", saved.c_str(), 1); else ::unsetenv("TMPDIR");
  EXPECT_EQ(failed[0] + failed[1], 0);
  EXPECT_TRUE(temp.Names().empty());
}

TEST_F(SampleFiles, RefusedFilesLeaveTheSampleAlone) {
  Spit(Dir / "junk.wav", "RIFF this is not audio at all");
  Shell("sox -n -r 8000 -c 3 -b 16 '" + (Dir / "three.wav") + "' synth 0.1 sine 300");
  TSBSample* s = AddTestSample(Bank, "Keep", 100, 1, 9);
  // The same sample goes through all three refusals, so a change made by any of them shows against
  // this copy.
  const TSampleValues data = s->Data;
  for (const char* name : {"missing.wav", "junk.wav", "three.wav"}) {
    SCOPED_TRACE(name);
    Ui->Clear();
    EXPECT_EQ(ImportSampleFile(*s, Dir / name, false, false, 1), -1);
    // Said as an error, not as a notice.
    EXPECT_GE(Ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
    EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Info), 0u);
    EXPECT_EQ(s->Data, data);
    EXPECT_EQ(s->Header.SampleId, 9);
  }
}

// An export that cannot be finished keeps the file it would have replaced.
TEST_F(SampleFiles, FailedExportKeepsTheOldFile) {
  // 100000 values need 200000 bytes, far beyond the 4096 allowed below, so the write can't
  // complete.
  TSBSample* s = AddTestSample(Bank, "Big", 100000);
  std::string target = Dir / "keep.wav";
  Spit(target, "old contents");
  std::string answer = filefaults::RunWithFileSizeLimit(4096, [&] {
    std::string error;
    return std::to_string(SaveSampleWaveFile(*s, target, true, &error));
  });
  EXPECT_EQ(answer, "0");
  EXPECT_EQ(Slurp(target), "old contents");
}
