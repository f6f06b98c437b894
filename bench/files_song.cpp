// Import, project save and project open of dense songs of 1,000,000 events:
// one track of 1,000,000 events, and 16 tracks of 62,500. Notes overlap (up
// to eight sound at once) and their note-offs fall between later note-ons.
// The song-file form and the sequencer (the program's own paths) are both timed.
//
// Peak memory: each song-file benchmark also runs its operation once in a fresh
// process of this program (--peak), which resets the kernel's resident-set
// high-water mark first and reports how far the operation raised it, per event
// of the song (counter peak_B_per_event), and how long it took there
// (fresh_ms: the first touch of the memory the events take is counted, which
// on a virtual machine can cost more than the work itself). Save and export
// start from a song already imported, so their figure is what they add on top.
// --files <dir> <tracks> keeps a song's two files for a profiler's --peak runs.
//
// Figures for the 1M-event songs on a shared machine at load 24-34 (1 track /
// 16, wall time; each beside the previous build in turn): import 0.21-0.23 /
// 0.25-0.30 s (was 0.25-0.36 / 0.31-0.40), 89 / 83 B per event; open about
// 0.30 / 0.23 s (was 0.42 / 0.24), 93 / 86 B per event; save 0.53-0.58 s,
// 20 / 4 B per event; export 0.12-0.25 s. Instructions on the calling thread
// (callgrind, 1 track / 16): open 1377M / 1389M -> 698M / 724M (the second
// inflate, about 320M, now on its own thread), import 987M / 925M -> 613M / 608M.
// Save made the body whole and deflated it with zlib's level 3 (345 ms of its
// 420 at load 5); open inflated it twice. Now the body is made whole in
// reserved address space (huge pages, never copied as it grows) and stored by
// libdeflate in one call, a little smaller than zlib's level 3 made it; open
// inflates it once, whole, and gives back what the reader has passed. Beside
// the build before, in turn, at load 18-22 on 8 cores (1 track): save 398-426
// -> 165-250 ms, 5.84 -> 5.63 MB, peak 39-42 -> 37 B per event; open 203-217
// -> 117-130 ms, peak 94 B per event both; the body alone: libdeflate's store
// 80 ms, its inflate 24 ms, zlib's level 3 360 ms.
// The store now compresses eight pieces on their own threads into huge pages
// and joins them into the one stream (5.633 MB, 0.02 % more). On this shared
// machine at load 10-13, where the kernel's session groups give one program
// about one core whatever its threads, each beside the previous build in
// turn: the store alone 86-110 -> 69-103 ms wall (the calling thread 84-107
// -> 17-21 ms; all threads together about 20 % more CPU than one call, the
// walk of each piece's blocks); save 208-218 -> 192-279 ms, peak 37 -> 49 B
// per event; open unchanged. With cores free the store takes the time of one
// piece, about an eighth.
// December 19, load 6-7, 15 cores: save 92 / 105 ms (1 / 16 tracks), 49 / 37
// B per event; open 123 / 173 ms, 93 / 86 B per event; through the sequencer
// save 90 / 116 ms, open 115-258 / 188-267 ms (the 16-track open and, on a
// busy machine, the sequencer's open stay over 150 ms: the events' lists,
// RecalcTimes, NewEvent and fresh pages lead its profile). zlib's own
// deflate at level 1 in the same eight pieces, each ended by a full flush
// (BM_DeflateOnProjectBody/3, a conforming stream any reader inflates), takes
// 37-43 ms where the store takes 19-26 ms, about twice its processor time,
// and is 8 % larger (6.10 against 5.63 MB): the store keeps libdeflate and
// the walk over each piece's blocks.
// Against that walk, zlib's own deflate ending each piece with a full flush
// (no walk needed), 8 pieces at its level 1: 212-223 ms of CPU, 58-78 ms wall
// at load 16, 6.10 MB; libdeflate 83 ms and the walk about 32 ms of CPU,
// 41-45 ms wall, 5.63 MB. The walk stays.
// The body's chunk writer went over each clip's events four times and called
// the stream for each event; now a clip in order (as an import or an edit
// leaves it) is written in one pass, its note-offs waiting in a short sorted
// list, 16 KB to the stream at a time. Its instructions for the 1-track song
// (callgrind) 246M -> 144M. Beside the build before, in turn, at load 4-7
// (1 track / 16): the chunk's events 36-72 / 33-68 -> 17-52 / 25-52 ms,
// typically 50 / 50 -> 26 / 31 (its layout, 4-14 ms, unchanged); save 64-75 / 70-94 -> 51-63 / 59-67 ms,
// fresh 93-123 / 84-114 -> 82-99 / 59-69 ms, peak 49 / 37 -> 37 / 37 B per
// event; the sequencer's save 58-82 / 84-129 -> 72-83 / 69-89 ms; open
// unchanged (80-140 ms).
// A program that had already made and freed songs opened them far slower
// than a fresh one: the event pool's free list (last freed first) had come
// to run all over memory, so each record made was a cache miss and so was
// each event of the song read into those slots, at every later walk. Records
// now come from slabs in address order whatever order they were freed in,
// and an open walks the events once (the reader notes their order and times;
// lists take their storage over whole; a packed body is read into huge
// pages). Beside the build before, in turn, one run of Import|Open|Save each
// on 15 cores (1 track / 16), at load 3 / at load 21-22 (that one before the
// packed body's huge pages): open 246-258 /
// 242-246 -> 50-51 / 56 ms (294-390 / 272-546 -> 52-124 / 53-56), peak 93 /
// 86 -> 85 / 85 B per event; the sequencer's open 331-340 / 341-360 -> 71-72
// / 70-72 ms (407-640 / 347-394 -> 80-154 / 66-150); save 92-104 / 101-103
// -> 69-70 / 65-66 ms, 36 B per event both; the sequencer's save 119-132 /
// 98-140 -> 64-75 / 62-63 ms; import 149-165 / 218-251 -> 98-106 / 82-93 ms.
// The fresh process's open (fresh_ms) still swings between about 70 and 260
// ms with the first touch of new memory (the kernel clearing huge pages leads
// the slow runs), as before. Instructions of a fresh process's open
// (callgrind, 1 track / 16): 467M / 480M -> 358M / 354M, 201M of it the inflate.
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <zlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/UiServices.h"
#include "audio/cmpMidiData.h"
#include "engine/AudioLock.h"
#include "engine/WholeDeflate.h"
#include "engine/ZlibWrappers.h"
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
  bool Keep = false;
  explicit TFiles(int tracks, const fs::path& keepIn = {}) : Tracks(tracks), Keep(!keepIn.empty()) {
    Dir = Keep ? keepIn : fs::temp_directory_path() / ("zarvo_bench_" + std::to_string(::getpid()) + "_" + std::to_string(tracks));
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
  ~TFiles() {
    if (!Keep) fs::remove_all(Dir);
  }
};

