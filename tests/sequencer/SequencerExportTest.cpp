// The sequencer's export commands: the dialog's values through the UI
// services, the menu command's refusal while playing, the one-step MP3 export.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExportTestSupport.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/WavePlayBuffer.h"
#include "base/GlobalSettings.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/AudioExport.h"

namespace {

using TSequencerExportKind = HeadlessUiServices::TCallKind;

// A level card sounding velocity 64 from 1 s to 2 s (120 BPM, 120 TPQN).
struct TExportSong : TExportHarness {
  TExportSong() {
    Tones.AddToneCard(1, TToneCard::TSound::Level);
    AddClip(AddTrack(ttSynth, 1, 0), 0, {{240, 60, 64, 240}});
  }
};

int16_t PeakOf(const std::string& path) {
  const auto b = FileBytes(path);
  int16_t peak = 0;
  for (size_t i = 44; i + 1 < b.size(); i += 2)
    peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(I16At(b, i))));
  return peak;
}

TEST(SequencerExport, FieldsCarryEverySettingAndTheDialogsLimits) {
  TExportSettings s;
  s.FileName = "/tmp/a b/song.wav";
  s.Format = std::make_shared<TAudioFormat>();
  MakePCMWaveFormat(1, 22050, 8, s.Format->PCMFormat);
  s.StartTick = 120;
  s.EndTick = 9600;
  s.SkipSilence = s.Normalise = s.SampleMode = s.DeleteAfterImport = true;
  s.PrePlayFraction = 0.25f;
  s.Tail = 1500;
  s.TailLimit = 4000;
  s.SamplerBank = 3;
  s.Transpose = -2;
  s.Spacing = 7;
  s.KeyMin = 30;
  s.KeyMax = 70;
  s.Comments = {"TITLE=x", "ARTIST=y"};
  TExportSettings back;
  std::string error;
  ASSERT_TRUE(ExportSettingsFromFields(ExportSettingsToFields(s), back, error)) << error;
  EXPECT_EQ(back.FileName, s.FileName);
  ASSERT_TRUE(back.Format);
  EXPECT_EQ(back.Format->Bytes(), s.Format->Bytes());
  EXPECT_EQ(back.StartTick, 120);
  EXPECT_EQ(back.EndTick, 9600);
  EXPECT_TRUE(back.SkipSilence && back.Normalise && back.SampleMode && back.DeleteAfterImport);
  EXPECT_FALSE(back.PrePlay || back.Import || back.Edit || back.UseAllData);
  EXPECT_FLOAT_EQ(back.PrePlayFraction, 0.25f);
  EXPECT_EQ(back.Tail, 1500);
  EXPECT_EQ(back.TailLimit, 4000);
  EXPECT_EQ(back.SamplerBank, 3);
  EXPECT_EQ(back.Transpose, -2);
  EXPECT_EQ(back.Spacing, 7);
  EXPECT_EQ(back.KeyMin, 30);
  EXPECT_EQ(back.KeyMax, 70);
  EXPECT_EQ(back.Comments, s.Comments);

  // What the dialog raises and keeps within bounds.
  struct TLimit {
    TDialogFields Fields;
    int32_t KeyMin, KeyMax, Spacing;
  } limits[] = {
      {{{"KeyMin", "-5"}, {"KeyMax", "-9"}}, 0, 0, 12},
      {{{"KeyMin", "60"}, {"KeyMax", "48"}, {"Spacing", "0"}}, 60, 60, 1},
      {{{"Spacing", "99"}}, 0, 0, 24},
  };
  for (const TLimit& l : limits) {
    TExportSettings t;
    ASSERT_TRUE(ExportSettingsFromFields(l.Fields, t, error)) << error;
    EXPECT_EQ(t.KeyMin, l.KeyMin);
    EXPECT_EQ(t.KeyMax, l.KeyMax);
    EXPECT_EQ(t.Spacing, l.Spacing);
  }
}

