#pragma once
// The song's markers: named positions, kept in the order added, stored as "Mrkr".

#include "song/EventRecord.h"
#include "song/SequencerList.h"
#include "base/Streams.h"

// The marker list dialog (Ui().Ask): it edits the current song's markers in place.
struct TMarkersFields {};

class TMarkers : public TCustomSequencerList {
 public:
  TMarkers() = default;
  ~TMarkers() override;

  TMarkerRecord* GetMarker(int index) const { return static_cast<TMarkerRecord*>(Get(index)); }
  virtual void Clear() override;
  virtual int64_t LoadFromStream(TStream& s);
  // fromTick = toTick = -1 writes every marker.
  virtual int64_t SaveToStream(TStream& s, int32_t fromTick = -1, int32_t toTick = -1);
  void DeleteRange(int32_t fromTick, int32_t toTick);
  void ShiftAfter(int32_t tick, int32_t delta);
  bool EditWithUndo();
};

void RescaleMarkerTimes(TMarkers& list, int32_t oldTpqn, int32_t newTpqn);
int CompareMarkerTimes(const TMarkerRecord& a, const TMarkerRecord& b);
void SortMarkers(TMarkers& list);
void AddMarker(int32_t time, const std::string& name, TMarkers& list);
void ShiftMarkers(int32_t from, int32_t to, int32_t delta, TMarkers& list);
