// A design's front panel of 200 controls: the full rebuild of its cached
// images against one fader's redraw after a value change (its rectangle from
// the background, the fader painted again). Goal: a redraw costs at most a
// tenth of a full rebuild (the "redraw %" counter at most 10).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <memory>

#include "designer/DesignMaster.h"
#include "designer/SPSwitches.h"
#include "designer/SPVUMeter.h"
#include "designer/gui/PanelImage.h"
#include "designer/modules/DesignerModules.h"
#include "engine/AudioLock.h"
#include "ui/SkinBuiltInThemes.h"
#include "ui/gui/PictureDecoderQt.h"

namespace {

// Compares the cost of rebuilding a 200-control panel image with the cost of redrawing one fader
// in it. Panel() builds the shared panel on first use; BM_FullRebuild leaves its mean time in
// gRebuildNs, and BM_ValueRedraw divides its own mean by that figure. The two are registered in
// that order, because the percentage is reported only once a rebuild has been timed in the same
// process.
QApplication& App() {
  static int argc = 1;
  static char name[] = "designer_panel";
  static char* argv[] = {name, nullptr};
  // The platform plugin is picked during QApplication construction, so the default must be in
  // place first; a value already in the environment wins.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

struct TBigPanel {
  std::unique_ptr<TSPMaster> Master;
  TSPFader* First = nullptr;
  TBigPanel() {
    App();
    InitAudioLocks();
    InitPostToGui();
    InstallQtPictureDecoder();
    InitSPThemeUnit();
    RegisterDesignerModules();
    Master = std::make_unique<TSPMaster>();
    TSPList& l = *Master->List();
    l.PanelWidth = 20 * 48;
    l.PanelHeight = 10 * 140;
    // Twenty columns by ten rows: i = 47 is a meter (47 % 4 = 3) at column 7, row 2, so x = 336
    // and y = 280.
    for (int i = 0; i < 200; ++i) {
      TProcessorInfo info;
      const int kind = i % 4;
      info.TypeCode = kind == 0 ? mcFader : kind == 1 ? mcSwitch : kind == 2 ? mcLabel : mcVUMeter;
      info.New = true;
      l.CreateProcessor(info);
      auto* c = static_cast<TSPGuiControl*>(info.Processor);
      c->PanelX = (i % 20) * 48;
      c->PanelY = (i / 20) * 140;
      if (auto* f = dynamic_cast<TSPFader*>(c)) {
        f->MakeSlider();
        if (!First) First = f;
      }
    }
    // Fills the cache once, so the redraw benchmark has an image to work on even when run alone.
    RebuildPanelImage(l);
  }
};

TBigPanel& Panel() {
  static TBigPanel panel;
  return panel;
}

double gRebuildNs = 0.0;

void BM_FullRebuild(benchmark::State& state) {
  TBigPanel& p = Panel();
  const auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (auto _ : state) {
    p.Master->List()->PanelImageStale = true;
    RebuildPanelImage(*p.Master->List());
    ++n;
  }
  gRebuildNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
               static_cast<double>(std::max<int64_t>(n, 1));
}
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMicrosecond);

void BM_ValueRedraw(benchmark::State& state) {
  TBigPanel& p = Panel();
  float v = 0.0f;
  const auto start = std::chrono::steady_clock::now();
  int64_t n = 0;
  for (auto _ : state) {
    // Steps up by 0.01 and returns to 0 after passing 0.9, so the fader moves on every pass.
    v = v > 0.9f ? 0.0f : v + 0.01f;
    p.First->Values[0] = v;
    benchmark::DoNotOptimize(RedrawControlInCache(*p.First));
    ++n;
  }
  const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
                    static_cast<double>(std::max<int64_t>(n, 1));
  if (gRebuildNs > 0.0) state.counters["redraw %"] = 100.0 * ns / gRebuildNs;
}
BENCHMARK(BM_ValueRedraw)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