TEST(SequencerExport, ABadFieldIsNamedAndChangesNothing) {
  const TDialogFields bad[] = {
      {{"Tail", "12ms"}},
      {{"TailLimit", "30 s"}},
      {{"Normalise", "yes"}},
      {{"PrePlayFraction", "1.5"}},
      {{"Format", "00ff"}},  // not a whole stored format
      {{"StartTick", ""}},
  };
  for (const TDialogFields& f : bad) {
    TExportSettings s;
    s.Tail = 77;
    std::string error;
    EXPECT_FALSE(ExportSettingsFromFields(f, s, error));
    EXPECT_NE(error.find(f.begin()->first), std::string::npos) << error;
    EXPECT_EQ(s.Tail, 77);
    EXPECT_FALSE(s.Format);
  }
}

TEST(SequencerExport, TheDialogProposesTheFolderAndExportsWithItsAnswers) {
  TExportSong h;
  h.Seq->WavFolder = h.Dir;
  const std::string target = h.Path("answer.wav");
  h.Ui->QueueDialog(true, {{"FileName", target}, {"EndTick", "720"}, {"Tail", "10"}, {"Normalise", "1"}});
  ASSERT_TRUE(h.Seq->ExportAudioCommand());
  EXPECT_EQ(h.Ui->Texts(TSequencerExportKind::Dialog), std::vector<std::string>{kExportDialogName});
  EXPECT_EQ(PeakOf(target), 32767) << "normalised as answered";
  EXPECT_EQ(h.Tones.OfflineBegun, 1);

  // Cancel writes nothing; a bad answer is said once and writes nothing.
  h.Ui->Clear();
  h.Ui->QueueDialog(false);
  EXPECT_FALSE(h.Seq->ExportAudioDialog(h.Path("x/")));
  h.Ui->QueueDialog(true, {{"FileName", h.Path("bad.wav")}, {"Tail", "lots"}});
  EXPECT_FALSE(h.Seq->ExportAudioDialog(""));
  EXPECT_EQ(h.Ui->Count(TSequencerExportKind::Error), 1u);
  EXPECT_FALSE(std::filesystem::exists(h.Path("bad.wav")));
  EXPECT_EQ(h.Tones.OfflineBegun, 1);
}

// The proposed target: the project's name in the wave folder, else beside the song file.
TEST(SequencerExport, TheProposedTargetIsTheProjectsName) {
  struct TCase {
    std::string WavFolder, SongFile, Path, Proposed;
  } cases[] = {
      {"/m/Takes", "/s/song.cmc", "", "/m/Takes/song.wav"},
      {"", "/s/song.cmc", "", "/s/song.wav"},
      {"", "/s/My.Song.cmc", "", "/s/My.Song.wav"},
  };
  for (const TCase& c : cases) {
    TExportSong h;
    h.Seq->WavFolder = c.WavFolder;
    h.Seq->FileName = c.SongFile;
    struct TSpy : HeadlessUiServices {
      std::string Proposed;
      bool ExecuteDialog(const std::string&, TDialogFields& f) override {
        Proposed = f["FileName"];
        return false;
      }
    } spy;
    InstallUiServices(&spy);
    EXPECT_FALSE(h.Seq->ExportAudioCommand());
    InstallUiServices(&*h.Ui);
    EXPECT_EQ(spy.Proposed, c.Proposed);
  }
}

TEST(SequencerExport, TheCommandRefusesWhilePlaying) {
  TExportSong h;
  h.Seq->Playing = 1;
  h.Ui->QueueDialog(true, {{"FileName", h.Path("p.wav")}});
  EXPECT_FALSE(h.Seq->ExportAudioCommand());
  h.Seq->Playing = 0;
  EXPECT_EQ(h.Ui->Texts(TSequencerExportKind::Info),
            std::vector<std::string>{"Cannot export Audio during playback. Stop first."});
  EXPECT_EQ(h.Ui->Count(TSequencerExportKind::Dialog), 0u);
  EXPECT_FALSE(std::filesystem::exists(h.Path("p.wav")));
}

