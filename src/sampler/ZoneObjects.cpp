// TZoneObject: a sounding zone's envelopes, LFOs, filters and inserts, built
// in room that its player keeps.
#include <algorithm>
#include <iterator>
#include <new>

#include "dsp/DSPShaper.h"
#include "dsp/FilterTypeIndex.h"
#include "dsp/effects/Saturators.h"
#include "sampler/ZoneModulation.h"

namespace {

// Each part of the room is padded to this size, so all parts stay aligned as long as the room
// itself starts on a 64-byte boundary.
constexpr size_t kZoneLine = 64;
// Rounds up by adding 63 and clearing the low bits, which works only for a power of two: 0 stays
// 0, 1 gives 64, 64 stays 64 and 65 gives 128.
size_t WholeLines(size_t bytes) { return (bytes + kZoneLine - 1) & ~(kZoneLine - 1); }

// A filter set's room: its type list and pointers, then for each type a left
// and a right filter, each the wrapper followed by the filter it holds.
size_t FilterSetBytes(const std::vector<int16_t>& types) {
  // With 8-byte pointers, three types need 3 * (2 + 16) = 54 bytes, so one block of 64.
  size_t n = WholeLines(types.size() * (sizeof(int16_t) + 2 * sizeof(TDSPMultiFilter*)));
  for (int16_t t : types) n += 2 * (WholeLines(sizeof(TDSPMultiFilter)) + WholeLines(FilterBytesOfType(t)));
  return n;
}

}  // namespace

// Must add up the same padded sizes by which the constructor advances its room pointer. A change
// to one needs the same change in the other, or the last filters land beyond the room.
size_t TZoneObject::RoomBytes(const TZoneObjectShape& shape) {
  const size_t lfos = static_cast<size_t>(std::count(std::begin(shape.Lfo), std::end(shape.Lfo), true));
  return 2 * WholeLines(TEnvStages::StageBytes(kEnvStages)) + lfos * WholeLines(sizeof(TDSPOscillator)) +
         FilterSetBytes(shape.Filter1Types) + FilterSetBytes(shape.Filter2Types);
}

// Carves the room in a fixed order: volume envelope stages, modulation envelope stages, the LFOs
// in use, filter set 1, filter set 2. The object keeps pointers into the room, so the room must
// outlive it.
TZoneObject::TZoneObject(const TZoneObjectShape& shape, char* room, TDSPRateContext* context) {
  VolumeEnv.SetStageCount(kEnvStages, room);
  room += WholeLines(TEnvStages::StageBytes(kEnvStages));
  ModEnv.SetStageCount(kEnvStages, room);
  room += WholeLines(TEnvStages::StageBytes(kEnvStages));
  // Every object refers to the context it is given; none writes into a shared record.
  for (int c = 0; c < 2; ++c) {
    // The inserts are allocated on the heap and take nothing from the room, which is why RoomBytes
    // leaves them out.
    if (shape.Distortion) {
      Distortion[c] = std::make_unique<TDSPDistortion1>();
      Distortion[c]->ShareRateContext();
    }
    if (shape.Shaper1) {
      Shaper1[c] = std::make_unique<TDSPMultiShaper1>();
      Shaper1[c]->ShareRateContext();
    }
    if (shape.Shaper2) {
      Shaper2[c] = std::make_unique<TDSPMultiShaper1>();
      Shaper2[c]->ShareRateContext();
    }
  }
  static_assert(alignof(TDSPOscillator) <= kZoneLine);
  for (int k = 0; k < 3; ++k) {
    if (!shape.Lfo[k]) continue;
    Lfo[k] = new (room) TDSPOscillator(shape.LfoWave[k]);
    room += WholeLines(sizeof(TDSPOscillator));
    Lfo[k]->ShareRateContext();
    Lfo[k]->SetAmplitude(1.0);
  }
  // Takes room by reference, so the second set starts where the first one ended.
  auto build = [&room, context](const std::vector<int16_t>& types, TFilterSet& set) {
    set.Count = static_cast<int32_t>(types.size());
    if (types.empty()) return;
    auto* list = reinterpret_cast<TDSPMultiFilter**>(room);
    // The types sit behind the pointers because pointers need the stricter alignment.
    auto* typeList = reinterpret_cast<int16_t*>(list + 2 * types.size());
    room += WholeLines(types.size() * (sizeof(int16_t) + 2 * sizeof(TDSPMultiFilter*)));
    for (size_t i = 0; i < types.size(); ++i) {
      typeList[i] = types[i];
      for (int c = 0; c < 2; ++c) {
        auto* f = new (room) TDSPMultiFilter();
        room += WholeLines(sizeof(TDSPMultiFilter));
        f->ShareRateContext();
        f->SetRateContext(context);
        f->SetFilterTypeIn(types[i], room);
        room += WholeLines(FilterBytesOfType(types[i]));
        // Left and right alternate: the right filter of type 1 is entry 2 * 1 + 1 = 3.
        list[2 * i + static_cast<size_t>(c)] = f;
      }
    }
    set.Types = typeList;
    set.Filters = list;
  };
  build(shape.Filter1Types, Set1_);
  build(shape.Filter2Types, Set2_);
  SetRateContext(context);
}

// Objects made by placement new need their destructors called by hand. The room's memory is not
// freed here.
TZoneObject::~TZoneObject() {
  for (TDSPOscillator* lfo : Lfo)
    if (lfo) lfo->~TDSPOscillator();
  for (const TFilterSet* set : {&Set1_, &Set2_})
    for (int32_t i = 0; i < 2 * set->Count; ++i) set->Filters[i]->~TDSPMultiFilter();
}

void TZoneObject::SetRateContext(TDSPRateContext* context) {
  VolumeEnv.SetRateContext(context);
  ModEnv.SetRateContext(context);
  for (const TFilterSet* set : {&Set1_, &Set2_})
    for (int32_t i = 0; i < 2 * set->Count; ++i) set->Filters[i]->SetRateContext(context);
  for (int c = 0; c < 2; ++c) {
    if (Distortion[c]) Distortion[c]->SetRateContext(context);
    if (Shaper1[c]) Shaper1[c]->SetRateContext(context);
    if (Shaper2[c]) Shaper2[c]->SetRateContext(context);
  }
}

namespace {

// A type that is not in the list falls back to the first one, and an empty set gives null. With
// types {3, 7}, type 7 on channel 1 gives entry 3, while type 9 on channel 1 gives entry 1.
TDSPMultiFilter* FindZoneFilter(const int16_t* types, TDSPMultiFilter* const* filters, int32_t count, int32_t type,
                                int32_t channel) {
  if (count == 0) return nullptr;
  const int32_t k = static_cast<int32_t>(std::find(types, types + count, type) - types);
  return filters[2 * (k < count ? k : 0) + (channel ? 1 : 0)];
}

}  // namespace

TDSPMultiFilter* TZoneObject::Filter1For(int32_t type, int32_t channel) const {
  return FindZoneFilter(Set1_.Types, Set1_.Filters, Set1_.Count, type, channel);
}

TDSPMultiFilter* TZoneObject::Filter2For(int32_t type, int32_t channel) const {
  return FindZoneFilter(Set2_.Types, Set2_.Filters, Set2_.Count, type, channel);
}
