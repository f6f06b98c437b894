// The universal card's parameter space: making the card (all 10,050
// descriptors and both target lists; target under 50 ms), saving and loading
// a bank of 128 named programs (each under 200 ms), and the value text of
// every parameter (under 20 ms for all of them).

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "base/Streams.h"
#include "cards/universal/UniversalSynth.h"
#include "engine/AudioLock.h"
#include "plugin/ParamDescriptor.h"

namespace {

std::unique_ptr<TPAMSynth2> Made() {
  InitAudioLocks();
  auto c = std::make_unique<TPAMSynth2>();
  c->Initialize();
  return c;
}

// A card whose 128 programs are named and hold random values.
std::unique_ptr<TPAMSynth2> FullCard() {
  auto c = Made();
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int32_t p = 0; p < 128; ++p) {
    c->Programs[static_cast<size_t>(p)].Name = "Program " + std::to_string(p);
    for (int32_t i = 0; i < c->ParamCount(); ++i) {
      const TParamDescriptor& d = c->Descriptor(i);
      c->SetProgramParamValue(p, i, d.MinValue + u(rng) * (d.MaxValue - d.MinValue));
    }
  }
  return c;
}

void BM_MakeCard(benchmark::State& state) {
  for (auto _ : state) {
    auto c = Made();
    benchmark::DoNotOptimize(c.get());
  }
  state.SetLabel("goal < 50 ms");
}
BENCHMARK(BM_MakeCard)->Unit(benchmark::kMillisecond);

void BM_SaveBank(benchmark::State& state) {
  auto c = FullCard();
  for (auto _ : state) {
    TMemoryStream s;
    c->SaveBank(s);
    benchmark::DoNotOptimize(s.GetSize());
  }
  state.SetLabel("128 programs, goal < 200 ms");
}
BENCHMARK(BM_SaveBank)->Unit(benchmark::kMillisecond);

void BM_LoadBank(benchmark::State& state) {
  auto c = FullCard();
  TMemoryStream bank;
  c->SaveBank(bank);
  auto into = Made();
  for (auto _ : state) {
    bank.SetPosition(0);
    into->LoadBank(bank);
  }
  state.SetLabel("128 programs, goal < 200 ms");
}
BENCHMARK(BM_LoadBank)->Unit(benchmark::kMillisecond);

void BM_ValueTextOfEveryParameter(benchmark::State& state) {
  auto c = Made();
  std::string text;
  for (auto _ : state)
    for (int32_t i = 0; i < c->ParamCount(); ++i) {
      c->GetParamDisplay(2, i, c->GetParamValue(i), text);
      benchmark::DoNotOptimize(text.data());
    }
  state.SetLabel("10,050 texts, goal < 20 ms");
}
BENCHMARK(BM_ValueTextOfEveryParameter)->Unit(benchmark::kMillisecond);

}  // namespace
