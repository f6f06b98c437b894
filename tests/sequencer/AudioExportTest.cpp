// Audio export: the writers' bytes, the render's trimming, mix-down and
// normalising, sample mode, Stop, write failures and missing codecs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "ExportTestSupport.h"
#include "audio/ACMConvertor.h"
#include "audio/CodecLibraries.h"
#include "audio/ExportFormat.h"
#include "audio/WaveEditorLink.h"
#include "song/SongAudioPool.h"
#include "sequencer/AudioExport.h"
#include "sequencer/ExportWriter.h"

namespace {

std::shared_ptr<TAudioFormat> PcmFormat(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t extra = 0) {
  auto f = std::make_shared<TAudioFormat>();
  MakePCMWaveFormat(channels, rate, bits, f->PCMFormat);
  f->PCMFormat.ExtraSize = extra;
  return f;
}

std::vector<uint8_t> WriteValues(const TAudioFormat& format, const std::vector<float>& values, int32_t note = -1) {
  TMemoryStream out;
  auto w = OpenExportWriter(format);
  w->UnityNote = note;
  w->Begin(out);
  w->Write(values.data(), values.size(), out);
  w->Finish(out);
  return out.Bytes();
}

struct TPcmCase {
  uint16_t Channels, Bits, Extra;
  std::vector<float> In;
  size_t HeaderSize;
  std::vector<uint8_t> Data;
};

TEST(ExportWriter, PcmBytesAndHeaders) {
  const TPcmCase cases[] = {
      {2, 16, 0, {1.0f, -1.0f}, 44, {0xFF, 0x7F, 0x00, 0x80}},
      {1, 8, 0, {0.0f, 1.0f, -1.0f}, 44, {128, 255, 0}},
      {2, 16, 2, {0.5f, -0.5f}, 48, {0x00, 0x40, 0x00, 0xC0}},
      {1, 24, 0, {1.0f, -1.0f}, 44, {0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80}},
  };
  for (const TPcmCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Bits << " bits, " << c.Extra << " extra");
    const auto b = WriteValues(*PcmFormat(c.Channels, 44100, c.Bits, c.Extra), c.In);
    ASSERT_EQ(b.size(), c.HeaderSize + c.Data.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(U32At(b, 4), b.size() - 8);
    EXPECT_EQ(U32At(b, 16), c.Extra ? 18u + c.Extra : 16u);
    EXPECT_EQ(std::string(b.begin() + static_cast<long>(c.HeaderSize) - 8, b.begin() + static_cast<long>(c.HeaderSize) - 4), "data");
    EXPECT_EQ(U32At(b, c.HeaderSize - 4), c.Data.size());
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + static_cast<long>(c.HeaderSize), b.end()), c.Data);
  }
}

TEST(ExportWriter, SamplerChunkCarriesTheUnityNote) {
  const auto b = WriteValues(*PcmFormat(2, 44100, 16), {0.25f, 0.25f}, 48);
  ASSERT_EQ(b.size(), 44u + 4 + 8 + 36);
  EXPECT_EQ(U32At(b, 4), b.size() - 8);
  EXPECT_EQ(U32At(b, 40), 4u);  // the data chunk is not grown by it
  EXPECT_EQ(std::string(b.begin() + 48, b.begin() + 52), "smpl");
  EXPECT_EQ(U32At(b, 52), 36u);
  for (size_t i = 0; i < 36; ++i) EXPECT_EQ(b[56 + i], i == 12 ? 48 : 0) << i;
}

// A song: a level card sounding velocity 64 from 1 s to 2 s (120 BPM, 120 TPQN).
struct TLevelSong : TExportHarness {
  TLevelSong() {
    Tones.AddToneCard(1, TToneCard::TSound::Level);
    AddClip(AddTrack(ttSynth, 1, 0), 0, {{240, 60, 64, 240}});
  }
  TExportSettings Settings(const std::string& name, std::shared_ptr<TAudioFormat> f) {
    TExportSettings s;
    s.FileName = Path(name);
    s.Format = std::move(f);
    s.EndTick = 720;
    s.Progress = [](const std::string&, int, double) { return true; };
    return s;
  }
};

struct TWave {
  uint16_t Channels = 0;
  std::vector<int16_t> Samples;
};
TWave ReadPcm16(const std::string& path) {
  TWave w;
  const auto b = FileBytes(path);
  if (b.size() < 44) return w;
  w.Channels = static_cast<uint16_t>(b[22]);
  for (size_t i = 44; i + 1 < 44 + U32At(b, 40) && i + 1 < b.size(); i += 2) w.Samples.push_back(I16At(b, i));
  return w;
}

