// Streams an event list of 1,000,000 events out to a memory stream and back in.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "song/EventList.h"
#include "song/xsStreamUtils.h"

namespace {

constexpr int kEvents = 1000000;

// The fixed seed gives the save and load benchmarks identical lists. Times rise by 10 per event,
// so appending straight to the raw list already leaves it in time order, with no sorted insert.
void FillList(TEventList& list) {
  std::mt19937 rng(1);
  list.BeginUpdate();
  list.Raw().reserve(kEvents);
  for (int i = 0; i < kEvents; ++i) {
    TEventRecord* e = NewEvent();
    switch (i % 4) {
      case 0: e->EventType = 0x90; e->Data1 = 36 + static_cast<int>(rng() % 60); e->Data2 = 100; e->Length = 60; break;
      case 1: e->EventType = 0x80; e->Data1 = 36 + static_cast<int>(rng() % 60); break;
      case 2: e->EventType = 0xB0; e->Data1 = 7; e->Data2 = static_cast<int>(rng() % 128); break;
      // The cast comes before the subtraction because the generator's result is unsigned: a
      // remainder of 0 becomes -8192 and 16383 becomes 8191.
      default: e->EventType = 0xE0; e->Data2 = static_cast<int>(rng() % 16384) - 8192; break;
    }
    e->Time = i * 10;
    // 16 is a multiple of 4, so each channel carries one event type: channels 0, 4, 8 and 12 get
    // only 0x90.
    e->Channel = static_cast<int16_t>(i % 16);
    list.Raw().push_back(e);
  }
  list.Changed();
  list.EndUpdate();
}

void BM_EventListSave(benchmark::State& state) {
  TEventList list;
  FillList(list);
  TMemoryStream m;
  for (auto _ : state) {
    // Emptied every round, so the byte counter below reports one save, not the sum of all rounds.
    m.Clear();
    benchmark::DoNotOptimize(list.SaveToStream(m));
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
  state.counters["bytes"] = static_cast<double>(m.GetSize());
}
BENCHMARK(BM_EventListSave)->Unit(benchmark::kMillisecond);

void BM_EventListLoad(benchmark::State& state) {
  TEventList list;
  FillList(list);
  TMemoryStream m;
  list.SaveToStream(m);
  for (auto _ : state) {
    // Held by pointer so the list can be destroyed while the timer is paused; a plain local would
    // be freed after timing resumes.
    auto back = std::make_unique<TEventList>();
    // Both the save and each earlier load move the stream position, so every round rewinds first.
    m.SetPosition(0);
    benchmark::DoNotOptimize(back->LoadFromStream(m));
    state.PauseTiming();
    if (back->Count() != kEvents) state.SkipWithError("wrong count");
    back.reset();  // freeing the events is not part of the load
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kEvents);
}
BENCHMARK(BM_EventListLoad)->Unit(benchmark::kMillisecond);

}  // namespace
