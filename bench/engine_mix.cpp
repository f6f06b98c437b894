// Cost of the output mix: one request of N 1-ms slices with 64 registered
// sources (each writes a slice of a sine-like ramp), summed, master gain and
// meters. Reported per 1-ms slice.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/CallbackLists.h"

namespace {

struct TSource {
  float Phase = 0.0f;
  float Step = 0.001f;
};

void Render(void* arg) {
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* s = static_cast<TSource*>(a->Context);
  auto* slice = static_cast<TSPSliceRecord*>(a->Value);
  float p = s->Phase;
  for (int32_t k = 0; k < slice->ValueCount; k += 2) {
    const float v = p * 0.01f;
    slice->Buffer[k] = v;
    slice->Buffer[k + 1] = -v;
    p += s->Step;
    if (p > 1.0f) p -= 2.0f;
  }
  s->Phase = p;
}

void BM_MixPerSlice(benchmark::State& state) {
  const int32_t rate = static_cast<int32_t>(state.range(0));
  const int32_t slices = static_cast<int32_t>(state.range(1));
  TSPAudioSources sources;
  std::vector<TSource> ctx(64);
  for (size_t i = 0; i < ctx.size(); ++i) {
    ctx[i].Step = 0.0005f * static_cast<float>(i + 1);
    sources.Add(1, &Render, &ctx[i]);
  }
  std::vector<float> buffer(static_cast<size_t>(2 * (rate / 1000) * slices));
  TSPOutputRequest request{buffer.data(), 2 * (rate / 1000), slices, nullptr};
  for (auto _ : state) {
    sources.DispatchValue(&request);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * slices);  // items = 1-ms slices
  state.counters["ns_per_slice"] =
      benchmark::Counter(static_cast<double>(state.iterations() * slices), benchmark::Counter::kIsRate |
                                                                               benchmark::Counter::kInvert);
}

}  // namespace

// (rate, slices per request): two slices as an ASIO-style driver asks, ten as the silent device does.
BENCHMARK(BM_MixPerSlice)->Args({44100, 2})->Args({44100, 10})->Args({48000, 2})->Args({96000, 2});