TEST(AudioExport, RenderTrimMixAndNormalise) {
  struct TCase {
    const char* Name;
    uint16_t Channels;
    bool Skip, Normalise;
    int32_t End, Tail;
    size_t Frames;      // frames written
    int16_t FirstValue; // the first frame's left value
    int16_t Peak;
  };
  const int16_t level = static_cast<int16_t>(std::nearbyint(64.0f / 127.0f * 32768.0f));
  const TCase cases[] = {
      // 720 ticks = 3 s of 44-frame slices plus the tail's 10 and one more.
      {"plain", 2, false, false, 720, 10, 0, 0, level},
      {"mono halves the samples", 1, false, false, 720, 10, 0, 0, level},
      {"normalised to full scale", 2, false, true, 720, 10, 0, 0, 32767},
      {"skip silence starts at the sound", 2, true, false, 720, 10, 44100, level, level},
      // One slice, then the tail: nothing sounded, so it ends after 100 ms of quiet.
      {"start 0, end 0, tail 0: one slice and the quiet run", 2, false, false, 0, 0, 101 * 44, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TLevelSong h;
    TExportSettings s = h.Settings("out.wav", PcmFormat(c.Channels, 44100, 16));
    s.SkipSilence = c.Skip;
    s.Normalise = c.Normalise;
    s.EndTick = c.End;
    s.Tail = c.Tail;
    ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
    const TWave w = ReadPcm16(s.FileName);
    ASSERT_EQ(w.Channels, c.Channels);
    const size_t frames = w.Samples.size() / c.Channels;
    if (c.Frames) {
      EXPECT_NEAR(static_cast<double>(frames), static_cast<double>(c.Frames), c.Skip ? 88.0 : 0.0);
    } else {
      // The whole range: 3 s in slices of 44 frames, plus 11 tail slices.
      EXPECT_NEAR(static_cast<double>(frames), 3.0 * 44100 + 11 * 44, 2 * 44);
    }
    int16_t peak = 0;
    for (int16_t v : w.Samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
    EXPECT_EQ(peak, c.Peak);
    if (!w.Samples.empty()) {
      EXPECT_EQ(w.Samples[0], c.FirstValue);
    }
    if (c.Skip) {
      EXPECT_EQ(w.Samples.back(), c.Peak) << "trailing silence is cut";
    }
    EXPECT_EQ(h.Tones.OfflineBegun, 1);
    EXPECT_EQ(h.Tones.OfflineEnded, 1);
  }
}

// A string note: a sine that fades over its release after the note-off.
struct TStringSong : TExportHarness {
  TToneCard* Card;
  TStringSong(int32_t noteTicks, double releaseMs) {
    Card = Tones.AddToneCard(1, TToneCard::TSound::Sine);
    Card->Frequency = 440.0;
    Card->ReleaseMs = releaseMs;
    AddClip(AddTrack(ttSynth, 1, 0), 0, {{0, 60, 127, noteTicks}});
  }
  TWave Export(int32_t endTick, int32_t tail, int32_t tailLimit, bool normalise = false) {
    TExportSettings s;
    s.FileName = Path("string.wav");
    s.Format = PcmFormat(1, 44100, 16);
    s.EndTick = endTick;
    s.Tail = tail;
    s.TailLimit = tailLimit;
    s.Normalise = normalise;
    s.Progress = [](const std::string&, int, double) { return true; };
    EXPECT_TRUE(ExportSequencerAudio(*Seq, s));
    return ReadPcm16(s.FileName);
  }
};

int16_t PeakIn(const TWave& w, double fromSeconds, double toSeconds) {
  int16_t peak = 0;
  for (size_t i = static_cast<size_t>(fromSeconds * 44100); i < static_cast<size_t>(toSeconds * 44100) && i < w.Samples.size(); ++i)
    peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(w.Samples[i])));
  return peak;
}

