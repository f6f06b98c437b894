// Inserts events at random times into a sorted event list. The binary search
// keeps the per-event search O(log n); compared at 10k, 50k and 100k events.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "song/EventList.h"

namespace {

void BM_InsertRandomSorted(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::mt19937 rng(3);
  std::vector<int32_t> times(static_cast<size_t>(n));
  for (auto& t : times) t = static_cast<int32_t>(rng() % 10000000);
  for (auto _ : state) {
    TEventList list;
    list.BeginUpdate();
    for (int32_t t : times) {
      TEventRecord* e = NewEvent();
      e->Time = t;
      e->Data1 = 7;
      e->Data2 = 64;
      list.AddSorted(e);
    }
    list.EndUpdate();
    benchmark::DoNotOptimize(list.Count());
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.SetComplexityN(n);
}
BENCHMARK(BM_InsertRandomSorted)->Arg(10000)->Arg(50000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// The search alone: where each of 100k random times goes in a sorted list of 100k events.
void BM_SearchInSorted(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TEventList list;
  list.BeginUpdate();
  for (int i = 0; i < n; ++i) {
    TEventRecord* e = NewEvent();
    e->Time = i * 100;
    list.Raw().push_back(e);
  }
  list.EndUpdate();
  std::mt19937 rng(5);
  std::vector<int32_t> probes(100000);
  for (auto& t : probes) t = static_cast<int32_t>(rng() % (static_cast<uint32_t>(n) * 100));
  for (auto _ : state) {
    int64_t sum = 0;
    for (int32_t t : probes) sum += FindEventIndexFrom(&list, t);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(probes.size()));
  state.SetComplexityN(n);
}
BENCHMARK(BM_SearchInSorted)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oLogN);

}  // namespace