TFiles& Files(int tracks) {
  static std::map<int, std::unique_ptr<TFiles>> all;
  auto& f = all[tracks];
  if (!f) f = std::make_unique<TFiles>(tracks);
  return *f;
}

// ---- peak memory --------------------------------------------------------------------------

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
int64_t StatusBytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line))
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::atoll(line.c_str() + n + 1) * 1024;
  return -1;
}

// Starts a new high-water mark at the current resident set; answers that set.
int64_t ResetPeak() {
  malloc_trim(0);
  std::ofstream("/proc/self/clear_refs") << "5";
  return StatusBytes("VmRSS");
}

// The child's side: runs one operation, prints "<peak bytes> <events>".
int MeasurePeak(const std::string& mode, const std::string& in, const std::string& out) {
  ScopedHeadlessUi ui;
  TSongFileData song;
  if (mode == "save" || mode == "export") LoadMidiFile(in, song);
  const int64_t base = ResetPeak();
  const auto start = std::chrono::steady_clock::now();
  if (mode == "import")
    LoadMidiFile(in, song);
  else if (mode == "open")
    LoadProjectFile(in, song);
  else if (mode == "save")
    SaveProjectFile(song, out, false);
  else if (mode == "export")
    WriteMidiFile(song, out, TMidiExportLayout::TracksAsTheyAre);
  else
    return 2;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  std::printf("%lld %lld %.1f\n", static_cast<long long>(StatusBytes("VmHWM") - base),
              static_cast<long long>(song.EventCount()), ms);
  return 0;
}