// After the song's end the last notes get note-offs, not a reset: they fade
// over their release, and the render goes on until 100 ms of quiet, at least
// Tail, at most TailLimit. 120 BPM, 120 TPQN: 240 ticks are 1 s.
TEST(AudioExport, TheLastNotesRingOutAfterTheEnd) {
  struct TCase {
    const char* Name;
    int32_t NoteTicks, EndTick;
    double ReleaseMs;
    int32_t Tail, TailLimit;
    bool Normalise;
    double Seconds;  // the file's length
  } cases[] = {
      {"the note-off is the song's last event", 240, 240, 500, 0, 30000, false, 1.0 + 0.5 + 0.1},
      {"normalised", 240, 240, 500, 0, 30000, true, 1.0 + 0.5 + 0.1},
      {"a note held past the end gets its note-off there", 480, 240, 500, 0, 30000, false, 1.0 + 0.5 + 0.1},
      {"a release longer than the limit stops at it", 240, 240, 100000, 0, 300, false, 1.0 + 0.3},
      {"a longer Tail is kept", 240, 240, 500, 2000, 30000, false, 1.0 + 2.0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TStringSong h(c.NoteTicks, c.ReleaseMs);
    const TWave w = h.Export(c.EndTick, c.Tail, c.TailLimit, c.Normalise);
    EXPECT_NEAR(static_cast<double>(w.Samples.size()), c.Seconds * 44100, 6 * 44);
    const int16_t held = PeakIn(w, 0.5, 0.9);
    ASSERT_GT(held, 10000);
    // Still sounding a tenth of a second after the end, fading.
    const int16_t after = PeakIn(w, 1.1, 1.2);
    EXPECT_GT(after, held / 2);
    if (c.ReleaseMs < 1000) {
      EXPECT_LT(after, held);
      EXPECT_EQ(PeakIn(w, 1.51, c.Seconds + 1), 0) << "quiet once the release is over";
    }
  }
}

// The export that ends with the note-off holds what a render running on past
// it (as playback does) holds, sample for sample, up to its quiet end.
TEST(AudioExport, TheReleaseAfterTheEndIsThatOfPlayback) {
  TWave a, b;
  {
    TStringSong ended(240, 500);
    a = ended.Export(240, 0, 30000);
  }
  {
    TStringSong running(240, 500);
    b = running.Export(960, 0, 30000);
  }
  ASSERT_GT(a.Samples.size(), 66150u);
  ASSERT_GE(b.Samples.size(), a.Samples.size());
  for (size_t i = 0; i < a.Samples.size(); ++i) ASSERT_EQ(a.Samples[i], b.Samples[i]) << "frame " << i;
}

TEST(AudioExport, MonoAndStereoHoldTheSameFrames) {
  TLevelSong h;
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, h.Settings("st.wav", PcmFormat(2, 44100, 16))));
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, h.Settings("mo.wav", PcmFormat(1, 44100, 16))));
  const TWave st = ReadPcm16(h.Path("st.wav")), mo = ReadPcm16(h.Path("mo.wav"));
  ASSERT_EQ(mo.Samples.size() * 2, st.Samples.size());
  for (size_t i = 0; i < mo.Samples.size(); ++i) ASSERT_EQ(mo.Samples[i], st.Samples[2 * i]) << i;
}

// A stopped export writes nothing in place of its target: the file that was
// there stays as it was, no part-file is left, and the user is told.
TEST(AudioExport, StopKeepsTheTargetAsItWasAndSaysSo) {
  struct TCase {
    const char* Name;
    bool Normalise;
    const char* StopAt;  // the stage whose first report answers Stop
  } cases[] = {
      {"render", false, "render"},
      {"normalised render", true, "render"},
      {"encode of a normalised render", true, "encode"},
  };
  for (const TCase& c : cases) {
    for (bool existed : {true, false}) {
      SCOPED_TRACE(testing::Message() << c.Name << (existed ? ", over a file" : ", no file before"));
      TLevelSong h;
      TExportSettings s = h.Settings("stop.wav", PcmFormat(2, 44100, 16));
      if (existed) std::ofstream(s.FileName) << "the user's file";
      s.Normalise = c.Normalise;
      const std::string stopAt = c.StopAt;
      s.Progress = [stopAt](const std::string& stage, int, double) { return stage != stopAt; };
      EXPECT_FALSE(ExportSequencerAudio(*h.Seq, s));
      if (existed) {
        const auto b = FileBytes(s.FileName);
        EXPECT_EQ(std::string(b.begin(), b.end()), "the user's file");
      } else {
        EXPECT_FALSE(std::filesystem::exists(s.FileName));
      }
      size_t files = 0;
      for (const auto& e : std::filesystem::directory_iterator(h.Dir)) files += e.is_regular_file();
      EXPECT_EQ(files, existed ? 1u : 0u) << "no part-file is left";
      const auto infos = h.Ui->Texts(HeadlessUiServices::TCallKind::Info);
      ASSERT_EQ(infos.size(), 1u);
      EXPECT_NE(infos[0].find("stopped"), std::string::npos) << infos[0];
      EXPECT_NE(infos[0].find(s.FileName), std::string::npos) << infos[0];
    }
  }
}

