// The sampler window's refresh on a large General MIDI SoundFont (the
// smaller one when the large one is absent): every list refilled from the
// bank model. The refresh reads the model without the audio lock; the
// counter hold_us is the longest time one of its model writes held the lock.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <memory>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "sequencer/Sequencer.h"
#include "views/gui/SamplerWindow.h"

namespace {

QApplication& App() {
  static int argc = 1;
  static char name[] = "sampler_window";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication app(argc, argv);
  return app;
}

std::string BankFile() {
  for (const char* f : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
    if (std::filesystem::exists(f)) return f;
  return {};
}

struct TLoadedWindow {
  ScopedHeadlessUi Ui;
  TSamplerEngine Engine;
  std::unique_ptr<TSamplerWindow> Window;
  bool Ok = false;
  TLoadedWindow() {
    App();
    InitAudioLocks();
    const std::string file = BankFile();
    if (file.empty() || Engine.Banks.OpenBank(file, 0, false) != 0) return;
    Window = std::make_unique<TSamplerWindow>(&Engine);
    Window->resize(824, 552);
    Window->FullRefresh();
    Ok = true;
  }
};

void BM_RefreshWindow(benchmark::State& state) {
  TLoadedWindow w;
  if (!w.Ok) {
    state.SkipWithError("no General MIDI SoundFont");
    return;
  }
  TSamplerEditBracket::ResetStatistics();
  for (auto _ : state) {
    w.Window->UpdateWindow(false, true, false);
  }
  state.counters["hold_us"] = static_cast<double>(TSamplerEditBracket::LongestHoldNs()) / 1000.0;
  state.counters["brackets_per_refresh"] =
      static_cast<double>(TSamplerEditBracket::Count()) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RefreshWindow)->Unit(benchmark::kMillisecond);

void BM_RefreshWindowListsOnly(benchmark::State& state) {
  TLoadedWindow w;
  if (!w.Ok) {
    state.SkipWithError("no General MIDI SoundFont");
    return;
  }
  for (auto _ : state) w.Window->RefreshWindow();
}
BENCHMARK(BM_RefreshWindowListsOnly)->Unit(benchmark::kMillisecond);

}  // namespace
