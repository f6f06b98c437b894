#pragma once
// The song's tempo changes: events of kind 81 with the tempo (BPM x 100) in Data1,
// kept so that exactly one stands at tick 0.

#include "song/EventList.h"

class TTempoList : public TEventList {
 public:
  explicit TTempoList(void* owner = nullptr) : TEventList(owner) {}

  // Opens the tempo editor through the song's dialogs (none: nothing).
  void ShowEditor();
  void Normalize();
  int64_t LoadFromStream(TStream& s) override;
  int64_t SaveToStream(TStream& s) override;
};

void ShiftTempoEvents(int32_t from, int32_t to, int32_t delta, TTempoList& list);
