// The envelope editor's paint: a full paint of a 577-pixel editor showing a
// 64-point enveloped LFO, against sampling the same 577 columns with
// RenderToArray (the paint should cost at most about three of those, and
// stay within 4 ms); also a paint while a point moves, which draws the
// curves and points anew over the kept grid. Also how long a 1 MB envelope file load holds the
// owner's lock: only the take-over runs under it.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/envelopes/MultiPointEnvelope.h"
#include "dsp/gui/SPThemeGUIEnvelope.h"
#include "engine/AudioLock.h"
#include "engine/PanelRedrawHandOff.h"
#include "ui/SkinBuiltInThemes.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "envelope_editor_paint";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

void FillPoints(TMultiPointEnvelopeData& e, int count, int spacing) {
  std::mt19937 g(7);
  while (e.Count() > 0) e.DeletePoint(e.Count() - 1);
  for (int i = 0; i < count; ++i) e.AddPoint(static_cast<float>(i * spacing), static_cast<float>(g() % 1000) / 1000.0f);
}

struct TEditorSetup {
  TSPThemeGUIBody Body;
  TSPThemeGUIEnvelopeEditor* Editor;
  TMultiPointEnvelopeData Envelope;
  QImage Image{700, 200, QImage::Format_RGB32};

  TEditorSetup() {
    App();
    InitPostToGui();
    InstallPanelRedrawHandOff();
    InitSPThemeUnit();
    Body.Width = 700;
    Body.Height = 200;
    Body.Attached = true;
    Editor = new TSPThemeGUIEnvelopeEditor(&Body);
    Editor->RelLeft = 10;
    Editor->RelTop = 20;
    Editor->Width = 577;
    Editor->Height = 150;
    Editor->OnGetEnvelope = [this](TSPThemeGUIControl*, bool) { return &Envelope; };
    Editor->SPUpdate();
    Envelope.SetEnvMode(1);
    Envelope.ZoomResolution = 60;  // 16 grid steps cover the 64 points
    FillPoints(Envelope, 64, 15);
  }
};

void BM_EnvelopeEditorPaint(benchmark::State& state) {
  TEditorSetup s;
  for (auto _ : state) {
    QPainter p(&s.Image);
    s.Editor->Paint(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EnvelopeEditorPaint)->Unit(benchmark::kMillisecond);

// A paint while a point is dragged: the curves and points are drawn anew
// over the kept grid at every paint.
void BM_EnvelopeEditorPaintWhileDragging(benchmark::State& state) {
  TEditorSetup s;
  int k = 0;
  for (auto _ : state) {
    TMultiPointBreakPoint* point = s.Envelope.GetPoint(10);
    s.Envelope.MovePoint(point, point->X, (k++ % 2) != 0 ? 0.25f : 0.75f);
    QPainter p(&s.Image);
    s.Editor->Paint(p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EnvelopeEditorPaintWhileDragging)->Unit(benchmark::kMillisecond);

void BM_RenderToArray577(benchmark::State& state) {
  TEditorSetup s;
  std::vector<double> out(577);
  for (auto _ : state) {
    s.Envelope.RenderToArray(577, out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_RenderToArray577)->Unit(benchmark::kMillisecond);

// A 1 MB envelope file loaded with the owner's lock hooks set: the counter
// is the longest time the lock was held, in microseconds.
void BM_LentLoadLockHold(benchmark::State& state) {
  TMultiPointEnvelopeData big;
  FillPoints(big, 80000, 3);
  const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zarvo-bench-1mb.mnv";
  big.SaveToFile(path);
  TMultiPointEnvelopeData target;
  std::chrono::steady_clock::time_point begin;
  double longest = 0.0;
  target.OnBeginChange = [&](TMultiPointEnvelopeData*) { begin = std::chrono::steady_clock::now(); };
  target.OnEndChange = [&](TMultiPointEnvelopeData*) {
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    if (us > longest) longest = us;
  };
  for (auto _ : state) target.LoadFromFile(path);
  state.counters["lock_hold_us"] = longest;
  std::remove(path.c_str());
}
BENCHMARK(BM_LentLoadLockHold)->Unit(benchmark::kMillisecond);

}  // namespace