TEST(SequencerExport, QuickExportWritesTheSelectionAsMp3NamedAfterTheFolder) {
  InitCodecLibraries();
  if (!LameLoaded()) GTEST_SKIP() << "libmp3lame is not installed";
  struct TCase {
    std::string WavFolder, SongFile, Target;
  };
  const TCase cases[] = {
      {"Demo.take", "song.cmc", "Demo.take/Demo.mp3"},
      {"Demo.take/", "song.cmc", "Demo.take/Demo.mp3"},
      {"", "mysong.cmc", "mysong.mp3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Target);
    TExportSong h;
    if (!c.WavFolder.empty()) {
      std::filesystem::create_directory(h.Path("Demo.take"));
      h.Seq->WavFolder = h.Path(c.WavFolder);
    }
    h.Seq->FileName = h.Path(c.SongFile);
    h.Seq->SetLoopRange(240, 480);
    ASSERT_TRUE(h.Seq->ExportAudioQuick());
    const auto b = FileBytes(h.Path(c.Target));
    ASSERT_GT(b.size(), 1000u);
    EXPECT_TRUE((b[0] == 0xFF && (b[1] & 0xE0) == 0xE0) || std::string(b.begin(), b.begin() + 3) == "ID3");
    // Only the selection was rendered: the flush's 3001 silent slices, then
    // 1 s of song (1003 slices of 44 frames) and the tail: the note ends with
    // the selection, and 100 ms (101 slices) of quiet end it.
    EXPECT_EQ(h.Tones.OfflineBegun, 1);
    EXPECT_NEAR(static_cast<double>(h.Tones.Frame), (3001 + 1003 + 101) * 44.0, 2 * 44.0);
    const std::string stat = ShellOutput("sox '" + h.Path(c.Target) + "' -n stat 2>&1");
    const size_t at = stat.find("Maximum amplitude:");
    if (at != std::string::npos) {
      EXPECT_GT(std::stod(stat.substr(at + 18)), 0.9) << "normalised";
    }
  }
}

}  // namespace

namespace {

// Sample mode with a bank and no sink of its own: the project's sampler takes
// every key as a sample and a zone of one "ExportInstr" per export.
TEST(SequencerExport, SampleModeDeliversIntoTheSamplersBank) {
  TExportSong h;
  TSamplerEngine sampler;
  h.Seq->SamplerEngine = &sampler;
  TExportSettings s;
  s.FileName = h.Path("inst.wav");
  s.Format = std::make_shared<TAudioFormat>();
  s.EndTick = 480;
  s.Progress = [](const std::string&, int, double) { return true; };
  s.SampleMode = true;
  s.KeyMin = 36;
  s.KeyMax = 60;
  s.Spacing = 12;
  s.SamplerBank = 2;  // the bank numbered 1, made when missing
  ASSERT_TRUE(h.Seq->ExportAudio(s));
  s.DeleteAfterImport = true;
  ASSERT_TRUE(h.Seq->ExportAudio(s));
  h.Seq->SamplerEngine = nullptr;

  TSamplerBank* bank = sampler.Banks.FindById(1);
  ASSERT_TRUE(bank);
  EXPECT_TRUE(bank->Modified);
  ASSERT_EQ(bank->Instruments.Count(), 2) << "one instrument per export";
  ASSERT_EQ(bank->Samples.Count(), 6);
  const std::pair<int, int> zones[] = {{0, 42}, {43, 54}, {55, 127}};
  const char* names[] = {"inst_C 3", "inst_C 4", "inst_C 5"};
  for (int in = 0; in < 2; ++in) {
    TSBInstrument* instrument = bank->Instruments.Get(in);
    EXPECT_EQ(instrument->Name, "ExportInstr");
    ASSERT_EQ(instrument->Count(), 3);
    for (int z = 0; z < 3; ++z) {
      const TSBInstrumentZone* zone = instrument->Get(z);
      EXPECT_EQ(zone->Generators.KeyLow, zones[z].first);
      EXPECT_EQ(zone->Generators.KeyHigh, zones[z].second);
      ASSERT_TRUE(zone->Sample);
      EXPECT_EQ(zone->Sample->Name(), names[z]);
      EXPECT_EQ(zone->Name, names[z]);
      // 2 s of song, then the tail: the note ends with the song, and 100 ms
      // (101 slices) of quiet end it.
      EXPECT_NEAR(zone->Sample->Frames(), 2.0 * 44100 + 101 * 44, 2 * 44.0);
    }
  }
  for (const char* n : names)
    EXPECT_FALSE(std::filesystem::exists(h.Path(std::string(n) + ".wav"))) << "deleted after the second import";
  EXPECT_EQ(h.Ui->Count(TSequencerExportKind::Error), 0u);
}

}  // namespace

