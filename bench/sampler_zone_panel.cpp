// The zone panel's show step on the zones of a large SoundFont (FluidR3_GM,
// else TimGM6mb): the zone copied under the audio lock and turned into what
// every control shows. Goal: well under 2 ms a zone.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "engine/AudioLock.h"
#include "sampler/SamplerBank.h"
#include "sampler/ZonePanelModel.h"

namespace {

TSamplerBank* Bank() {
  static std::unique_ptr<TSamplerBank> bank = [] {
    InitAudioLocks();
    auto b = std::make_unique<TSamplerBank>();
    for (const char* f : {"/usr/share/sounds/sf2/FluidR3_GM.sf2", "/usr/share/sounds/sf2/TimGM6mb.sf2"})
      if (std::filesystem::exists(f) && b->LoadFromFile(f) > 0) return b;
    return std::unique_ptr<TSamplerBank>();
  }();
  return bank.get();
}

void ShowZoneValuesOfEveryZone(benchmark::State& state, bool presetLevel) {
  TSamplerBank* bank = Bank();
  if (!bank) {
    state.SkipWithError("no SoundFont to show");
    return;
  }
  const int owners = presetLevel ? bank->Presets.Count() : bank->Instruments.Count();
  int owner = 0, zone = 0;
  int64_t shown = 0;
  for (auto _ : state) {
    TZoneSelection sel{bank, presetLevel, owner, zone, {zone}};
    if (zone >= sel.ZoneCount()) {
      owner = (owner + 1) % owners;
      zone = 0;
      continue;
    }
    ShowZoneValues(sel, [&](const TZonePanelView& view) { benchmark::DoNotOptimize(view.Controls.data()); });
    ++zone;
    ++shown;
  }
  state.SetItemsProcessed(shown);
}

void BM_ShowZoneValuesInstrumentZone(benchmark::State& s) { ShowZoneValuesOfEveryZone(s, false); }
void BM_ShowZoneValuesPresetZone(benchmark::State& s) { ShowZoneValuesOfEveryZone(s, true); }
BENCHMARK(BM_ShowZoneValuesInstrumentZone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShowZoneValuesPresetZone)->Unit(benchmark::kMicrosecond);

}  // namespace
