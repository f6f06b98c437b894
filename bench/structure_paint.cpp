// The structure editor with 300 blocks and 600 wires: one full paint of the
// canvas (wires and blocks), the same when every block is drawn again (the
// first paint after a look change), and one wire hit test that misses every
// wire.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <memory>

#include "designer/DesignMaster.h"
#include "designer/ModuleCodes.h"
#include "designer/gui/ProcessorBlock.h"
#include "designer/gui/StructureEditor.h"
#include "designer/gui/StructureScheme.h"
#include "designer/modules/DesignerModules.h"
#include "engine/AudioLock.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "structure_paint";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

struct TBenchDesign {
  std::unique_ptr<TSPMaster> Master;
  std::unique_ptr<TSPStructureEditor> Editor;
  QImage Canvas{2400, 1800, QImage::Format_ARGB32_Premultiplied};

  TBenchDesign() {
    (void)App();
    InitAudioLocks();
    RegisterDesignerModules();
    Master = std::make_unique<TSPMaster>();
    TSPList& l = *Master->List();
    std::vector<TSPBase*> blocks;
    for (int i = 0; i < 300; ++i) {
      TProcessorInfo info;
      info.TypeCode = mcAdd2;
      info.New = true;
      info.X = 20 + (i % 20) * 115;
      info.Y = 20 + (i / 20) * 110;
      l.CreateProcessor(info);
      blocks.push_back(info.Processor);
    }
    // Two wires into every block from blocks before it (the first from the last ones).
    for (int i = 0; i < 300; ++i)
      for (int in = 0; in < 2; ++in) blocks[i]->ConnectInput(in, 0, blocks[(i + 299 - 17 * in - 1) % 300]);
    Editor = std::make_unique<TSPStructureEditor>();
    Editor->SetList(&l, Master.get());
    Editor->AttachList();
    Editor->Refresh();
    Editor->resize(2400, 1800);
  }
  // The canvas with its blocks, as a repaint of the editor draws them.
  void Paint() { Editor->Canvas()->render(&Canvas, QPoint(), QRegion(0, 0, 2400, 1800)); }
  // The canvas's own pass (wires and blocks) without the widget machinery.
  void PaintWires() {
    QPainter dc(&Canvas);
    Editor->PaintCanvas(dc, Canvas.rect());
  }
};

TBenchDesign& Design() {
  static TBenchDesign d;
  return d;
}

void BM_StructurePaint(benchmark::State& state) {
  TBenchDesign& d = Design();
  // The blocks' kept pictures are made after the first paint, in the event loop.
  d.Paint();
  QCoreApplication::processEvents();
  for (auto _ : state) d.Paint();
  state.counters["wires"] = static_cast<double>(d.Editor->Wires.size());
}
BENCHMARK(BM_StructurePaint)->Unit(benchmark::kMillisecond);

void BM_StructurePaintRedrawingBlocks(benchmark::State& state) {
  TBenchDesign& d = Design();
  int32_t& foreground = StructureScheme().Colors[scForeground];
  const int32_t kept = foreground;
  for (auto _ : state) {
    foreground ^= 1;  // a new look: every block draws itself straight (pictures follow after the paint)
    d.Paint();
  }
  foreground = kept;
  QCoreApplication::processEvents();
}
BENCHMARK(BM_StructurePaintRedrawingBlocks)->Unit(benchmark::kMillisecond);

void BM_StructureCanvasPass(benchmark::State& state) {
  TBenchDesign& d = Design();
  d.PaintWires();
  QCoreApplication::processEvents();
  for (auto _ : state) d.PaintWires();
}
BENCHMARK(BM_StructureCanvasPass)->Unit(benchmark::kMillisecond);

void BM_WireHitTestMiss(benchmark::State& state) {
  TBenchDesign& d = Design();
  d.Editor->BuildWires();
  for (auto _ : state) benchmark::DoNotOptimize(WireAtPoint(d.Editor->Wires, 2399, 1799));
  state.counters["wires"] = static_cast<double>(d.Editor->Wires.size());
}
BENCHMARK(BM_WireHitTestMiss)->Unit(benchmark::kMicrosecond);

void BM_WireHitTestWorst(benchmark::State& state) {
  TBenchDesign& d = Design();
  d.Editor->BuildWires();
  // The centre of the canvas lies in many wires' boxes.
  for (auto _ : state) benchmark::DoNotOptimize(WireAtPoint(d.Editor->Wires, 1201, 903));
}
BENCHMARK(BM_WireHitTestWorst)->Unit(benchmark::kMicrosecond);

}  // namespace