namespace {

// A rack that notes the audio-clip quality and the offline-render count each
// slice is rendered with.
class TQualitySpy : public TToneSynth {
 public:
  std::vector<int> Qualities, Counts;
  void RenderOfflineSlice(float* v, int32_t count) override {
    if (Qualities.size() < 100000) {
      Qualities.push_back(AudioClipQuality());
      Counts.push_back(OfflineRenderCount());
    }
    TToneSynth::RenderOfflineSlice(v, count);
  }
};

// Each rendered slice of an export plays audio clips at the highest quality;
// the program's value is in memory only: afterwards it is back and the
// settings file is byte for byte what it was.
TEST(SequencerExport, SlicesRenderAtTheHighestClipQualityWithoutTouchingTheSettingsFile) {
  TExportSong h;
  TQualitySpy spy;
  spy.AddToneCard(1, TToneCard::TSound::Level);
  h.Seq->Synth = &spy;
  const std::string ini = h.Path("global.ini");
  {
    std::ofstream out(ini);
    out << "[GLOBAL]\nAUDIOCLIPINTERPX=1\n";
  }
  const auto before = FileBytes(ini);
  OpenGlobalIni(ini);
  SetAudioClipQuality(ReadGlobalInt("GLOBAL", "AUDIOCLIPINTERPX", 0));
  TExportSettings s;
  s.FileName = h.Path("q.wav");
  s.Format = std::make_shared<TAudioFormat>();
  s.EndTick = 240;
  s.Tail = 5;
  s.Progress = [](const std::string&, int, double) { return true; };
  const bool ok = h.Seq->ExportAudio(s);
  h.Seq->Synth = &h.Tones;
  CloseGlobalIni();
  ASSERT_TRUE(ok);
  EXPECT_EQ(AudioClipQuality(), cqCubic) << "put back after the export";
  EXPECT_EQ(OfflineRenderCount(), 0);
  EXPECT_EQ(FileBytes(ini), before);
  // The flush runs outside the song's slices; every song and tail slice is raised.
  // 1 s of song in 44-frame slices (1003) and the tail: the note starting at
  // the end is released there, and 100 ms (101 slices) of quiet end it.
  const size_t flush = 3001;
  ASSERT_NEAR(static_cast<double>(spy.Qualities.size()), flush + 1003 + 101, 1.0);
  for (size_t i = 0; i < spy.Qualities.size(); ++i) {
    const bool raised = i >= flush;
    ASSERT_EQ(spy.Qualities[i], raised ? cqSpline : cqCubic) << i;
    ASSERT_EQ(spy.Counts[i], raised ? 1 : 0) << i;
  }
  SetAudioClipQuality(cqLinear);
}

// The dialog proposes the folder of the last export (kept in the settings),
// not the song's own folder, which may be read-only.
TEST(SequencerExport, TheDialogProposesTheLastExportFolder) {
  TExportSong h;
  OpenGlobalIni(h.Path("settings.ini"));
  std::filesystem::create_directories(h.Path("song"));
  std::filesystem::create_directories(h.Path("exports"));
  h.Seq->FileName = h.Path("song/tune.mid");
  h.Ui->QueueDialog(true, {{"FileName", h.Path("exports/first.wav")}, {"EndTick", "720"}});
  ASSERT_TRUE(h.Seq->ExportAudioCommand());
  h.Ui->QueueDialog(true, {{"EndTick", "720"}});  // the proposed name taken as it is
  ASSERT_TRUE(h.Seq->ExportAudioCommand());
  EXPECT_TRUE(std::filesystem::exists(h.Path("exports/tune.wav")));
  EXPECT_FALSE(std::filesystem::exists(h.Path("song/tune.wav")));
  CloseGlobalIni();
}

}  // namespace
