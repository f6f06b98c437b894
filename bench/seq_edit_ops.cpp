// Quantize and transpose over a selection of 1,000,000 events: each event is
// filtered once and finds its quantize cell by arithmetic, so one pass stays
// linear. The first two include the pattern's single sort and note-off rebuild.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "sequencer/EditCommands.h"
#include "sequencer/EventRangeOps.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"

namespace {

struct TBigSong {
  ScopedHeadlessUi Ui;
  std::unique_ptr<TSequencer> Seq = std::make_unique<TSequencer>();
  TEventRangeRecord Range;
  int32_t End = 0;

  explicit TBigSong(int n) {
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    p->BeginUpdate();
    for (int i = 0; i < n; ++i) {
      TEventRecord* e = NewEvent();
      e->EventType = 0x90;
      e->Time = i * 7 + (i % 5);
      e->Data1 = 40 + i % 40;
      e->Data2 = 100;
      e->Length = 5 + i % 20;
      p->Add(e);
    }
    p->NotesChanged();
    p->EndUpdate();
    End = n * 7 + 10;
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(0);
    c->SetSelected(true);
  }
  bool Run(TEventRangeParams p, int32_t code) {
    InitEventRange(code, Range);
    p.From = 0;
    p.To = End;
    return ApplyEventRange(EventRangeSongOf(*Seq), p, Range);
  }
};

void BM_QuantizeMillion(benchmark::State& state) {
  TBigSong song(static_cast<int>(state.range(0)));
  TEventRangeParams p;
  p.Op = eoQuantize;
  p.Quantize.Swing = 60;
  int16_t res = 15;
  for (auto _ : state) {
    p.Quantize.Resolution = res;
    res = res == 15 ? 12 : 15;  // a different grid each pass, so every pass moves events
    benchmark::DoNotOptimize(song.Run(p, erQuantize));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuantizeMillion)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TransposeMillion(benchmark::State& state) {
  TBigSong song(static_cast<int>(state.range(0)));
  TEventRangeParams p;
  p.Op = eoTranspose;
  int32_t amount = 1;
  for (auto _ : state) {
    p.Amount = amount;
    amount = -amount;
    benchmark::DoNotOptimize(song.Run(p, erTranspose));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransposeMillion)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The event pass alone: nothing moves (the events already lie on the grid, a
// transpose by 0), so the patterns are not sorted or rebuilt afterwards.
void BM_QuantizePassMillion(benchmark::State& state) {
  TBigSong song(static_cast<int>(state.range(0)));
  TEventRangeParams p;
  p.Op = eoQuantize;
  p.Quantize.Resolution = 15;
  p.Quantize.Swing = 60;
  song.Run(p, erQuantize);
  for (auto _ : state) benchmark::DoNotOptimize(song.Run(p, erQuantize));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_QuantizePassMillion)->Arg(1000000)->Unit(benchmark::kMillisecond);

void BM_TransposePassMillion(benchmark::State& state) {
  TBigSong song(static_cast<int>(state.range(0)));
  TEventRangeParams p;
  p.Op = eoTranspose;
  p.Amount = 0;
  for (auto _ : state) benchmark::DoNotOptimize(song.Run(p, erTranspose));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransposePassMillion)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole "Transpose" command: dialog answer, edit guard, the undo step's
// two whole-song snapshots and the pass.
void BM_TransposeCommandMillion(benchmark::State& state) {
  TBigSong song(static_cast<int>(state.range(0)));
  char tmpl[] = "/tmp/zarvo-bench-undo-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  song.Seq->UndoManager->SetFolder(dir);
  song.Seq->LoopStart = 0;
  song.Seq->LoopEnd = song.End;
  ScopedHeadlessUi ui;
  TEditCommands commands(*song.Seq);
  int32_t amount = 1;
  for (auto _ : state) {
    ui->QueueDialog(TTransposeFields{{amount, false, false}});
    amount = -amount;
    benchmark::DoNotOptimize(commands.DoTranspose());
    state.PauseTiming();
    song.Seq->UndoManager->Clear();
    state.ResumeTiming();
  }
  song.Seq->UndoManager->Clear();
  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TransposeCommandMillion)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
