// Composing a clip: one part of 4096 sixteenth steps with six controller lanes,
// every repeat after the first following the first (notes and lanes copied).
// Reports composed events per second at 32, 64 and 128 repeats (twice the
// repeats should cost at most twice the time), and the same events inserted
// into a pattern directly, the floor a composition is compared with.
#include <benchmark/benchmark.h>

#include <vector>

#include "sequencer/ClipComposer.h"
#include "sequencer/ClipComposition.h"
#include "song/EventRecord.h"
#include "song/Pattern.h"
#include "ui/xsMusic.h"

namespace {

void SetUpParts(TComposeParts& parts, int repeats) {
  if (ChordTable.empty()) BuildChordTable();
  parts.Clear();
  parts.ResetGlobals();
  parts.Repeats = static_cast<int16_t>(repeats);
  TComposePart& p = *parts.AddPart();
  p.StepCount = 4096;
  p.OffChance = 10;
  p.TieChance = 10;
  p.HumanizeChance = 50;
  p.ChordIndex = 3;
  p.FollowChance = 100;
  p.FollowAll = true;
  p.FollowFromStep = 0;
  p.FollowCCChance = 100;
  const uint8_t kinds[6] = {1, 2, 3, 3, 4, 5};
  for (int l = 0; l < kComposeLaneCount; ++l) {
    TComposeLane& lane = p.Lanes[static_cast<size_t>(l)];
    lane.CCKind = kinds[l];
    lane.CCNumber = static_cast<int16_t>(l == 2 ? 1 : 74);
    lane.StepMode = 0;
    lane.CCMode = 1;  // one event per step and lane
    lane.AllowOffs = true;
  }
}

struct TEventValues {
  int32_t Time, Data1, Data2, Length;
  uint8_t Type;
};

// The composed events in time order, or in the order the composition made them.
std::vector<TEventValues> ComposedValues(int repeats, bool composedOrder) {
  TComposeParts parts("");
  SetUpParts(parts, repeats);
  TPattern pattern;
  TComposeOptions o;
  o.Seed = 1;
  if (composedOrder) pattern.BeginUpdate();  // an outer update: not sorted yet
  ComposeIntoPattern(parts, pattern, 0, 0, nullptr, o);
  std::vector<TEventValues> v;
  v.reserve(static_cast<size_t>(pattern.Count()));
  for (int i = 0; i < pattern.Count(); ++i) {
    const TEventRecord* e = pattern.GetEvent(i);
    v.push_back({e->Time, e->Data1, e->Data2, e->Length, e->EventType});
  }
  if (composedOrder) pattern.EndUpdate();
  return v;
}

void BM_Compose(benchmark::State& state) {
  TComposeParts parts("");
  SetUpParts(parts, static_cast<int>(state.range(0)));
  int64_t events = 0;
  uint32_t seed = 1;
  for (auto _ : state) {
    TPattern pattern;
    TComposeOptions o;
    o.Seed = seed++;
    ComposeIntoPattern(parts, pattern, 0, 0, nullptr, o);
    events += pattern.Count();
    state.PauseTiming();  // freeing the events is not composing
    pattern.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(events);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_Compose)->Arg(32)->Arg(64)->Arg(128)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// The same events added to a pattern in one update, in time order (arg 1 = 0:
// the list needs no sort) or in the order the composition made them (1: sorted
// once at the end, as a composition is).
void BM_InsertSameEventsDirectly(benchmark::State& state) {
  const std::vector<TEventValues> values = ComposedValues(static_cast<int>(state.range(0)), state.range(1) != 0);
  for (auto _ : state) {
    TPattern pattern;
    pattern.BeginUpdate();
    for (const TEventValues& x : values) {
      TEventRecord* e = NewEvent();
      e->Time = x.Time, e->Data1 = x.Data1, e->Data2 = x.Data2, e->Length = x.Length, e->EventType = x.Type;
      pattern.Raw().push_back(e);
    }
    pattern.Changed();
    pattern.EndUpdate();
    state.PauseTiming();
    pattern.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}
BENCHMARK(BM_InsertSameEventsDirectly)->Args({128, 0})->Args({128, 1})->Unit(benchmark::kMillisecond);

}  // namespace