// A stream that fails once it has taken a number of bytes.
class TFailingStream : public TStream {
 public:
  TFailingStream(TStream& inner, int64_t limit) : Inner_(inner), Left_(limit) {}
  size_t Read(void* b, size_t n) override { return Inner_.Read(b, n); }
  size_t Write(const void* b, size_t n) override {
    if (static_cast<int64_t>(n) > Left_) throw EStreamError("No space left on device");
    Left_ -= static_cast<int64_t>(n);
    return Inner_.Write(b, n);
  }
  int64_t GetPosition() const override { return Inner_.GetPosition(); }
  void SetPosition(int64_t p) override { Inner_.SetPosition(p); }
  int64_t GetSize() const override { return Inner_.GetSize(); }

 private:
  TStream& Inner_;
  int64_t Left_;
};

TEST(AudioExport, AWriteErrorKeepsTheOldFileAndIsReportedOnce) {
  uint64_t wholeRender = 0;  // frames of a complete export, flush included
  {
    TLevelSong h;
    ASSERT_TRUE(ExportSequencerAudio(*h.Seq, h.Settings("whole.wav", PcmFormat(2, 44100, 16))));
    wholeRender = h.Tones.Frame;
  }
  for (const auto& [kind, normalise] : {std::pair{akPcm, false}, {akSndFile, false}, {akPcm, true}}) {
    SCOPED_TRACE(testing::Message() << kind << (normalise ? " normalised" : ""));
    TLevelSong h;
    const std::string target = h.Path("keep.wav");
    { std::ofstream(target) << "the user's file"; }
    auto f = PcmFormat(2, 44100, 16);
    if (kind == akSndFile) f->ApplyPreset(25);
    SetExportStreamWrapper([](TStream& s) { return std::make_unique<TFailingStream>(s, 20000); });
    TExportSettings settings = h.Settings("keep.wav", f);
    settings.Normalise = normalise;
    const bool ok = ExportSequencerAudio(*h.Seq, settings);
    SetExportStreamWrapper(nullptr);
    EXPECT_FALSE(ok);
    const auto errors = h.Ui->Texts(HeadlessUiServices::TCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Write Error"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("No space left on device"), std::string::npos) << errors[0];
    const auto b = FileBytes(target);
    EXPECT_EQ(std::string(b.begin(), b.end()), "the user's file");
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(h.Dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file is left";
    EXPECT_EQ(h.Tones.OfflineEnded, 1);
    // Written while it renders, the export stops rendering at the failure.
    if (!normalise) {
      EXPECT_LT(h.Tones.Frame + 1000 * 44, wholeRender);
    }
  }
}

// Files in a folder, its own temporary ones included.
size_t FilesIn(const std::string& folder) {
  size_t files = 0;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) files += e.is_regular_file();
  return files;
}

TEST(AudioExport, ARenderLongerThanTheLimitIsRefusedBeforeAnythingIsWritten) {
  TLevelSong h;
  TExportSettings s = h.Settings("long.wav", PcmFormat(2, 44100, 16));
  s.Tail = 500;
  EXPECT_DOUBLE_EQ(ExportRenderLengthMs(*h.Seq, s), 3500.0);
  s.MaxLengthMs = 3000;
  EXPECT_FALSE(ExportSequencerAudio(*h.Seq, s));
  const auto errors = h.Ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("long.wav"), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("3.5 s, longer than the limit of 3.0 s"), std::string::npos) << errors[0];
  EXPECT_EQ(FilesIn(h.Dir), 0u);
  EXPECT_EQ(h.Tones.OfflineBegun, 0);
  // Sample mode renders once per key: three keys are three times as long.
  s.SampleMode = true;
  s.KeyMin = 36;
  s.KeyMax = 60;
  EXPECT_DOUBLE_EQ(ExportRenderLengthMs(*h.Seq, s), 3 * 3500.0);
  s.MaxLengthMs = 0;
  s.SampleMode = false;
  EXPECT_TRUE(ExportSequencerAudio(*h.Seq, s)) << "0: no limit";
}

// A write-protected target or folder is refused before the render, streamed
// or spooled (a normalised export rendered the whole song first), with the
// old file kept.
TEST(AudioExport, AWriteProtectedTargetIsRefusedBeforeTheRender) {
  for (const bool folder : {false, true})
    for (const bool normalise : {false, true}) {
      SCOPED_TRACE(std::string(folder ? "read-only folder" : "read-only file") + (normalise ? ", spooled" : ""));
      TLevelSong h;
      std::filesystem::create_directories(h.Path("out"));
      const std::string target = h.Path("out/keep.wav");
      { std::ofstream(target) << "the user's file"; }
      ::chmod((folder ? h.Path("out") : target).c_str(), folder ? 0555 : 0444);
      TExportSettings s = h.Settings("out/keep.wav", PcmFormat(2, 44100, 16));
      s.Normalise = normalise;
      EXPECT_FALSE(ExportSequencerAudio(*h.Seq, s));
      ::chmod(h.Path("out").c_str(), 0755);
      const auto errors = h.Ui->Texts(HeadlessUiServices::TCallKind::Error);
      ASSERT_EQ(errors.size(), 1u);
      EXPECT_NE(errors[0].find("write protected"), std::string::npos) << errors[0];
      EXPECT_EQ(h.Tones.OfflineBegun, 0) << "nothing was rendered";
      const auto b = FileBytes(target);
      EXPECT_EQ(std::string(b.begin(), b.end()), "the user's file");
    }
}

