// The sequencer's export commands: the dialog's values through the UI
// services, the menu command's refusal while playing, the one-step MP3 export.
#include <gtest/gtest.h>

#include <filesystem>

#include "ExportTestSupport.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/WavePlayBuffer.h"
#include "base/GlobalSettings.h"
#include "base/WorkerPool.h"
#include "sampler/SamplerBank.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/AudioExport.h"
#include "synthesis/SampleReaders.h"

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

TEST(SequencerExport, TheDialogsAnswerIsHeldToItsLimits) {
  struct TLimit {
    int32_t KeyMin, KeyMax, Spacing, Tail;
    int32_t WantKeyMin, WantKeyMax, WantSpacing, WantTail;
  } limits[] = {
      {-5, -9, 12, 10, 0, 0, 12, 10},
      {60, 48, 0, -3, 60, 60, 1, 0},
      {0, 0, 99, 0, 0, 0, 24, 0},
  };
  for (const TLimit& l : limits) {
    TExportSettings t;
    t.KeyMin = l.KeyMin, t.KeyMax = l.KeyMax, t.Spacing = l.Spacing, t.Tail = l.Tail;
    t.TailLimit = -1, t.SamplerBank = -2;
    std::string error;
    ASSERT_TRUE(CheckExportSettings(t, error)) << error;
    EXPECT_EQ(t.KeyMin, l.WantKeyMin);
    EXPECT_EQ(t.KeyMax, l.WantKeyMax);
    EXPECT_EQ(t.Spacing, l.WantSpacing);
    EXPECT_EQ(t.Tail, l.WantTail);
    EXPECT_EQ(t.TailLimit, 0);
    EXPECT_EQ(t.SamplerBank, 0);
  }
}

TEST(SequencerExport, ASettingOutOfRangeIsNamedAndChangesNothing) {
  struct TBad {
    const char* Name;
    float Fraction;
    int32_t Threads;
  } bad[] = {{"PrePlayFraction", 1.5f, 0}, {"PrePlayFraction", -0.25f, 0}, {"Threads", 0.0f, -1},
             {"Threads", 0.0f, TWorkerPool::kMaxThreads + 1}};
  for (const TBad& b : bad) {
    TExportSettings s;
    s.PrePlayFraction = b.Fraction;
    s.Threads = b.Threads;
    s.KeyMin = -5;
    std::string error;
    EXPECT_FALSE(CheckExportSettings(s, error));
    EXPECT_NE(error.find(b.Name), std::string::npos) << error;
    EXPECT_EQ(s.KeyMin, -5);
  }
}

TEST(SequencerExport, TheDialogProposesTheFolderAndExportsWithItsAnswers) {
  TExportSong h;
  h.Seq->WavFolder = h.Dir;
  const std::string target = h.Path("answer.wav");
  h.Ui->QueueDialogEdit<TExportAudioFields>([&](TExportAudioFields& f) {
    f.Settings.FileName = target;
    f.Settings.EndTick = 720;
    f.Settings.Tail = 10;
    f.Settings.Normalise = true;
  });
  ASSERT_TRUE(h.Seq->ExportAudioCommand());
  EXPECT_EQ(h.Ui->Texts(TSequencerExportKind::Dialog), std::vector<std::string>{"TExportAudioFields"});
  EXPECT_EQ(PeakOf(target), 32767) << "normalised as answered";
  EXPECT_EQ(h.Tones.OfflineBegun, 1);

  // Cancel writes nothing; a bad answer is said once and writes nothing.
  h.Ui->Clear();
  h.Ui->QueueDialogCancel<TExportAudioFields>();
  EXPECT_FALSE(h.Seq->ExportAudioDialog(h.Path("x/")));
  h.Ui->QueueDialogEdit<TExportAudioFields>([&](TExportAudioFields& f) {
    f.Settings.FileName = h.Path("bad.wav");
    f.Settings.Threads = -1;
  });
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
      bool RunDialog(std::type_index type, void* f) override {
        if (type == typeid(TExportAudioFields)) Proposed = static_cast<TExportAudioFields*>(f)->Settings.FileName;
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
  h.Ui->QueueDialogEdit<TExportAudioFields>([&](TExportAudioFields& f) { f.Settings.FileName = h.Path("p.wav"); });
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

// A rack that notes the audio-clip quality, the offline-render count and the
// quality a sampler set to linear plays at, each slice it renders.
class TQualitySpy : public TToneSynth {
 public:
  std::vector<int> Qualities, Counts, SamplerQualities;
  void RenderOfflineSlice(float* v, int32_t count) override {
    if (Qualities.size() < 100000) {
      Qualities.push_back(AudioClipQuality());
      Counts.push_back(OfflineRenderCount());
      SamplerQualities.push_back(EffectiveQuality(sqLinear));
    }
    TToneSynth::RenderOfflineSlice(v, count);
  }
};

// Each rendered slice of an export plays audio clips and samplers at the
// highest quality; the program's value is in memory only: afterwards it is
// back and the settings file is byte for byte what it was.
TEST(SequencerExport, SlicesRenderAtTheHighestQualityWithoutTouchingTheSettingsFile) {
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
    ASSERT_EQ(spy.SamplerQualities[i], raised ? sqPoint6 : sqLinear) << i;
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
  h.Ui->QueueDialogEdit<TExportAudioFields>([&](TExportAudioFields& f) {
    f.Settings.FileName = h.Path("exports/first.wav");
    f.Settings.EndTick = 720;
  });
  ASSERT_TRUE(h.Seq->ExportAudioCommand());
  // the proposed name taken as it is
  h.Ui->QueueDialogEdit<TExportAudioFields>([](TExportAudioFields& f) { f.Settings.EndTick = 720; });
  ASSERT_TRUE(h.Seq->ExportAudioCommand());
  EXPECT_TRUE(std::filesystem::exists(h.Path("exports/tune.wav")));
  EXPECT_FALSE(std::filesystem::exists(h.Path("song/tune.wav")));
  CloseGlobalIni();
}

}  // namespace