// The parent's side: the operation's peak in a fresh process, as counters.
void ReportPeak(benchmark::State& state, const std::string& mode, const std::string& in, const std::string& out = "-") {
  const std::string cmd = "/proc/" + std::to_string(::getpid()) + "/exe --peak " + mode + " '" + in + "' '" + out + "'";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return;
  long long peak = 0, events = 0;
  double ms = 0;
  const bool read = std::fscanf(p, "%lld %lld %lf", &peak, &events, &ms) == 3;
  ::pclose(p);
  if (!read || events <= 0) return;
  state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
  state.counters["peak_B_per_event"] = static_cast<double>(peak) / static_cast<double>(events);
  state.counters["fresh_ms"] = ms;
}

// ---- the song-file form --------------------------------------------------------------

// Freeing the song read is the next operation's business (a new song or the
// program's end), not the read's: it stays out of the timed part.
void FreeUntimed(benchmark::State& state, std::unique_ptr<TSongFileData>& song) {
  state.PauseTiming();
  song.reset();
  state.ResumeTiming();
}

void BM_ImportMidiFile(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto song = std::make_unique<TSongFileData>();
    LoadMidiFile(f.Mid, *song);
    benchmark::DoNotOptimize(song->EventCount());
    state.counters["events"] = static_cast<double>(song->EventCount());
    FreeUntimed(state, song);
  }
  ReportPeak(state, "import", f.Mid);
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
  ReportPeak(state, "save", f.Mid, (f.Dir / "peak.cmc").string());
}
BENCHMARK(BM_SaveProject)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenProject(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto song = std::make_unique<TSongFileData>();
    LoadProjectFile(f.Cmc, *song);
    benchmark::DoNotOptimize(song->EventCount());
    FreeUntimed(state, song);
  }
  ReportPeak(state, "open", f.Cmc);
}
BENCHMARK(BM_OpenProject)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ExportMidiFile(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(static_cast<int>(state.range(0)));
  TSongFileData song;
  LoadMidiFile(f.Mid, song);
  std::string out = (f.Dir / "export.mid").string();
  for (auto _ : state) WriteMidiFile(song, out, TMidiExportLayout::TracksAsTheyAre);
  ReportPeak(state, "export", f.Mid, (f.Dir / "peak.mid").string());
}
BENCHMARK(BM_ExportMidiFile)->Arg(1)->Arg(16)->Unit(benchmark::kMillisecond)->Iterations(3);