// The disk fills while the render goes on: the export ends with the reason,
// the old target stays, and neither the target's nor the spool's temporary
// file is left.
TEST(AudioExport, ADiskThatFillsEndsTheExportAndLeavesNoPartialFile) {
  for (const bool normalise : {false, true}) {
    SCOPED_TRACE(normalise ? "spooled" : "streamed");
    TLevelSong h;
    const std::string spool = h.Path("spool");
    std::filesystem::create_directory(spool);
    { std::ofstream(h.Path("keep.wav")) << "the user's file"; }
    TExportSettings s = h.Settings("keep.wav", PcmFormat(2, 44100, 16));
    s.Normalise = normalise;
    s.TempFolder = spool;
    int calls = 0;
    SetExportFreeSpaceProbe([&](const std::string&) -> int64_t { return ++calls > 3 ? 1 << 20 : 1LL << 40; });
    const bool ok = ExportSequencerAudio(*h.Seq, s);
    SetExportFreeSpaceProbe(nullptr);
    EXPECT_FALSE(ok);
    const auto errors = h.Ui->Texts(HeadlessUiServices::TCallKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("nearly full"), std::string::npos) << errors[0];
    const auto b = FileBytes(h.Path("keep.wav"));
    EXPECT_EQ(std::string(b.begin(), b.end()), "the user's file");
    EXPECT_EQ(FilesIn(h.Dir), 1u);
    EXPECT_EQ(FilesIn(spool), 0u);
    // The flush (about 3000 slices) and the first 1000 slices of the 3000 of the song.
    EXPECT_LT(h.Tones.Frame, 5000u * 44) << "it stopped rendering";
  }
}

TEST(AudioExport, WithoutLameAnMp3ExportEndsWithItsMessageAndNoFile) {
  InitCodecLibraries();
  if (!LameLoaded()) GTEST_SKIP() << "libmp3lame is not installed";
  TLevelSong h;
  auto f = std::make_shared<TAudioFormat>();
  f->ApplyPreset(13);
  ASSERT_EQ(f->Kind(), akLame);
  SetCodecLibraryEnabled(TCodecLibrary::Lame, false);
  const bool ok = ExportSequencerAudio(*h.Seq, h.Settings("song.mp3", f));
  SetCodecLibraryEnabled(TCodecLibrary::Lame, true);
  EXPECT_FALSE(ok);
  const auto infos = h.Ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].rfind("Error opening LAME MP3 encoding stream ", 0), 0u) << infos[0];
  EXPECT_FALSE(std::filesystem::exists(h.Path("song.mp3")));
  EXPECT_EQ(h.Tones.OfflineBegun, 0) << "the engine client was never suspended";
}

TEST(AudioExport, SampleModePassesAndZones) {
  struct TCase {
    int32_t Min, Max, Spacing;
    std::vector<std::pair<int32_t, int32_t>> Zones;
  } cases[] = {
      {36, 60, 12, {{0, 42}, {43, 54}, {55, 127}}},
      {60, 62, 0, {{0, 60}, {61, 61}, {62, 127}}},  // spacing 0 is taken as 1
      {0, 127, 99, {{0, 12}, {13, 36}, {37, 60}, {61, 84}, {85, 108}, {109, 127}}},  // at most 24
  };
  for (const TCase& c : cases) {
    const auto passes = SampleModePasses("/x/song.wav", c.Min, c.Max, c.Spacing);
    ASSERT_EQ(passes.size(), c.Zones.size());
    for (size_t i = 0; i < passes.size(); ++i) {
      EXPECT_EQ(passes[i].LowKey, c.Zones[i].first) << i;
      EXPECT_EQ(passes[i].HighKey, c.Zones[i].second) << i;
    }
  }
}

