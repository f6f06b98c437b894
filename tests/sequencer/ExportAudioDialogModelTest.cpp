// The export dialog's rules without its window: OK's checks, the tail, the
// whole song's end and the file name's extension.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>

#include "audio/CodecLibraries.h"
#include "base/UiServices.h"
#include "sequencer/ExportAudioDialogModel.h"

namespace {

using TKind = HeadlessUiServices::TCallKind;

// Each row is validated against files really on disk, because the overwrite question depends on
// whether the target exists. The rows pin the order: a blank name is an error before anything is
// asked, then comes the overwrite question, then the sampler's checks. A declined question ends
// the validation.
TEST(ExportAudioDialogModel, OkChecksInTheirOrder) {
  const std::string dir = std::filesystem::temp_directory_path() / "zarvo-export-validate";
  std::filesystem::create_directories(dir);
  const std::string existing = dir + "/there.wav";
  // The temporary stream closes at the end of this statement, so the file exists before any row
  // runs; the other path is never created and so raises no overwrite question.
  std::ofstream(existing) << "x";
  const std::string fresh = dir + "/new.wav";
  const int32_t tpqn = 120;
  struct TCase {
    const char* Name;
    std::string File;
    // LoopEnd is in ticks from a loop start of 0: 33 * 120 = 3960 asks about the length for a
    // sample selection, while 40 * 120 under ewLoop asks nothing.
    int32_t What, Bank, Kind, LoopEnd;
    std::vector<bool> Answers;  // the yes/no questions' answers, in order
    bool Accepted;
    size_t Questions, Infos, Errors;
  } cases[] = {
      {"no file name", "  ", ewWholeSong, 0, akPcm, 0, {}, false, 0, 0, 1},
      {"overwrite declined", existing, ewWholeSong, 0, akPcm, 0, {false}, false, 1, 0, 0},
      {"overwrite accepted", existing, ewWholeSong, 0, akPcm, 0, {true}, true, 1, 0, 0},
      {"MP3 into the sampler", fresh, ewSampleSelection, 1, akLame, 480, {}, false, 0, 1, 0},
      {"long loop declined", fresh, ewSampleSelection, 1, akPcm, 33 * tpqn, {false}, false, 1, 0, 0},
      {"long loop accepted", fresh, ewSampleSelection, 1, akPcm, 33 * tpqn, {true}, true, 1, 0, 0},
      {"plain", fresh, ewLoop, 0, akLame, 40 * tpqn, {}, true, 0, 0, 0},
      // An answered overwrite still meets the sampler's checks.
      {"overwrite, then MP3 into the sampler", existing, ewSampleSelection, 1, akLame, 480, {true}, false, 1, 1, 0},
      {"overwrite, then long loop declined", existing, ewSampleSelection, 0, akPcm, 33 * tpqn, {true, false}, false, 2, 0, 0},
  };
  for (const TCase& c : cases) {
    // A new UI for every row keeps the call counts and queued answers of one row out of the next.
    ScopedHeadlessUi ui;
    for (bool a : c.Answers) ui->QueueYesNo(a);
    TExportDialogValues v;
    v.FileName = c.File;
    v.ExportType = c.What;
    v.SamplerBankItem = c.Bank;
    v.LoopStart = 0;
    v.LoopEnd = c.LoopEnd;
    EXPECT_EQ(ValidateExportDialog(v, c.Kind, tpqn), c.Accepted) << c.Name;
    EXPECT_EQ(ui->Count(TKind::Confirm), c.Questions) << c.Name;
    EXPECT_EQ(ui->Count(TKind::Info), c.Infos) << c.Name;
    EXPECT_EQ(ui->Count(TKind::Error), c.Errors) << c.Name;
  }
  std::filesystem::remove_all(dir);
}

// 3000000 s would be 3000000000 ms, beyond int32_t's 2147483647, so the result stops at the last
// whole second that fits, 2147483 s. Empty, non-numeric and negative texts give 0.
TEST(ExportAudioDialogModel, TailSecondsBecomeMillisecondsWithoutOverflow) {
  struct TCase {
    const char* Text;
    int32_t Ms;
  } cases[] = {
      {"", 0},       {"x", 0},          {"15", 15000},          {" 7 ", 7000},
      {"-3", 0},     {"3000000", 2147483000}, {"2147483", 2147483000}, {"99999999999999999999", 2147483000},
  };
  for (const TCase& c : cases) EXPECT_EQ(ExportTailMs(c.Text), c.Ms) << '"' << c.Text << '"';
}

TEST(ExportAudioDialogModel, TheSettingsTheValuesGive) {
  TExportDialogValues v;
  v.ExportType = ewWholeSong;
  // A loop is set although the whole song is exported, to show that it is ignored: the range comes
  // out as 0 to 9600, not 500 to 900.
  v.LoopStart = 500;
  v.LoopEnd = 900;
  v.TailText = "3000000";
  TExportSettings s;
  FillExportSettings(v, 120, 9600, s);
  EXPECT_EQ(s.StartTick, 0);
  // The whole song ends at its last tick; what follows is the tail's alone.
  EXPECT_EQ(s.EndTick, 9600);
  EXPECT_EQ(s.Tail, 2147483000);

  v.ExportType = ewSampleSelection;
  // An empty loop is widened to one tick, 900 to 901, so the export range is never empty here.
  v.LoopStart = 900;
  v.LoopEnd = 900;
  v.KeyMin = -5;
  v.KeyMax = -10;
  // These are list positions, not amounts: transpose item 50 yields 2 and spacing item 11 yields
  // 12.
  v.TransposeItem = 50;
  v.SpacingItem = 11;
  v.SamplerBankItem = 3;
  FillExportSettings(v, 120, 9600, s);
  EXPECT_EQ(s.StartTick, 900);
  EXPECT_EQ(s.EndTick, 901);
  EXPECT_TRUE(s.SampleMode);
  EXPECT_EQ(s.KeyMin, 0);
  EXPECT_EQ(s.KeyMax, 0);
  EXPECT_EQ(s.Transpose, 2);
  EXPECT_EQ(s.Spacing, 12);
  EXPECT_EQ(s.SamplerBank, 3);
}

// An extension that already matches is kept whatever its case, and a dot in a folder name does not
// count as one. An empty export folder falls back to the project's own.
TEST(ExportAudioDialogModel, TheFileNameFollowsTheFormat) {
  TAudioFormat wav;
  EXPECT_EQ(WithFormatExtension("/a/b/song.MP3", wav), "/a/b/song.wav");
  EXPECT_EQ(WithFormatExtension("/a/b.c/song", wav), "/a/b.c/song.wav");
  EXPECT_EQ(WithFormatExtension("/a/song.WAV", wav), "/a/song.WAV");
  EXPECT_EQ(ProjectExportFileName("/w/", "/p/tune.cmc", wav), "/w/tune.wav");
  EXPECT_EQ(ProjectExportFileName("", "/p/tune.cmc", wav), "/p/tune.wav");
  InitCodecLibraries();
  // The skip comes after the WAV checks, so those still run without the library.
  if (!LameLoaded()) GTEST_SKIP() << "libmp3lame is not installed";
  TAudioFormat mp3;
  mp3.ApplyPreset(15);
  EXPECT_EQ(WithFormatExtension("/a/song.wav", mp3), "/a/song.mp3");
  EXPECT_EQ(WithFormatExtension("/a/song", mp3), "/a/song.mp3");
  EXPECT_EQ(ProjectExportFileName("/w", "/p/tune.cmc", mp3), "/w/tune.mp3");
}

}  // namespace