// zlib's own deflate over the body in as many pieces as the store makes, each
// on a thread of its own and ended by a full flush (the last finished), the
// pieces joined into one zlib stream with the checksums combined: what the
// store would be without the walk over each libdeflate piece's blocks.
// Answers the stream's size; the stream is checked by inflating it.
size_t ZlibInFlushedPieces(const std::vector<uint8_t>& in, int level, std::vector<uint8_t>& out) {
  const size_t pieces = std::min<size_t>(kDeflatePiecesMax, std::max<size_t>(in.size() / kDeflatePieceMin, 1));
  std::vector<std::vector<uint8_t>> made(pieces);
  std::vector<uLong> adler(pieces, 1);
  {
    std::vector<std::thread> threads;
    for (size_t k = 0; k < pieces; ++k)
      threads.emplace_back([&, k] {
        const size_t from = in.size() * k / pieces, to = in.size() * (k + 1) / pieces;
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        made[k].resize(deflateBound(&z, to - from) + 16);
        z.next_in = const_cast<Bytef*>(in.data() + from);
        z.avail_in = static_cast<uInt>(to - from);
        z.next_out = made[k].data();
        z.avail_out = static_cast<uInt>(made[k].size());
        deflate(&z, k + 1 == pieces ? Z_FINISH : Z_FULL_FLUSH);
        made[k].resize(made[k].size() - z.avail_out);
        deflateEnd(&z);
        adler[k] = adler32(1, in.data() + from, static_cast<uInt>(to - from));
      });
    for (std::thread& t : threads) t.join();
  }
  out.assign({0x78, static_cast<uint8_t>(level < 2 ? 0x01 : level < 6 ? 0x5E : level == 6 ? 0x9C : 0xDA)});
  uLong sum = adler[0];
  for (size_t k = 0; k < pieces; ++k) {
    out.insert(out.end(), made[k].begin(), made[k].end());
    const size_t from = in.size() * k / pieces, to = in.size() * (k + 1) / pieces;
    if (k > 0) sum = adler32_combine(sum, adler[k], static_cast<z_off_t>(to - from));
  }
  for (int b = 3; b >= 0; --b) out.push_back(static_cast<uint8_t>(sum >> (8 * b)));
  return out.size();
}

// The floor under save and open: the compressor alone on the same project
// body. 0: the body's store (libdeflate, in pieces on several threads); 1: its inflate, once, as
// open does; 2: zlib's level 3 in one call, what the body was stored as
// before (its size is the one to stay within 10 % of); 3: zlib's level 1 in
// flushed pieces on as many threads (ZlibInFlushedPieces), weighed against 0.
void BM_DeflateOnProjectBody(benchmark::State& state) {
  ScopedHeadlessUi ui;
  TFiles& f = Files(1);
  TSongFileData song;
  LoadMidiFile(f.Mid, song);
  TMemoryStream body;
  WriteProjectBody(body, song, NowAsDateTime());
  const std::vector<uint8_t>& bytes = body.Bytes();
  TDeflated packed = DeflateWhole(bytes.data(), bytes.size(), kProjectBodyLevel);
  std::vector<uint8_t> back(bytes.size());
  size_t zlibLength = 0;
  for (auto _ : state) {
    if (state.range(0) == 0)
      packed = DeflateWhole(bytes.data(), bytes.size(), kProjectBodyLevel);
    else if (state.range(0) == 1)
      benchmark::DoNotOptimize(InflateWhole(packed.Data(), packed.Size, back.data(), back.size()));
    else if (state.range(0) == 2)
      CompressBuffer(bytes.data(), bytes.size(), back, 3, zlibLength);
    else
      zlibLength = ZlibInFlushedPieces(bytes, 1, back);
  }
  if (state.range(0) == 3) {
    std::vector<uint8_t> again(bytes.size());
    const int64_t n = InflateWhole(back.data(), back.size(), again.data(), again.size());
    if (n != static_cast<int64_t>(bytes.size()) || again != bytes) state.SkipWithError("the flushed pieces do not inflate to the body");
  }
  state.counters["body_MB"] = static_cast<double>(bytes.size()) / 1e6;
  state.counters["packed_MB"] = static_cast<double>(state.range(0) >= 2 ? zlibLength : packed.Size) / 1e6;
  static const char* const kLabels[] = {"libdeflate store", "libdeflate inflate", "zlib level 3",
                                        "zlib level 1, flushed pieces"};
  state.SetLabel(kLabels[state.range(0)]);
}
BENCHMARK(BM_DeflateOnProjectBody)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);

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

// --peak <mode> <in> <out>: one measured operation (see ReportPeak).
// --files <dir> <tracks>: writes that song's dense.mid and dense.cmc into dir
// and keeps them (for a profiler's runs of --peak).
int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--peak") == 0) return MeasurePeak(argv[2], argv[3], argv[4]);
  if (argc == 4 && std::strcmp(argv[1], "--files") == 0) {
    ScopedHeadlessUi ui;
    TFiles(std::atoi(argv[3]), argv[2]);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
