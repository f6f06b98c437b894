// MIDI files of unusual shape through the program's import into a sequencer
// and the sequencer's teardown: 100,000 note-on/note-off pairs that each begin
// and end on one tick (as drum tracks write them), and 4,000 empty tracks.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "sequencer/SequencerSongFile.h"

namespace fs = std::filesystem;

namespace {

std::string Be(uint32_t v, int n) {
  std::string s;
  for (int i = n - 1; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

std::string Chunk(const std::string& body) { return "MTrk" + Be(static_cast<uint32_t>(body.size()), 4) + body; }

std::string Header(uint32_t tracks) { return "MThd" + Be(6, 4) + Be(1, 2) + Be(tracks, 2) + Be(96, 2); }

struct TFile {
  std::string Name;
  explicit TFile(const std::string& kind, const std::string& bytes) {
    fs::path dir = fs::temp_directory_path() / ("zarvo_bench_midi_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Name = (dir / (kind + ".mid")).string();
    std::ofstream(Name, std::ios::binary) << bytes;
  }
  ~TFile() { fs::remove_all(fs::path(Name).parent_path()); }
};

// One drum track: pairs of a note-on and its note-off at the same tick, all on one tick.
std::string SameTickPairs(int pairs) {
  std::string body;
  for (int i = 0; i < pairs; ++i) body += std::string("\0\x99\x24\x64\0\x89\x24\0", 8);
  body += std::string("\0\xFF\x2F\0", 4);
  return Header(2) + Chunk(std::string("\0\xFF\x2F\0", 4)) + Chunk(body);
}

std::string EmptyTracks(int tracks) {
  std::string s = Header(static_cast<uint32_t>(tracks));
  for (int i = 0; i < tracks; ++i) s += Chunk(std::string("\0\xFF\x2F\0", 4));
  return s;
}

void ImportAndTearDown(benchmark::State& state, const std::string& file) {
  ScopedHeadlessUi ui;
  for (auto _ : state) {
    TSequencer seq;
    ImportMidiIntoSequencer(file, seq);
    benchmark::DoNotOptimize(seq.Modified);
  }
  DeliverPostsToGui();
}

void BM_ImportSameTickNotePairs(benchmark::State& state) {
  TFile f("pairs", SameTickPairs(static_cast<int>(state.range(0))));
  ImportAndTearDown(state, f.Name);
}
BENCHMARK(BM_ImportSameTickNotePairs)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportEmptyTracks(benchmark::State& state) {
  TFile f("tracks", EmptyTracks(static_cast<int>(state.range(0))));
  ImportAndTearDown(state, f.Name);
}
BENCHMARK(BM_ImportEmptyTracks)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
