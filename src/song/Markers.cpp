/*
 * Holds a song's markers: loads and saves them, deletes or shifts them by tick range, and runs the
 * marker dialog as one undo step. The list owns its markers through raw pointers, so code that
 * takes one out also deletes it. Times are ticks, and ranges include both ends.
 */
#include "song/Markers.h"

#include <algorithm>
#include <memory>

#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "song/SongCommon.h"
#include "song/SongServices.h"
#include "song/xsStreamUtils.h"
#include "ui/PercentScale.h"

TMarkers::~TMarkers() {
  Destroying = true;
  Clear();
}

void TMarkers::Clear() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  bool any = Count() > 0;
  for (void* p : Raw()) delete static_cast<TMarkerRecord*>(p);
  Raw().clear();
  if (any) Changed();
}

int64_t TMarkers::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TMarkers.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    // The new markers wait here until the whole chunk is read: an exception midway frees them and
    // leaves the list's own markers untouched. Without the tag this stays empty, and the list ends
    // up empty too.
    std::vector<std::unique_ptr<TMarkerRecord>> items;
    bool found = ReadTag(s, "Mrkr");
    if (found) {
      ReadInt16(s);
      int32_t n = ReadInt32(s);
      CheckCount(s, n, 8, "marker count");
      for (int32_t i = 0; i < n; ++i) {
        auto m = std::make_unique<TMarkerRecord>();
        ReadAnsiStrFromStream(s, m->Name);
        m->Name = CutTo8BitLength(TrimControl(m->Name), 255);
        m->Time = ReadInt32(s);
        items.push_back(std::move(m));
      }
    }
    TUpdateBracket<TCustomSequencerList> b(*this);
    Clear();
    for (auto& m : items) Add(m.release());
    return s.GetPosition() - start;
  });
}

int64_t TMarkers::SaveToStream(TStream& s, int32_t fromTick, int32_t toTick) {
  int64_t start = s.GetPosition();
  WriteTag(s, "Mrkr");
  WriteInt16(s, 1);
  int64_t countPos = s.GetPosition();
  // How many markers pass the range test is known after the loop, so a zero holds the place until
  // n is written over it.
  WriteInt32(s, 0);
  bool all = fromTick == -1 && toTick == -1;
  int32_t n = 0;
  for (int i = 0; i < Count(); ++i) {
    TMarkerRecord* m = GetMarker(i);
    if (!m || (!all && (m->Time < fromTick || m->Time > toTick))) continue;
    WriteAnsiStrToStream(s, CutTo8BitLength(TrimControl(m->Name), 255));
    WriteInt32(s, m->Time);
    ++n;
  }
  int64_t end = s.GetPosition();
  s.SetPosition(countPos);
  WriteInt32(s, n);
  s.SetPosition(end);
  return end - start;
}

void TMarkers::DeleteRange(int32_t fromTick, int32_t toTick) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  // Runs backwards because taking out an entry moves the later ones down a slot.
  for (int i = Count() - 1; i >= 0; --i) {
    TMarkerRecord* m = GetMarker(i);
    if (m && m->Time >= fromTick && m->Time <= toTick) {
      Delete(i);
      delete m;
    }
  }
}

void TMarkers::ShiftAfter(int32_t tick, int32_t delta) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (void* p : Raw()) {
    auto* m = static_cast<TMarkerRecord*>(p);
    // A marker exactly at tick stays: with tick 480, one at 480 keeps its time and one at 481
    // moves.
    if (m && m->Time > tick) m->Time = SatAdd(m->Time, delta);
  }
  Changed();
}

bool TMarkers::EditWithUndo() {
  TSongContext* ctx = CurrentSongContext();
  if (!ctx) return false;
  // The dialog edits the list in place, so the undo step must be open before it; a cancelled
  // dialog then cancels the step.
  ctx->BeginUndo("Edit Markers", ukMarkers);
  ctx->RecalcTempoMap();
  bool ok;
  {
    TUpdateBracket<TCustomSequencerList> b(*this);
    TMarkersFields fields;
    ok = Ui().Ask(fields);
  }
  if (ok) ctx->EndUndo();
  else ctx->CancelUndo();
  return ok;
}

void RescaleMarkerTimes(TMarkers& list, int32_t oldTpqn, int32_t newTpqn) {
  if (oldTpqn == 0) return;
  for (void* p : list.Raw()) {
    auto* m = static_cast<TMarkerRecord*>(p);
    if (!m) continue;
    m->Time = ScalePercent(m->Time, oldTpqn, newTpqn);
  }
}

int CompareMarkerTimes(const TMarkerRecord& a, const TMarkerRecord& b) {
  // Compares instead of subtracting, since the difference of two far-apart times can overflow 32
  // bits.
  return a.Time < b.Time ? -1 : (a.Time > b.Time ? 1 : 0);
}

void SortMarkers(TMarkers& list) {
  auto v = list.Raw();
  std::stable_sort(v.begin(), v.end(), [](void* a, void* b) {
    if (!a || !b) return a && !b;
    return CompareMarkerTimes(*static_cast<TMarkerRecord*>(a), *static_cast<TMarkerRecord*>(b)) < 0;
  });
  list.Changed();
}

void AddMarker(int32_t time, const std::string& name, TMarkers& list) {
  auto* m = new TMarkerRecord{CutTo8BitLength(name, 255), time};
  list.Add(m);
}

void ShiftMarkers(int32_t from, int32_t to, int32_t delta, TMarkers& list) {
  for (void* p : list.Raw()) {
    auto* m = static_cast<TMarkerRecord*>(p);
    // A marker that the shift would take below tick 0 stays put: with delta -240, one at 120 keeps
    // its time and one at 480 moves to 240.
    if (m && m->Time >= from && m->Time <= to && static_cast<int64_t>(m->Time) + delta >= 0) m->Time += delta;
  }
}
