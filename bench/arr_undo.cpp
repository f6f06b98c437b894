// Undo and redo of one edit on a song of 1,000,000 events: the step holds the
// whole state before and after (work files on disk), as edits without a
// narrower snapshot do.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "base/UndoManager.h"
#include "song/Pattern.h"

namespace {

// Both songs below hold this many events: 16 goes into it exactly, 62,500 a track. The item counts
// multiply iterations by it, so the reported rate is events held by the song per second, although
// an edit changes just one of them.
constexpr int kEvents = 1000000;

// A single pattern with its own undo manager and work folder. Restore swaps in a whole new
// TPattern, so a pointer to the pattern or to one of its events must not be kept across an undo or
// redo.
struct TSong {
  TSong() {
    // mkdtemp overwrites the X characters in place, so the template has to be a writable array.
    // Each song gets a directory of its own.
    char tmpl[] = "/tmp/zarvo-undo-bench-XXXXXX";
    Folder = std::string(::mkdtemp(tmpl)) + "/";
    Manager.SetFolder(Folder);
    Pattern = std::make_unique<TPattern>();
    // The events are pushed straight into the raw list, so Changed() has to report them before the
    // update closes. They are appended in rising time order, 0 to 9,999,990.
    Pattern->BeginUpdate();
    Pattern->Raw().reserve(kEvents);
    for (int i = 0; i < kEvents; ++i) {
      TEventRecord* e = NewEvent();
      // Even events are note-ons with a length, odd ones controllers without. Event 61 becomes
      // 0xB0 with Data1 37, time 610 and channel 13.
      e->EventType = (i % 2) ? 0xB0 : 0x90;
      e->Data1 = 36 + i % 60;
      e->Data2 = 100;
      e->Length = (i % 2) ? 0 : 60;
      e->Time = i * 10;
      e->Channel = static_cast<int16_t>(i % 16);
      Pattern->Raw().push_back(e);
    }
    Pattern->Changed();
    Pattern->EndUpdate();
  }
  ~TSong() {
    // The steps are dropped while the folder that holds their work files still exists.
    Manager.Clear();
    std::filesystem::remove_all(Folder);
  }
  void Restore(TUndoRedo& step, bool isUndo) {
    TStream& s = isUndo ? *step.UndoStream : *step.RedoStream;
    // The state is loaded into a separate pattern first, and the current one is replaced and freed
    // only once loading has returned.
    auto fresh = std::make_unique<TPattern>();
    fresh->LoadFromStream(s);
    Pattern = std::move(fresh);
  }
  // One edit with its undo step: transpose the first event.
  void Edit() {
    // The callback captures this, so the song must stay at its address for as long as the manager
    // holds the step.
    TUndoRedo* step = NewUndoStep(&Manager, "Transpose", ukTranspose, [this](TUndoRedo& s, bool u) { Restore(s, u); }, nullptr);
    // The state before goes into UndoStream ahead of the change and the state after into
    // RedoStream behind it. Each edit therefore writes the whole pattern twice.
    Pattern->SaveToStream(*step->UndoStream);
    Pattern->GetEvent(0)->Data1 += 1;
    Pattern->SaveToStream(*step->RedoStream);
    Manager.AddStep(step);
  }
  std::string Folder;
  TUndoManager Manager;
  std::unique_ptr<TPattern> Pattern;
};

void BM_EditWithUndoStep(benchmark::State& state) {
  TSong song;
  for (auto _ : state) song.Edit();
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_EditWithUndoStep)->Unit(benchmark::kMillisecond);

void BM_Undo(benchmark::State& state) {
  TSong song;
  song.Edit();
  for (auto _ : state) {
    if (!song.Manager.Undo()) state.SkipWithError("undo failed");
    state.PauseTiming();
    // The untimed redo applies the edit again, so each timed undo has a step to take back.
    song.Manager.Redo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_Undo)->Unit(benchmark::kMillisecond);

void BM_Redo(benchmark::State& state) {
  TSong song;
  song.Edit();
  for (auto _ : state) {
    state.PauseTiming();
    // Edit() leaves its step applied, so an untimed undo has to come before each timed redo.
    song.Manager.Undo();
    state.ResumeTiming();
    if (!song.Manager.Redo()) state.SkipWithError("redo failed");
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_Redo)->Unit(benchmark::kMillisecond);

}  // namespace

// ---- the same on a whole song through the sequencer's edit guard ----

#include "arrangement/TrackMaster.h"
#include "sequencer/EditGuardSnapshots.h"
#include "sequencer/Sequencer.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"

namespace {

// Here the edit guard makes the undo step. The guard refers to the host and the manager, and the
// host to the sequencer, so they are built in the order sequencer, host, guard.
struct TWholeSong {
  TWholeSong() {
    char tmpl[] = "/tmp/zarvo-undo-song-XXXXXX";
    Folder = std::string(::mkdtemp(tmpl)) + "/";
    Manager.SetFolder(Folder);
    Seq = std::make_unique<TSequencer>();
    // Sixteen tracks of 62,500 events each.
    for (int t = 0; t < 16; ++t) {
      TSequencerTrack* track = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
      TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
      p->BeginUpdate();
      for (int i = 0; i < kEvents / 16; ++i) {
        TEventRecord* e = NewEvent();
        e->EventType = (i % 2) ? 0xB0 : 0x90;
        e->Data1 = 36 + i % 60;
        e->Data2 = 100;
        e->Length = (i % 2) ? 0 : 60;
        e->Time = i * 10;
        // The channel is the track's number, so a track stays on one channel. Times start again at
        // 0 in each track, and all sixteen run side by side up to 624,990.
        e->Channel = static_cast<int16_t>(t);
        p->Raw().push_back(e);
      }
      p->Changed();
      p->EndUpdate();
      TTrackClip* c = track->AddClip();
      c->SetPattern(p);
    }
    Host = std::make_unique<TSequencerEditHost>(*Seq);
    Guard = std::make_unique<TEditGuard>(*Host, Manager);
  }
  ~TWholeSong() {
    Manager.Clear();
    // The reverse of the building order: each object goes before the one it refers to.
    Guard.reset();
    Host.reset();
    Seq.reset();
    std::filesystem::remove_all(Folder);
  }
  void Edit() {
    // The scope is declared first, so it closes after EndUndo has finished the step. The change
    // must lie between BeginUndo and EndUndo, and the pattern is looked up anew on each edit.
    TEditScope edit(*Guard);
    TUndoRedo* step = Guard->BeginUndo("Transpose", ukTranspose);
    TPattern* p = Seq->TrackMaster->Patterns.GetPattern(0);
    p->GetEvent(0)->Data1 += 1;
    Guard->EndUndo(step);
  }
  std::string Folder;
  TUndoManager Manager;
  std::unique_ptr<TSequencer> Seq;
  std::unique_ptr<TSequencerEditHost> Host;
  std::unique_ptr<TEditGuard> Guard;
};

void BM_SongEditWithUndoStep(benchmark::State& state) {
  TWholeSong song;
  for (auto _ : state) song.Edit();
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SongEditWithUndoStep)->Unit(benchmark::kMillisecond);

void BM_SongUndo(benchmark::State& state) {
  TWholeSong song;
  song.Edit();
  for (auto _ : state) {
    // Undo and redo go through the guard here, not directly to the manager, so the guard's own
    // work is timed too.
    if (!song.Guard->Undo()) state.SkipWithError("undo failed");
    state.PauseTiming();
    song.Guard->Redo();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SongUndo)->Unit(benchmark::kMillisecond);

void BM_SongRedo(benchmark::State& state) {
  TWholeSong song;
  song.Edit();
  for (auto _ : state) {
    state.PauseTiming();
    song.Guard->Undo();
    state.ResumeTiming();
    if (!song.Guard->Redo()) state.SkipWithError("redo failed");
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_SongRedo)->Unit(benchmark::kMillisecond);

}  // namespace
