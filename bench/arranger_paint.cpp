// One frame of the arrangement view: layout and paint of a 64-track song with
// 1,000,000 events into a 1920 x 1080 image, at the default zoom and zoomed
// out to the whole song. Goal: under 16 ms per frame at the default zoom.
#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <memory>

#include "arrangement/TrackMaster.h"
#include "arrangement/gui/ArrangementPainter.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TempoList.h"
#include "song/TrackClip.h"

namespace {

void EnsureApp() {
  static int argc = 1;
  static char name[] = "arranger_paint";
  static char* argv[] = {name, nullptr};
  if (!QGuiApplication::instance()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
  }
}

constexpr int kTracks = 64;
constexpr int kClipsPerTrack = 16;
// 64 tracks x 16 clips x 488 notes (a note-on and a note-off each): 999,424 events.
constexpr int kNotesPerClip = 488;
constexpr int kSpacing = 60;

struct TBigSong {
  ScopedHeadlessUi Ui;
  std::unique_ptr<TSequencer> Seq;
  int64_t EndTick = 0;

  TBigSong() {
    Seq = std::make_unique<TSequencer>();
    TTrackMaster& tm = *Seq->TrackMaster;
    tm.BeginUpdate();
    const int64_t clipLength = static_cast<int64_t>(kNotesPerClip) * kSpacing;
    EndTick = clipLength * kClipsPerTrack;
    for (int t = 0; t < kTracks; ++t) {
      TSequencerTrack* track = tm.InsertTrackAt(&tm);
      track->SetTrackType(ttMidi);
      for (int c = 0; c < kClipsPerTrack; ++c) {
        TPattern* p = tm.Patterns.NewPattern(-1);
        p->BeginUpdate();
        for (int n = 0; n < kNotesPerClip; ++n) {
          TEventRecord* e = NewEvent();
          e->Time = n * kSpacing;
          e->EventType = 0x90;
          e->Data1 = 36 + (n * 7 + t) % 48;
          e->Data2 = 100;
          e->Length = kSpacing / 2;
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
    DeliverPostsToGui();
  }
};

void Frame(benchmark::State& state, bool zoomOutFull) {
  EnsureApp();
  TBigSong song;
  TTrackMaster& tm = *song.Seq->TrackMaster;
  TArrangementPainter painter(tm);
  painter.Render(1920, 1080);
  if (zoomOutFull) {
    // The whole song across the clip area.
    const double ticksPerPixel = static_cast<double>(song.EndTick) / (tm.Lay.ClipArea.Width());
    tm.SetHZoom(static_cast<int32_t>(ticksPerPixel / 0.02) + 1);
    tm.SetHScroll(0);
    DeliverPostsToGui();
  }
  for (auto _ : state) {
    const QImage& img = painter.Render(1920, 1080);
    benchmark::DoNotOptimize(img.constBits());
  }
  state.counters["clips_drawn"] = static_cast<double>(tm.Lay.Clips.size());
  state.counters["bars"] = static_cast<double>(tm.Lay.Grid.size());
}

// The layout alone (rows, clip boxes, grid), at the default zoom.
void BM_ArrangerLayoutOnly(benchmark::State& state) {
  EnsureApp();
  TBigSong song;
  TTrackMaster& tm = *song.Seq->TrackMaster;
  TArrangementPainter painter(tm);
  painter.Render(1920, 1080);
  for (auto _ : state) tm.Layout();
  state.counters["clips_drawn"] = static_cast<double>(tm.Lay.Clips.size());
}
BENCHMARK(BM_ArrangerLayoutOnly)->Unit(benchmark::kMillisecond);

void BM_ArrangerFrameDefaultZoom(benchmark::State& state) { Frame(state, false); }
void BM_ArrangerFrameZoomOutFull(benchmark::State& state) { Frame(state, true); }
BENCHMARK(BM_ArrangerFrameDefaultZoom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrangerFrameZoomOutFull)->Unit(benchmark::kMillisecond);

}  // namespace
