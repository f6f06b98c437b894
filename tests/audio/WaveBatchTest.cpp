/*
 * Runs the batch mode's wave command on small WAV files in a temporary directory and judges it by
 * exit code, error text and output file. The edits with a known result are compared byte for byte,
 * while other formats are handed to soxi or mpg123. Refused runs must also leave no output file.
 */
#include "audio/WaveBatch.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "support/BatchRun.h"

using namespace audiotest;

TEST(WaveBatch, RunsOnePassOverARangeAndWritesByExtension) {
  TTempDir dir;
  WriteBytes(dir / "in.wav", PcmWave16({1, 2, 3, 4, 5, 6}, 1, 8000));
  // The range excludes its end: 1:4 covers 2, 3, 4 and leaves the 1 before it and the 5 and 6
  // after it alone.
  auto r = batchrun::Batch(dir.Path(), "wave " + (dir / "in.wav") + " " + (dir / "out.wav") + " --op reverse --range 1:4");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_EQ(ReadBytes(dir / "out.wav"), PcmWave16({1, 4, 3, 2, 5, 6}, 1, 8000));
  r = batchrun::Batch(dir.Path(), "wave " + (dir / "in.wav") + " " + (dir / "out.aiff") + " --op scale=0.5");
  ASSERT_EQ(r.Code, 0) << r.Err;
  EXPECT_NE(Shell("soxi -t " + (dir / "out.aiff")).find("aiff"), std::string::npos);
}

TEST(WaveBatch, BadArgumentsAreReportedAndWriteNothing) {
  TTempDir dir;
  WriteBytes(dir / "in.wav", PcmWave16({1, 2}, 1, 8000));
  struct TCase {
    std::string Args, Error;
  };
  for (const TCase& c : {TCase{"--op bogus", "unknown --op 'bogus'"}, TCase{"--op scale=x", "'x' is not a number"},
                         TCase{"--range 5:2", "B is below A"}}) {
    const auto r = batchrun::Batch(dir.Path(), "wave " + (dir / "in.wav") + " " + (dir / "out.wav") + " " + c.Args);
    EXPECT_EQ(r.Code, 1);
    EXPECT_NE(r.Err.find(c.Error), std::string::npos) << r.Err;
    // Arguments have to be checked before the output is created, or a typing mistake would leave a
    // file behind.
    EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
  }
  const auto r = batchrun::Batch(dir.Path(), "wave " + (dir / "missing.wav") + " " + (dir / "out.wav"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("cannot open"), std::string::npos) << r.Err;
}

// OUT is written as its extension's type, or refused when that type is not one the editor writes.
TEST(WaveBatch, OutIsWrittenAsItsTypeOrRefused) {
  REQUIRE_TOOL("mpg123");
  TTempDir dir;
  WriteBytes(dir / "in.wav", PcmWave16(Sine16(8000, 1, 440, 8000), 1, 8000));
  auto r = batchrun::Batch(dir.Path(), "wave " + (dir / "in.wav") + " " + (dir / "out.mp3"));
  ASSERT_EQ(r.Code, 0) << r.Err;
  const auto mp3 = ReadBytes(dir / "out.mp3");
  ASSERT_GE(mp3.size(), 4u);
  // A WAV merely given the .mp3 name would start with RIFF.
  EXPECT_NE(std::string(mp3.begin(), mp3.begin() + 4), "RIFF");
  // Error output is merged in, so even a warning from the decoder breaks the exact match.
  EXPECT_EQ(Shell("mpg123 -q -t " + (dir / "out.mp3") + " 2>&1 && echo decoded"), "decoded\n");
  r = batchrun::Batch(dir.Path(), "wave " + (dir / "in.wav") + " " + (dir / "out.xyz"));
  EXPECT_EQ(r.Code, 1);
  EXPECT_NE(r.Err.find("the wave editor writes .wav, .mp3"), std::string::npos) << r.Err;
  EXPECT_FALSE(std::filesystem::exists(dir / "out.xyz"));
}
