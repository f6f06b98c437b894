// The render's thread count: the export dialog's setting reaches the rack,
// and `zarvo-batch render --threads N` writes the same file to the byte for
// every N (the card rendering ahead between the song's events), refusing a
// count that is not one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>

#include "../cards/support/GMRenderSupport.h"
#include "ExportTestSupport.h"
#include "audio/WaveFormat.h"
#include "base/WorkerPool.h"
#include "sequencer/AudioExport.h"
#include "sequencer/ExportAudioDialogModel.h"
#include "support/BatchRun.h"

namespace fs = std::filesystem;

namespace {

// The tone rack, also keeping the threads the render asked for as it began.
class TThreadsSynth : public TToneSynth {
 public:
  int32_t Threads = -1;
  void BeginOfflineRender(int32_t rate) override {
    Threads = OfflineRenderThreads();
    TToneSynth::BeginOfflineRender(rate);
  }
};

TEST(RenderThreads, TheExportDialogsThreadsReachTheRender) {
  TThreadsSynth rack;
  TExportHarness h;
  h.Seq->Synth = &rack;
  TExportDialogValues v;
  v.Threads = 3;
  v.FileName = h.Path("out.wav");
  TExportSettings s;
  s.Format = std::make_shared<TAudioFormat>();
  MakePCMWaveFormat(2, 44100, 16, s.Format->PCMFormat);
  FillExportSettings(v, 120, 240, s);
  // As the export command takes the dialog's answer.
  TExportSettings back = s;
  std::string error;
  ASSERT_TRUE(CheckExportSettings(back, error)) << error;
  back.Progress = [](const std::string&, int, double) { return true; };
  ASSERT_TRUE(ExportSequencerAudio(*h.Seq, back));
  EXPECT_EQ(rack.Threads, 3);
  EXPECT_EQ(rack.OfflineBegun, 1);

  for (int32_t bad : {-1, TWorkerPool::kMaxThreads + 1}) {
    SCOPED_TRACE(bad);
    TExportSettings kept = s;
    kept.Threads = bad;
    EXPECT_FALSE(CheckExportSettings(kept, error));
    EXPECT_NE(error.find("Threads"), std::string::npos) << error;
    EXPECT_EQ(kept.Threads, bad);
  }
  h.Seq->Synth = &h.Tones;
}

// Six seconds on all sixteen channels: three-note chords held across the
// next beat (about 90 voices at once), drums on channel 10; under the held
// notes a program change, volume and expression, a bend and back, short
// notes, and a tempo change.
std::string DenseSongCsv() {
  TCsvSong song;
  song.Tempo(500000);
  song.Add(1, 7 * kBeat + 200, "Tempo, 400000");
  for (int c = 0; c < 16; ++c) {
    const int t = song.AddTrack();
    if (c != 9) song.Program(t, c, 0, (c * 7 + 1) % 100);
    song.Control(t, c, 0, 10, 8 + (c * 53) % 112);
    for (int b = 0; b < 12; ++b) {
      const int vel = 50 + (b * 17 + c * 11) % 70;
      if (c == 9) {
        song.Note(t, 9, b * kBeat, kBeat / 4, b % 2 ? 38 : 36, vel);
        continue;
      }
      for (int d : {0, 4, 7}) song.Note(t, c, b * kBeat, 2 * kBeat + 40, 48 + (c * 5 + b * 3) % 24 + d, vel);
    }
    if (c == 2) song.Program(t, c, 5 * kBeat + 130, 40);
    if (c == 4) {
      song.Control(t, c, 3 * kBeat + 70, 7, 60);
      song.Control(t, c, 6 * kBeat + 310, 11, 90);
    }
    if (c == 0) {
      song.Bend(t, c, 2 * kBeat + 100, 12288);
      song.Bend(t, c, 4 * kBeat + 250, 8192);
    }
    if (c == 6)
      for (int b = 0; b < 24; ++b) song.Note(t, c, b * kBeat / 2 + 60, kBeat / 16, 84 + b % 5, 90);
  }
  return song.Csv();
}

std::string RenderThreadsBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The dense song as a MIDI file, rendered by `zarvo-batch render` with the
// small SoundFont.
struct TDenseSongRender {
  TGMTempDir Dir;
  std::string Common;
  // Empty when ready, else why the render cannot run here.
  std::string Prepare() {
    if (!fs::exists(kTimGM)) return std::string(kTimGM) + " is needed (scripts/setup)";
    const std::string mid = Dir.Path("song.mid");
    if (!MakeMidiFile(DenseSongCsv(), mid)) return "csvmidi is needed (scripts/setup)";
    Common = "render '" + mid + "' --soundfont '" + kTimGM + "' ";
    return "";
  }
  // Renders into name with options on threads threads ("": every core);
  // the run and the file's bytes.
  std::pair<batchrun::TRun, std::string> Render(const std::string& options, const std::string& name,
                                                const std::string& threads) {
    const std::string out = Dir.Path(name);
    const std::string option = threads.empty() ? "" : " --threads " + threads;
    batchrun::TRun r = batchrun::Batch(Dir.Path(""), Common + options + "'" + out + "'" + option);
    return {r, RenderThreadsBytes(out)};
  }
  // Every thread count writes the file of reference's one-thread render.
  void ExpectSameOn(const std::string& options, const std::string& reference, std::initializer_list<const char*> threads) {
    for (const char* n : threads) {
      SCOPED_TRACE(n);
      const auto [r, bytes] = Render(options, std::string("n") + n + ".wav", n);
      ASSERT_EQ(r.Code, 0) << r.Err;
      EXPECT_TRUE(bytes == reference) << "differs from the one-thread render";
    }
  }
};

TEST(RenderThreads, EveryThreadCountWritesTheSameFile) {
  TDenseSongRender song;
  if (const std::string why = song.Prepare(); !why.empty()) GTEST_SKIP() << why;
  const auto [one, reference] = song.Render("", "1.wav", "1");
  ASSERT_EQ(one.Code, 0) << one.Err;
  ASSERT_GT(reference.size(), 44u * 1000);
  song.ExpectSameOn("", reference, {"2", "3", "5", "6", ""});  // "": every core
  for (const char* bad : {"0", "x", "2x", "65"}) {
    SCOPED_TRACE(bad);
    const batchrun::TRun r = song.Render("", "bad.wav", bad).first;
    EXPECT_NE(r.Code, 0);
    EXPECT_NE(r.Err.find("zarvo-batch render: --threads takes 1..64: " + std::string(bad)), std::string::npos) << r.Err;
    EXPECT_FALSE(fs::exists(song.Dir.Path("bad.wav")));
  }
}

// A MIDI card wired into the General MIDI card sends it notes between the
// song's events, so the card renders block by block there: every thread
// count still writes the one-thread file, and the MIDI card is heard.
TEST(RenderThreads, AGeneralMidiCardFedByAMidiCardWritesTheSameFile) {
  TDenseSongRender song;
  if (const std::string why = song.Prepare(); !why.empty()) GTEST_SKIP() << why;
  const auto [plain, plainBytes] = song.Render("", "plain.wav", "1");
  ASSERT_EQ(plain.Code, 0) << plain.Err;
  const std::string arp = "--card InstrArpeggiator ";
  const auto [one, reference] = song.Render(arp, "1.wav", "1");
  ASSERT_EQ(one.Code, 0) << one.Err;
  ASSERT_FALSE(reference == plainBytes) << "the arpeggiator plays";
  song.ExpectSameOn(arp, reference, {"3", ""});  // "": every core
}

}  // namespace