TEST(AudioExport, SampleModeRendersEachKeyTransposedIntoItsOwnFile) {
  TLevelSong h;
  TExportSettings s = h.Settings("inst.wav", PcmFormat(2, 44100, 16));
  s.SampleMode = true;
  s.KeyMin = 36;
  s.KeyMax = 60;
  s.Spacing = 12;
  s.SamplerBank = 1;
  s.EndTick = 480;
  std::vector<TSampleModePass> sunk;
  SetSampleModeSink([&](int32_t bank, const TSampleModePass& p, bool) {
    EXPECT_EQ(bank, 1);
    sunk.push_back(p);
  });
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
  SetSampleModeSink(nullptr);
  ASSERT_EQ(sunk.size(), 3u);
  const char* names[] = {"inst_C 3.wav", "inst_C 4.wav", "inst_C 5.wav"};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(sunk[i].FileName, h.Path(names[i]));
    const auto b = FileBytes(sunk[i].FileName);
    ASSERT_GT(b.size(), 100u);
    EXPECT_EQ(std::string(b.end() - 44, b.end() - 40), "smpl");
    EXPECT_EQ(b[b.size() - 36 + 12], 36 + 12 * i);
  }
  // The card heard the note transposed by 0, 12 and 24.
  std::vector<int> keys;
  for (const auto& e : h.Tones.Cards[1]->Events)
    if (e.Status == 0x90 && e.Data2 > 0) keys.push_back(e.Data1);
  EXPECT_EQ(keys, (std::vector<int>{60, 72, 84}));
  EXPECT_EQ(h.Seq->GlobalTranspose, 0);
}

// A 1 kHz sine through the WAVE codecs: sox decodes each to the source's
// length, pitch and level.
TEST(AudioExport, CodecExportsDecodeWithSox) {
  InitCodecLibraries();
  if (!ACMAvailable()) GTEST_SKIP() << "libsndfile is not loaded";
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is not installed";
  struct TCase {
    const char* Name;
    uint16_t Tag;
    uint32_t Rate;
    double LevelDb;  // tolerance
  } cases[] = {{"ima", kWaveFormatImaAdpcm, 44100, 1.0}, {"ms", kWaveFormatAdpcm, 44100, 1.0},
               // A speech codec: a tone of 8 samples a period comes back within 2 dB.
               {"gsm", kWaveFormatGsm610, 8000, 2.0},     {"ulaw", kWaveFormatMuLaw, 44100, 1.0},
               {"alaw", kWaveFormatALaw, 44100, 1.0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TExportHarness h;
    h.Tones.AddToneCard(1, TToneCard::TSound::Sine);
    h.AddClip(h.AddTrack(ttSynth, 1, 0), 0, {{0, 60, 64, 480}});  // 2 s
    auto f = std::make_shared<TAudioFormat>();
    f->ACMFormat = MakeCodecFormat(c.Tag, 1, c.Rate);
    f->SetKind(akAcm);
    ASSERT_EQ(f->Kind(), akAcm);
    TExportSettings s;
    s.FileName = h.Path(std::string(c.Name) + ".wav");
    s.Format = f;
    s.EndTick = 480;
    s.Progress = [](const std::string&, int, double) { return true; };
    ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
    const std::string stat = ShellOutput("sox '" + s.FileName + "' -n trim 0.1 1.5 stat 2>&1");
    auto value = [&](const std::string& key) {
      const size_t at = stat.find(key);
      return at == std::string::npos ? -1.0 : std::atof(stat.c_str() + stat.find(':', at) + 1);
    };
    EXPECT_NEAR(value("Rough   frequency"), 1000.0, 30.0) << stat;
    // A sine of amplitude 64/127 has an RMS of 0.356 (within 1 dB).
    EXPECT_NEAR(20 * std::log10(value("RMS     amplitude") / (64.0 / 127 / std::sqrt(2.0))), 0.0, c.LevelDb) << stat;
    // The note ends with the song: then 100 ms of quiet end the tail; the
    // codec's last block (up to 46 ms) may pad it.
    const std::string len = ShellOutput("soxi -D '" + s.FileName + "' 2>&1");
    EXPECT_GE(std::atof(len.c_str()), 2.0 + 0.101 - 0.005) << len;
    EXPECT_LE(std::atof(len.c_str()), 2.0 + 0.101 + 0.05) << len;
  }
}

}  // namespace

namespace {

TEST(AudioExport, ImportPutsTheFileIntoTheSongsAudioFilesOnce) {
  TLevelSong h;
  TExportSettings s = h.Settings("take.wav", PcmFormat(2, 44100, 16));
  s.Import = true;
  const int32_t before = h.Seq->AudioFiles->Count();
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
  EXPECT_EQ(h.Seq->AudioFiles->Count(), before + 1);
  EXPECT_GE(h.Seq->AudioFiles->FindFile(s.FileName), 0);
  EXPECT_EQ(h.Ui->Count(HeadlessUiServices::TCallKind::Info), 0u);
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
  EXPECT_EQ(h.Seq->AudioFiles->Count(), before + 1);
  const auto infos = h.Ui->Texts(HeadlessUiServices::TCallKind::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0].rfind("The audio you exported is already in the audio files.", 0), 0u) << infos[0];
}

