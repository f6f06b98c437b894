// Import, project save and project open of a song with 1,000,000 events.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "sequencer/MidiFileExport.h"
#include "sequencer/MidiFileImport.h"
#include "sequencer/ProjectFile.h"

namespace fs = std::filesystem;

namespace {

constexpr int kTracks = 4;
constexpr int kNotesPerTrack = 125000;  // a note-on and a note-off each: 1,000,000 events

struct TFiles {
  fs::path Dir = fs::temp_directory_path() / ("zarvo_bench_" + std::to_string(::getpid()));
  std::string Mid = (Dir / "big.mid").string();
  std::string Cmc = (Dir / "big.cmc").string();
  TFiles() {
    fs::create_directories(Dir);
    TMidiData m;
    m.AddPortMeta = false;
    m.NewFile();
    m.SetPPQN(480);
    m.FileName = Mid;
    m.NewTrackMaxEvents = 2 * kNotesPerTrack + 16;
    m.AddTrack(0);
    uint8_t tempo[3] = {0x07, 0xA1, 0x20};
    m.GetTrack(0)->AddMetaEvent(0, 0x51, 3, tempo);
    for (int t = 0; t < kTracks; ++t) {
      m.AddTrack(t + 1);
      TMidiTrackStream& s = *m.GetTrack(t + 1);
      s.BeginUpdate();
      for (int i = 0; i < kNotesPerTrack; ++i) {
        uint8_t key = static_cast<uint8_t>(36 + (i * 7 + t) % 48);
        s.AddShortMessage(i * 60, static_cast<uint8_t>(0x90 | t), key, 100);
        s.AddShortMessage(i * 60 + 50, static_cast<uint8_t>(0x80 | t), key, 0);
      }
      s.EndUpdate();
    }
    m.SaveToFile();
    TSongFileData song;
    LoadMidiFile(Mid, song);
    SaveProjectFile(song, Cmc, false);
  }
  ~TFiles() { fs::remove_all(Dir); }
};

TFiles& Files() {
  static TFiles f;
  return f;
}

void BM_ImportMidiFile(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files();
  for (auto _ : state) {
    TSongFileData song;
    LoadMidiFile(f.Mid, song);
    benchmark::DoNotOptimize(song.EventCount());
    state.counters["events"] = static_cast<double>(song.EventCount());
  }
}
BENCHMARK(BM_ImportMidiFile)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveProject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files();
  TSongFileData song;
  LoadMidiFile(f.Mid, song);
  std::string out = (f.Dir / "save.cmc").string();
  for (auto _ : state) SaveProjectFile(song, out, false);
  state.counters["bytes"] = static_cast<double>(fs::file_size(out));
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenProject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files();
  for (auto _ : state) {
    TSongFileData song;
    LoadProjectFile(f.Cmc, song);
    benchmark::DoNotOptimize(song.EventCount());
  }
}
BENCHMARK(BM_OpenProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportMidiFile(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files();
  TSongFileData song;
  LoadMidiFile(f.Mid, song);
  std::string out = (f.Dir / "export.mid").string();
  for (auto _ : state) WriteMidiFile(song, out, TMidiExportLayout::TracksAsTheyAre);
}
BENCHMARK(BM_ExportMidiFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
