// Import, project save and project open of dense songs of 1,000,000 events:
// one track of 1,000,000 events, and 16 tracks of 62,500. Notes overlap (up
// to eight sound at once) and their note-offs fall between later note-ons.
// The song-file form and the sequencer (the program's own paths) are both timed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "engine/AudioLock.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/ProjectFile.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"

namespace fs = std::filesystem;

namespace {

// ZARVO_BENCH_EVENTS sets a smaller total, to time the slow paths of an older build.
int Events() {
  const char* v = std::getenv("ZARVO_BENCH_EVENTS");
  return v && std::atoi(v) > 0 ? std::atoi(v) : 1000000;
}

// A repeatable pseudo-random sequence (the same file on every run).
struct TLcg {
  uint32_t State;
  uint32_t Next() {
    State = State * 1664525u + 1013904223u;
    return State >> 8;
  }
};

struct TFiles {
  int Tracks;
  fs::path Dir;
  std::string Mid, Cmc;
  explicit TFiles(int tracks) : Tracks(tracks) {
    Dir = fs::temp_directory_path() / ("zarvo_bench_" + std::to_string(::getpid()) + "_" + std::to_string(tracks));
    Mid = (Dir / "dense.mid").string();
    Cmc = (Dir / "dense.cmc").string();
    fs::create_directories(Dir);
    const int notesPerTrack = Events() / 2 / tracks;
    TMidiData m;
    m.AddPortMeta = false;
    m.NewFile();
    m.SetPPQN(480);
    m.FileName = Mid;
    m.NewTrackMaxEvents = 2 * notesPerTrack + 16;
    m.AddTrack(0);
    uint8_t tempo[3] = {0x07, 0xA1, 0x20};
    m.GetTrack(0)->AddMetaEvent(0, 0x51, 3, tempo);
    for (int t = 0; t < tracks; ++t) {
      m.AddTrack(t + 1);
      TMidiTrackStream& s = *m.GetTrack(t + 1);
      TLcg rnd{static_cast<uint32_t>(t + 1)};
      // Note-offs wait here until the time line reaches them.
      std::multimap<int32_t, uint8_t> offs;
      int32_t time = 0;
      const uint8_t ch = static_cast<uint8_t>(t % 16);
      s.BeginUpdate();
      for (int i = 0; i < notesPerTrack; ++i) {
        time += static_cast<int32_t>(rnd.Next() % 31);  // 0–30 ticks to the next note-on
        while (!offs.empty() && offs.begin()->first <= time) {
          s.AddShortMessage(offs.begin()->first, static_cast<uint8_t>(0x80 | ch), offs.begin()->second, 0);
          offs.erase(offs.begin());
        }
        // Distinct keys among the sounding notes, so every note-off closes its own note.
        uint8_t key = static_cast<uint8_t>(24 + (i % 8) * 9 + rnd.Next() % 9);
        s.AddShortMessage(time, static_cast<uint8_t>(0x90 | ch), key, static_cast<uint8_t>(40 + rnd.Next() % 80));
        offs.emplace(time + 1 + static_cast<int32_t>(rnd.Next() % 120), key);  // 1–120 ticks long
      }
      for (auto& [at, key] : offs) s.AddShortMessage(at, static_cast<uint8_t>(0x80 | ch), key, 0);
      s.EndUpdate();
    }
    m.SaveToFile();
    TSongFileData song;
    LoadMidiFile(Mid, song);
    SaveProjectFile(song, Cmc, false);
  }
  ~TFiles() { fs::remove_all(Dir); }
};

TFiles& Files(int tracks) {
  static std::map<int, std::unique_ptr<TFiles>> all;
  auto& f = all[tracks];
  if (!f) f = std::make_unique<TFiles>(tracks);
  return *f;
}

// ---- the song-file form --------------------------------------------------------------

void BM_ImportMidiFile(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TSongFileData song;
    LoadMidiFile(f.Mid, song);
    benchmark::DoNotOptimize(song.EventCount());
    state.counters["events"] = static_cast<double>(song.EventCount());
  }
}
BENCHMARK(BM_ImportMidiFile)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveProject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  TSongFileData song;
  LoadMidiFile(f.Mid, song);
  std::string out = (f.Dir / "save.cmc").string();
  for (auto _ : state) SaveProjectFile(song, out, false);
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_SaveProject)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenProject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    TSongFileData song;
    LoadProjectFile(f.Cmc, song);
    benchmark::DoNotOptimize(song.EventCount());
  }
}
BENCHMARK(BM_OpenProject)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportMidiFile(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  TSongFileData song;
  LoadMidiFile(f.Mid, song);
  std::string out = (f.Dir / "export.mid").string();
  for (auto _ : state) WriteMidiFile(song, out, TMidiExportLayout::TracksAsTheyAre);
}
BENCHMARK(BM_ExportMidiFile)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the sequencer: what the program's import, save and open do ----------------------

void BM_SequencerImportMidi(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  TSequencer seq;
  for (auto _ : state) ImportMidiIntoSequencer(f.Mid, seq);
  DeliverPostsToGui();
}
BENCHMARK(BM_SequencerImportMidi)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SequencerSaveProject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  TSequencer seq;
  ImportMidiIntoSequencer(f.Mid, seq);
  TSongFileData kept;
  std::string out = (f.Dir / "seqsave.cmc").string();
  for (auto _ : state) SaveSequencerProject(seq, kept, out, false);
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
  DeliverPostsToGui();
}
BENCHMARK(BM_SequencerSaveProject)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_SequencerOpenProject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  std::string file = (f.Dir / "seqopen.cmc").string();
  {
    TSequencer seq;
    ImportMidiIntoSequencer(f.Mid, seq);
    TSongFileData kept;
    SaveSequencerProject(seq, kept, file, false);
  }
  TSequencer seq;
  for (auto _ : state) {
    TSongFileData kept;
    LoadSequencerProject(file, seq, kept);
  }
  DeliverPostsToGui();
}
BENCHMARK(BM_SequencerOpenProject)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
