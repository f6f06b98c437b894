// Loading a large General MIDI SoundFont: our bank reader against libfluidsynth's
// loader with every sample read at load time, both from the same file.
#include <benchmark/benchmark.h>
#include <fluidsynth.h>

#include <filesystem>
#include <memory>
#include <string>

#include "base/Streams.h"
#include "sampler/SamplerBank.h"

namespace {

const std::string kFile = "/usr/share/sounds/sf2/FluidR3_GM.sf2";

void BM_OwnReader(benchmark::State& state) {
  if (!std::filesystem::exists(kFile)) {
    state.SkipWithError("FluidR3_GM.sf2 is not installed");
    return;
  }
  for (auto _ : state) {
    auto bank = std::make_unique<TSamplerBank>();
    bank->FileName = kFile;
    TFileStream stream(kFile, TFileMode::OpenRead);
    int32_t read = bank->LoadFromStream(stream, kFile);
    if (read <= 0) {
      state.SkipWithError(bank->LastError.c_str());
      return;
    }
    benchmark::DoNotOptimize(bank->Presets.Count());
    // Freeing is kept out of the timing, as for the other loader.
    state.PauseTiming();
    bank.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OwnReader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_FluidSynthLoader(benchmark::State& state) {
  if (!std::filesystem::exists(kFile)) {
    state.SkipWithError("FluidR3_GM.sf2 is not installed");
    return;
  }
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
  fluid_settings_t* settings = new_fluid_settings();
  fluid_settings_setint(settings, "synth.dynamic-sample-loading", 0);
  for (auto _ : state) {
    // Only the file load is timed, not the synth's own start.
    state.PauseTiming();
    fluid_synth_t* synth = new_fluid_synth(settings);
    state.ResumeTiming();
    int id = fluid_synth_sfload(synth, kFile.c_str(), 1);
    if (id == FLUID_FAILED) {
      delete_fluid_synth(synth);
      state.SkipWithError("fluid_synth_sfload failed");
      break;
    }
    benchmark::DoNotOptimize(id);
    // Unloading is part of the synth's teardown, also kept out of the timing.
    state.PauseTiming();
    delete_fluid_synth(synth);
    state.ResumeTiming();
  }
  delete_fluid_settings(settings);
}
BENCHMARK(BM_FluidSynthLoader)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

}  // namespace
