// Cost of one 1-ms clock step of a 64-track song with 1,000,000 events,
// played through the due-event dispatch into a MIDI sink that drops everything.
#include <benchmark/benchmark.h>

#include <memory>

#include "base/UiServices.h"
#include "arrangement/TrackMaster.h"
#include "engine/AudioLock.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"
#include "song/TrackList.h"

namespace {
class TNullEngine : public TSequencerEngineLink {
 public:
  uint64_t Count = 0;
  void SendMidi(int32_t, uint32_t) override { ++Count; }
};

class TClockSynth : public TSynthRackLink {
 public:
  TClockHook Hook;
  TSynthCardLink* CardById(int32_t) override { return nullptr; }
  bool HasCard(const TSynthCardLink*) override { return false; }
  void ResetAllCards() override {}
  void SetClockHook(TClockHook h) override { Hook = h; }
  void ClearClockHook() override { Hook = {}; }
  void BroadcastHostMessage(int32_t, int32_t, int32_t, int32_t) override {}
  void TriggerClick(bool, double) override {}
  void Slice() { Hook.Routine(Hook.Object, 48, 48000); }
};

constexpr int kTracks = 64;
// 64 tracks x 16 clips x 488 notes (a note-on and a note-off each): 999,424 events.
constexpr int kNotesPerClip = 488;

// Builds the song; spacing: ticks between note starts (a note-on and its note-off each).
struct TBigSong {
  ScopedHeadlessUi Ui;
  TNullEngine Engine;
  TClockSynth Synth;
  std::unique_ptr<TSequencer> Seq;

  int64_t EndTick = 0;

  TBigSong(int spacing, int clipsPerTrack) {
    SetSequencerEngine(&Engine);
    Seq = std::make_unique<TSequencer>();
    Seq->Synth = &Synth;
    Seq->InstallClock();
    Seq->TempoList->GetEvent(0)->Data1 = 12000;
    Seq->TempoList->Changed();
    TTrackMaster& tm = *Seq->TrackMaster;
    tm.BeginUpdate();
    const int notesPerClip = kNotesPerClip;
    const int64_t clipLength = static_cast<int64_t>(notesPerClip) * spacing;
    EndTick = clipLength * clipsPerTrack;
    for (int t = 0; t < kTracks; ++t) {
      TSequencerTrack* track = tm.InsertTrackAt(&tm);
      track->SetTrackType(ttMidi);
      track->SetMIDIChannel(static_cast<int16_t>(t % 16));
      for (int c = 0; c < clipsPerTrack; ++c) {
        TPattern* p = tm.Patterns.NewPattern(-1);
        p->BeginUpdate();
        for (int n = 0; n < notesPerClip; ++n) {
          TEventRecord* e = NewEvent();
          e->Time = n * spacing;
          e->EventType = 0x90;
          e->Data1 = 36 + (n + t) % 48;
          e->Data2 = 100;
          e->Length = spacing / 2;
          p->Add(e);
        }
        p->NotesChanged();
        p->EndUpdate();
        TTrackClip* clip = track->AddClip();
        clip->SetPattern(p);
        clip->SetPatternStart(c * clipLength);
      }
    }
    tm.EndUpdate();
  }
  ~TBigSong() {
    Seq.reset();
    SetSequencerEngine(nullptr);
  }
};

// Nothing due: notes lie 40,000 ticks apart (one per track); one iteration is one 1-ms step.
// Arg: clips per track (16: the 1,000,000-event song; 2: an eighth of it).
void BM_TickNothingDue(benchmark::State& state) {
  TBigSong song(40000, static_cast<int>(state.range(0)));
  song.Seq->SetPosition(false, 100);
  song.Seq->Play();
  for (auto _ : state) {
    song.Synth.Slice();
    if (song.Seq->PlayPosition->Ticks > 19000) {
      state.PauseTiming();
      song.Seq->SetPosition(false, 100);
      state.ResumeTiming();
    }
  }
  state.counters["events_sent"] = static_cast<double>(song.Engine.Count);
  DeliverPostsToGui();
}
BENCHMARK(BM_TickNothingDue)->Arg(16)->Arg(2)->Unit(benchmark::kNanosecond);

// Events due: every track plays a note every `spacing` ticks (0.24 ticks pass per step).
void BM_TickDense(benchmark::State& state) {
  const int spacing = static_cast<int>(state.range(0));
  TBigSong song(spacing, static_cast<int>(state.range(1)));
  song.Seq->Play();
  uint64_t before = song.Engine.Count;
  int64_t ticks = 0;
  for (auto _ : state) {
    song.Synth.Slice();
    ++ticks;
    if (song.Seq->PlayPosition->Ticks > song.EndTick * 9 / 10) {
      state.PauseTiming();
      song.Seq->SetPosition(false, 0);
      state.ResumeTiming();
    }
  }
  state.counters["events_per_tick"] = static_cast<double>(song.Engine.Count - before) / static_cast<double>(ticks);
  DeliverPostsToGui();
}
BENCHMARK(BM_TickDense)->Args({16, 16})->Args({4, 16})->Args({1, 16})->Args({4, 2})->Unit(benchmark::kNanosecond);
}  // namespace
