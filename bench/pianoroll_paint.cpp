// The piano roll's note area painted at 1920 x 1080 over a 100,000-note clip,
// with the view at the clip's start, middle and end. Painting walks back from
// the view's end and stops once no earlier note can reach the view, so the
// end costs what the start costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "arrangement/TrackMaster.h"
#include "base/UiServices.h"
#include "sequencer/Sequencer.h"
#include "song/Pattern.h"
#include "song/SequencerTrack.h"
#include "song/TrackClip.h"
#include "views/gui/NotationWindow.h"

namespace {

constexpr int kNotes = 100000;
constexpr int kSpacing = 60;  // a note every half beat

QApplication& App() {
  static int argc = 1;
  static char name[] = "pianoroll_paint";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

struct TBigRoll {
  ScopedHeadlessUi Ui;
  std::unique_ptr<TSequencer> Seq = std::make_unique<TSequencer>();
  std::unique_ptr<TNotationWindow> Roll;
  int32_t End = kNotes * kSpacing;

  TBigRoll() {
    App();
    TSequencerTrack* t = Seq->TrackMaster->InsertTrackAt(Seq->TrackMaster.get());
    TPattern* p = Seq->TrackMaster->Patterns.NewPattern(-1);
    p->BeginUpdate();
    for (int i = 0; i < kNotes; ++i) {
      TEventRecord* e = NewEvent();
      e->EventType = 0x90;
      e->Time = i * kSpacing;
      e->Data1 = 40 + (i * 7) % 48;
      e->Data2 = 100;
      e->Length = 30 + (i % 4) * 30;
      p->Add(e);
    }
    p->NotesChanged();
    p->EndUpdate();
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(0);
    Roll = std::make_unique<TNotationWindow>();
    Roll->resize(1920, 1080);
    Roll->SetSequencer(Seq.get());
    Roll->SetClipNumber(c->ClipId);
    Roll->SetZoomX(0.1);  // 19,200 ticks across: about 320 notes in view
    Roll->SetZoomY(8);
    Roll->SetTopRow(127 - 100);
  }
};

void BM_PianoRollPaint(benchmark::State& state) {
  static TBigRoll roll;
  QImage image(1920, 1080, QImage::Format_RGB32);
  const int32_t span = 19200;
  const int32_t starts[] = {0, roll.End / 2, roll.End - span};
  roll.Roll->SetViewStart(starts[state.range(0)]);
  for (auto _ : state) {
    QPainter dc(&image);
    roll.Roll->PaintView(dc);
    dc.end();
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetLabel(state.range(0) == 0 ? "start" : state.range(0) == 1 ? "middle" : "end");
}
BENCHMARK(BM_PianoRollPaint)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace
