#include "audio/ExportFormat.h"

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/AudioFileInfo.h"
#include "audio/CodecLibraries.h"
#include "base/UiServices.h"

using namespace audiotest;

TEST(ExportFormat, PresetsDescriptionsAndSummaries) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  struct TCase {
    int Preset;
    int Kind;
    const char* Summary;
    std::vector<std::string> Lines;
    const char* Extension;
  };
  const std::vector<TCase> cases = {
      {0, 0, "PCM Audio 44100 hz , 16 bit , Stereo .", {"Format :- PCM Audio", "Samplerate :- 44100", "Channels :- Stereo = 2", "Bits :- 16", "Format Size :- 0"}, ".wav"},
      {10, 0, "PCM Audio 44100 hz , 32 bit , Mono .", {}, ".wav"},
      {14, 3, "MP3 192 kb/s , 44100 hz , Mono", {"Format :- MP3", "Samplerate :- 44100", "Channels :- Mono", "KBPS :- 192"}, ".mp3"},
      {17, 3, "MP3 64 kb/s , 22050 hz , Stereo", {}, ".mp3"},
      {21, 4, "Ogg Vorbis 0.40 quality 44100 hz , Stereo", {"Format :- Ogg Vorbis", "Samplerate :- 44100", "Channels :- Stereo", "Quality :- 0.40"}, ".ogg"},
      {25, 5, "AIFF (Apple/SGI)(aiff), 44100hz, Stereo", {}, ".aiff"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Preset);
    TAudioFormat f;
    f.ApplyPreset(c.Preset);
    EXPECT_EQ(f.Kind(), c.Kind);
    EXPECT_EQ(f.FormatSummary(), c.Summary);
    if (!c.Lines.empty()) EXPECT_EQ(f.DescribeFormat(), c.Lines);
    EXPECT_EQ(f.FileExtension(), c.Extension);
  }
  EXPECT_EQ(TAudioFormat::KindNames().size(), 6u);
}

TEST(ExportFormat, SnapMp3SampleRateTable) {
  const std::pair<int, int> cases[] = {{7000, 8000},   {9512, 8000},   {9513, 11025}, {44100, 44100},
                                       {46050, 48000}, {96000, 48000}, {11512, 11025}, {11513, 12000}};
  for (auto [in, out] : cases) EXPECT_EQ(SnapMp3SampleRate(in), out) << in;
}

TEST(ExportFormat, MissingLibrariesRefuseTheKind) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  const struct {
    TCodecLibrary Lib;
    int Kind;
  } cases[] = {{TCodecLibrary::Lame, 3}, {TCodecLibrary::Vorbis, 4}, {TCodecLibrary::SndFile, 5}, {TCodecLibrary::SndFile, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    SetCodecLibraryEnabled(c.Lib, false);
    TAudioFormat f;
    f.SetKind(c.Kind);
    EXPECT_EQ(f.Kind(), 0);
    ASSERT_FALSE(ui->Calls().empty());
    EXPECT_FALSE(ui->Calls().back().Text.empty());
    SetCodecLibraryEnabled(c.Lib, true);
    f.SetKind(c.Kind);
    EXPECT_EQ(f.Kind(), c.Kind);
  }
  TAudioFormat blade;
  blade.SetKind(2);
  EXPECT_EQ(blade.Kind(), 0);
}

TEST(ExportFormat, StoredFileRoundTripsByteForByte) {
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  TTempDir dir;
  TAudioFormat f;
  f.ApplyPreset(13);
  ASSERT_TRUE(f.SaveToFile(dir / "fmt.bin"));
  const auto bytes = ReadBytes(dir / "fmt.bin");
  ASSERT_EQ(bytes.size(), TAudioFormat::kFileSize);
  TAudioFormat g;
  ASSERT_TRUE(g.LoadFromFile(dir / "fmt.bin"));
  EXPECT_EQ(g.Kind(), 3);
  ASSERT_TRUE(g.SaveToFile(dir / "again.bin"));
  EXPECT_EQ(ReadBytes(dir / "again.bin"), bytes);
  // A stored ACM record with an extra size beyond its 129 bytes is capped.
  auto hostile = bytes;
  hostile[22 + 16] = 0xFF;
  hostile[22 + 17] = 0xFF;
  WriteBytes(dir / "hostile.bin", hostile);
  TAudioFormat h;
  ASSERT_TRUE(h.LoadFromFile(dir / "hostile.bin"));
  TWaveFormatEx acm;
  std::memcpy(&acm, h.ACMFormat.data(), sizeof acm);
  EXPECT_LE(acm.ExtraSize, kMaxFormatExtraSize);
  TAudioFormat missing;
  EXPECT_FALSE(missing.LoadFromFile(dir / "none.bin"));
}

TEST(ExportFormat, MatchSourceFormatGivesKbitPerSecond) {
  REQUIRE_TOOL("sox");
  REQUIRE_TOOL("lame");
  InitCodecLibraries();
  ScopedHeadlessUi ui;
  TTempDir dir;
  int st = 0;
  Shell("sox -n -r 32000 -c 1 -b 16 '" + dir / "s.wav" + "' synth 0.5 sine 1000 && lame --quiet -b 96 '" + dir / "s.wav" + "' '" + dir / "s.mp3" + "'", &st);
  ASSERT_EQ(st, 0);
  TAudioFileInfo mp3;
  mp3.SetFileName(dir / "s.mp3");
  ASSERT_TRUE(mp3.Valid);
  TAudioFormat f;
  ASSERT_TRUE(f.MatchSourceFormat(mp3));
  EXPECT_EQ(f.Kind(), 3);
  EXPECT_EQ(f.Lame(TAudioFormat::lcBitRate), 96);
  EXPECT_EQ(f.Lame(TAudioFormat::lcSampleRate), 32000);
  EXPECT_EQ(f.Lame(TAudioFormat::lcMode), 3);
  TAudioFileInfo wav;
  wav.SetFileName(dir / "s.wav");
  ASSERT_TRUE(f.MatchSourceFormat(wav));
  EXPECT_EQ(f.Kind(), 0);
  EXPECT_EQ(f.PCMFormat.SamplesPerSec, 32000u);
}