// Pre-play sounds the range's end before the render; the file itself still
// starts at the range's start.
TEST(AudioExport, PrePlayRunsTheEndOfTheRangeFirst) {
  TLevelSong h;
  TExportSettings s = h.Settings("pre.wav", PcmFormat(2, 44100, 16));
  s.PrePlay = true;
  s.PrePlayFraction = 0.75f;
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
  int noteOns = 0;
  for (const auto& e : h.Tones.Cards[1]->Events) noteOns += e.Status == 0x90 && e.Data2 > 0;
  EXPECT_EQ(noteOns, 2);  // once in the pre-play (from tick 180), once in the render
  const TWave w = ReadPcm16(s.FileName);
  ASSERT_FALSE(w.Samples.empty());
  EXPECT_EQ(w.Samples[0], 0);
}


// A normalised export spools its render in the temporary folder it is given,
// also when the folder is written without its closing slash, under a name
// made for it alone; the spool goes when the export ends.
TEST(AudioExport, ANormalisedExportSpoolsInsideItsOwnTemporaryFolder) {
  TLevelSong h;
  const std::string spool = h.Path("spool");
  ASSERT_TRUE(std::filesystem::create_directory(spool));
  auto names = [](const std::string& folder) {
    std::vector<std::string> list;
    for (const auto& e : std::filesystem::directory_iterator(folder)) list.push_back(e.path().filename().string());
    return list;
  };
  TExportSettings s = h.Settings("normalised.wav", PcmFormat(2, 44100, 16));
  s.Normalise = true;
  s.TempFolder = spool;
  std::vector<std::string> whileRendering, besideIt;
  s.Progress = [&](const std::string& stage, int, double) {
    if (stage == "render" && whileRendering.empty()) {
      whileRendering = names(spool);
      for (const std::string& n : names(h.Dir))
        if (n.find("exporter") != std::string::npos) besideIt.push_back(n);
    }
    return true;
  };
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
  ASSERT_EQ(whileRendering.size(), 1u);
  EXPECT_EQ(whileRendering[0].rfind("exporter", 0), 0u) << whileRendering[0];
  EXPECT_TRUE(besideIt.empty()) << besideIt[0];
  EXPECT_TRUE(names(spool).empty());
  const TWave w = ReadPcm16(s.FileName);
  ASSERT_FALSE(w.Samples.empty());
  EXPECT_EQ(*std::max_element(w.Samples.begin(), w.Samples.end()), 32767);
}

// Ogg pages carry a random stream serial number and a checksum over it.
std::vector<uint8_t> WithoutOggSerials(std::vector<uint8_t> b) {
  for (size_t at = 0; at + 27 <= b.size() && std::memcmp(b.data() + at, "OggS", 4) == 0;) {
    std::fill(b.begin() + static_cast<long>(at) + 14, b.begin() + static_cast<long>(at) + 18, 0);
    std::fill(b.begin() + static_cast<long>(at) + 22, b.begin() + static_cast<long>(at) + 26, 0);
    const size_t segments = b[at + 26];
    size_t body = 0;
    for (size_t i = 0; i < segments && at + 27 + i < b.size(); ++i) body += b[at + 27 + i];
    at += 27 + segments + body;
  }
  return b;
}

