// The rack window's view with 64 cards and 100 wires: a full paint (the
// snapshot of the rack and the drawing of every panel and wire) and a wire
// look-up at a point no wire passes, which tries all of them. Goals: a full
// paint at most 8 ms, a look-up at most 20 us.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <memory>

#include "engine/AudioLock.h"
#include "engine/DSPBase.h"
#include "plugin/DSPPluginX.h"
#include "rack/Synth.h"
#include "rack/gui/RackView.h"
#include "ui/CardColors.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "rack_window_paint";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

// A card with two named audio inputs and two outputs.
class TBenchCard : public TDSPPLuginX {
 public:
  TBenchCard() {
    DisplayName = "Bench Card";
    Category = kCategoryEffect;
    AudioInputCount = 2;
    AudioOutputCount = 2;
    BuildPorts();
    AudioInputs[0]->Name = "Left";
    AudioInputs[1]->Name = "Right";
    SetParameterCount(kBaseParamCount);
    Initialize();
  }
};

struct TRig {
  std::unique_ptr<TSynth> Rack;
  std::unique_ptr<TRackView> View;
  std::vector<int32_t> Ids;

  TRig() {
    App();
    InitAudioLocks();
    InitPostToGui();
    InitRateContexts();
    SetCardColorDefaults();
    RegisterRackCard("BENCHCARD.DLL", [](TDSPRateContext*) -> std::unique_ptr<TDSPPLuginX> {
      return std::make_unique<TBenchCard>();
    });
    Rack = std::make_unique<TSynth>();
    Rack->Init();
    while (Rack->CardCount() < 64) {
      const int n = Rack->CardCount();
      const int32_t id = Rack->NewCardId();
      Rack->AddSynthCard("BENCHCARD.DLL", 20 + (n / 8) * 90, 20 + (n % 8) * 130, id, false);
      Ids.push_back(id);
    }
    // 100 wires: each card to its right neighbour and to the card below it.
    int wires = 0;
    for (size_t i = 0; i < Ids.size() && wires < 100; ++i)
      for (size_t step : {1u, 8u})
        if (i + step < Ids.size() && wires < 100) {
          Rack->ConnectCards(Ids[i], static_cast<int32_t>(step == 1 ? 0 : 1), Ids[i + step],
                             static_cast<int32_t>(step == 1 ? 0 : 1), 0, false);
          ++wires;
        }
    View = std::make_unique<TRackView>(*Rack);
    View->Refresh();
  }
};

TRig& Rig() {
  static TRig rig;
  return rig;
}

void BM_FullPaint(benchmark::State& state) {
  TRig& rig = Rig();
  QImage image(1100, 780, QImage::Format_RGB32);
  for (auto _ : state) {
    rig.View->Refresh();
    QPainter p(&image);
    rig.View->PaintArea(p, image.rect());
  }
  state.counters["panels"] = static_cast<double>(rig.View->Snapshot().Panels.size());
  state.counters["wires"] = static_cast<double>(rig.View->Snapshot().Wires.size());
  state.counters["longest hold us"] = rig.View->Snapshot().LongestHoldNs / 1000.0;
}
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);

// The drawing alone, from the snapshot already taken.
void BM_PaintOnly(benchmark::State& state) {
  TRig& rig = Rig();
  QImage image(1100, 780, QImage::Format_RGB32);
  for (auto _ : state) {
    QPainter p(&image);
    rig.View->PaintArea(p, image.rect());
  }
}
BENCHMARK(BM_PaintOnly)->Unit(benchmark::kMillisecond);

void BM_WireAtMiss(benchmark::State& state) {
  TRig& rig = Rig();
  for (auto _ : state) benchmark::DoNotOptimize(rig.View->WireAt(1090, 770));
  state.counters["wires"] = static_cast<double>(rig.View->Snapshot().Wires.size());
}
BENCHMARK(BM_WireAtMiss)->Unit(benchmark::kMicrosecond);

}  // namespace