// A song whose peak is exactly 1, so that a normalised export (the render
// spooled to a file, then encoded) must hold the bytes of a plain one (encoded
// while it renders): a full-scale level from 1 s, a sine from 2.5 s to 3 s, the
// silence between them longer than what skip silence holds in memory.
TEST(AudioExport, WrittenWhileRenderingTheBytesAreThoseOfTheSpooledExport) {
  InitCodecLibraries();
  auto preset = [](int i) {
    auto f = std::make_shared<TAudioFormat>();
    f->ApplyPreset(i);
    return f;
  };
  auto codec = [](uint16_t tag, uint16_t channels, uint32_t rate) {
    auto f = std::make_shared<TAudioFormat>();
    f->ACMFormat = MakeCodecFormat(tag, channels, rate);
    f->SetKind(akAcm);
    return f;
  };
  struct TCase {
    const char* Name;
    std::function<std::shared_ptr<TAudioFormat>()> Format;
    bool Available;
    const char* Ext;
    bool Skip, SampleMode = false;
  };
  const bool acm = ACMAvailable();
  const TCase cases[] = {
      {"pcm 16 stereo", [&] { return preset(0); }, true, ".wav", false},
      {"pcm 16 stereo, skip silence", [&] { return preset(0); }, true, ".wav", true},
      {"pcm 16 mono, skip silence", [&] { return preset(1); }, true, ".wav", true},
      {"pcm 8 mono 22 kHz", [&] { return PcmFormat(1, 22050, 8); }, true, ".wav", false},
      {"float stereo", [&] { return preset(9); }, true, ".wav", false},
      {"float mono, skip silence", [&] { return preset(10); }, true, ".wav", true},
      {"sample mode", [&] { return preset(0); }, true, ".wav", false, true},
      {"ima adpcm stereo", [&] { return codec(kWaveFormatImaAdpcm, 2, 44100); }, acm, ".wav", false},
      {"gsm mono 8 kHz, skip silence", [&] { return codec(kWaveFormatGsm610, 1, 8000); }, acm, ".wav", true},
      {"mp3 stereo", [&] { return preset(13); }, LameLoaded(), ".mp3", false},
      {"mp3 stereo, skip silence", [&] { return preset(13); }, LameLoaded(), ".mp3", true},
      {"ogg stereo", [&] { return preset(19); }, VorbisLoaded(), ".ogg", false},
      {"ogg mono, skip silence", [&] { return preset(20); }, VorbisLoaded(), ".ogg", true},
      {"aiff", [&] { return preset(25); }, SndFileLoaded(), ".aiff", false},
      {"flac, skip silence", [&] { return preset(29); }, SndFileLoaded(), ".flac", true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Available) continue;  // the codec library is not installed
    TExportHarness h;
    h.Tones.AddToneCard(1, TToneCard::TSound::Level);
    h.Tones.AddToneCard(2, TToneCard::TSound::Sine);
    h.AddClip(h.AddTrack(ttSynth, 1, 0), 0, {{240, 60, 127, 30}});
    h.AddClip(h.AddTrack(ttSynth, 2, 0), 0, {{600, 60, 80, 120}});
    std::vector<std::vector<std::string>> files(2);
    for (bool normalise : {false, true}) {
      TExportSettings s;
      s.FileName = h.Path(std::string(normalise ? "spooled" : "streamed") + c.Ext);
      s.Format = c.Format();
      s.EndTick = 840;
      s.Tail = 10;
      s.SkipSilence = c.Skip;
      s.Normalise = normalise;
      s.SampleMode = c.SampleMode;
      s.KeyMin = 60;
      s.KeyMax = 61;
      s.Spacing = 1;
      s.Progress = [](const std::string&, int, double) { return true; };
      ASSERT_TRUE(ExportSequencerAudio(*h.Seq, s));
      if (c.SampleMode) {
        for (const auto& p : SampleModePasses(s.FileName, s.KeyMin, s.KeyMax, s.Spacing))
          files[normalise].push_back(p.FileName);
      } else {
        files[normalise].push_back(s.FileName);
      }
    }
    ASSERT_EQ(files[0].size(), files[1].size());
    for (size_t i = 0; i < files[0].size(); ++i) {
      auto streamed = FileBytes(files[0][i]), spooled = FileBytes(files[1][i]);
      if (std::string(c.Ext) == ".ogg") {
        streamed = WithoutOggSerials(std::move(streamed));
        spooled = WithoutOggSerials(std::move(spooled));
      }
      ASSERT_GT(streamed.size(), 1000u) << files[0][i];
      EXPECT_TRUE(streamed == spooled) << files[0][i] << ": " << streamed.size() << " and " << spooled.size()
                                       << " bytes";
    }
  }
}

}  // namespace

TEST(AudioExport, AnImportedExportOpensInTheEditorOnlyWhenAsked) {
  TLevelSong h;
  ASSERT_NE(h.Seq->AudioFiles, nullptr);
  int opened = 0;
  WaveEditorOpenHook() = [&](TWaveFileObject&) { ++opened; };
  for (bool edit : {false, true}) {
    TExportSettings s = h.Settings(edit ? "edit.wav" : "plain.wav", PcmFormat(2, 44100, 16));
    s.Import = true;
    s.Edit = edit;
    EXPECT_TRUE(ExportSequencerAudio(*h.Seq, s));
    EXPECT_GE(h.Seq->AudioFiles->FindFile(s.FileName), 1) << edit;
    EXPECT_EQ(opened, edit ? 1 : 0) << edit;
  }
  WaveEditorOpenHook() = nullptr;
}
