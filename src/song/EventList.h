#pragma once
// Event lists: own their events, keep them sorted, rebuild note offs from note
// ons, cache the end and last start times, and stream as "EvtL"/"EvtS".

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "song/EventRecord.h"
#include "song/SequencerList.h"
#include "base/Streams.h"

// A consistent order for sorting that agrees with CompareEvents wherever that
// answers non-zero (kinds outside its list sort between pitch bend and note off).
bool EventSortLess(const TEventRecord* a, const TEventRecord* b);
// The rank of a kind in that order at equal times; kinds outside the list share kUnrankedEventSort.
int EventSortRank(uint8_t kind);
constexpr int kUnrankedEventSort = 13;

class TCustomEventList : public TCustomSequencerList {
 public:
  explicit TCustomEventList(void* owner = nullptr);
  ~TCustomEventList() override;

  int32_t EndTime = 0;
  int32_t LastStartTime = 0;
  bool RebuildPending = false;
  // The list is in order and its times stand for its events: set when they
  // are taken (a change delivered, events read in order), cleared by every
  // reported change. A delivery finding it set does not walk the events again.
  bool TimesCurrent = false;

  TEventRecord* GetEvent(int index) const { return static_cast<TEventRecord*>(Get(index)); }
  void PutEvent(int index, TEventRecord* event) { Put(index, event); }

  void Clear() override;
  void Changed() override;
  void DoChange() override;
  virtual void RebuildNoteOffsIfAlive();
  virtual void RebuildNoteOffs();
  virtual int64_t LoadFromStream(TStream& s);
  virtual int64_t SaveToStream(TStream& s);

  void NotesChanged();
  void Sort();
  // Inserts at its sorted place (binary search) and reports a change.
  void AddSorted(TEventRecord* event);
  // Frees this list's events and takes over other's (other is left empty) in
  // one step, with their times when other knows them; reports a change.
  void TakeEvents(TCustomEventList& other);

  int32_t FirstTime() const;
  bool IsEmpty() const { return Count() == 0; }
  bool HasSelection() const;
  TEventRecord* FindOpenNoteOn(int32_t key, int32_t time) const;
  int IndexOfTime(int32_t time) const;
  bool SameEvents(TCustomEventList* other);

  void DeleteTimeRange(int32_t from, int32_t to);
  void DeleteType(uint8_t kind);
  void DeleteMatching(int32_t from, int32_t to, int32_t key, uint8_t kind);
  void ShiftTimesAfter(int32_t after, int32_t delta);
  void ShiftTimes(int32_t delta);
  void ScaleTimes(int32_t oldTpqn, int32_t newTpqn);
  void AddRecorded(TEventRecord* event);
  void SetAllSelected(bool value);
  void ClearMarks();
  void SelectNotesInRange(int32_t from, int32_t to, int32_t key1, int32_t key2);

  int64_t WriteEventBlock(TStream& s, int kind, int32_t from, int32_t to);
  int64_t WriteEvents(TStream& s, int kind, int32_t from, int32_t to);
  // Appends the events of an "EvtS" block (the list is not cleared); 0 on another tag.
  int64_t ReadEventBlock(TStream& s);

 protected:
  // Takes LastStartTime and EndTime from the events; answers whether the
  // list is in sort order.
  bool RecalcTimes();
  // Frees and removes the items for which pred is true, without notifications.
  template <class P>
  bool RemoveIf(P pred);
};

class TEventList : public TCustomEventList {
 public:
  using TCustomEventList::TCustomEventList;
};

class TTrackEventList : public TEventList {
 public:
  using TEventList::TEventList;
};

void WriteEvent(TStream& s, const TEventRecord& event);
// The bytes WriteEvent puts before an event's data (at most kEventHeadBytes);
// answers how many. Inline: a song's save runs it for millions of events.
constexpr size_t kEventHeadBytes = 32;
inline size_t EncodeEventHead(const TEventRecord& event, uint8_t* out);

// WriteEvent through a buffer of its own: a song's millions of events reach
// the stream in a few large writes. Flush before the stream is used again
// (what is left unflushed is dropped).
class TEventBytesOut {
 public:
  explicit TEventBytesOut(TStream& s) : S_(s) {}
  TEventBytesOut(const TEventBytesOut&) = delete;
  TEventBytesOut& operator=(const TEventBytesOut&) = delete;
  void Write(const TEventRecord& event) {
    if (sizeof Buf_ - Used_ < kEventHeadBytes) Flush();
    Used_ += EncodeEventHead(event, Buf_ + Used_);
    if (!event.Data.empty()) WriteData(event.Data);
  }
  void Flush();

 private:
  void WriteData(const std::vector<uint8_t>& data);
  TStream& S_;
  size_t Used_ = 0;
  uint8_t Buf_[16384];
};
void ReadEvent(TStream& s, TEventRecord& event);
void ReadOldEvent(TStream& s, TEventRecord& event);

// Searches over time-sorted event lists.
int FindEventIndexFrom(const TCustomXSList* list, int32_t time);
TEventRecord* FindEventAtOrBefore(const TCustomXSList* list, int32_t time);

// Preview drawing target (the arrangement supplies a painter and its tick-to-pixel conversion).
struct TRect32 {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
class TEventCanvas {
 public:
  virtual ~TEventCanvas() = default;
  virtual void Line(int x1, int y1, int x2, int y2) = 0;
  // Selects the solid one-pixel note pen of the given colour; RestorePen returns to the previous pen.
  virtual void SelectNotePen(uint32_t colour) = 0;
  virtual void RestorePen() = 0;
};
void DrawEvents(const TCustomEventList& list, TEventCanvas& canvas, const TRect32& rect, int32_t offset,
                const std::function<int32_t(int32_t)>& ticksToX);

inline size_t EncodeEventHead(const TEventRecord& e, uint8_t* out) {
  uint8_t* p = out;
  // Little-endian fields: one store each where the machine is little-endian.
  const auto put8 = [&p](uint32_t v) { *p++ = static_cast<uint8_t>(v); };
  const auto put16 = [&p](int32_t v) {
    const auto x = static_cast<uint16_t>(v);
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(p, &x, 2);
    } else {
      p[0] = static_cast<uint8_t>(x);
      p[1] = static_cast<uint8_t>(x >> 8);
    }
    p += 2;
  };
  const auto put32 = [&p](int32_t v) {
    const auto x = static_cast<uint32_t>(v);
    if constexpr (std::endian::native == std::endian::little)
      std::memcpy(p, &x, 4);
    else
      for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(x >> (8 * i));
    p += 4;
  };
  const auto in16 = [](int32_t v) { return v >= -32768 && v <= 32767; };
  const auto inside16 = [](int32_t v) { return v > -32768 && v < 32767; };
  const bool hasData = !e.Data.empty();
  const bool chanShort = e.Channel >= 0 && e.Channel <= 254;
  if (!hasData && (e.EventType == kEventRpn || e.EventType == kEventNrpn || e.EventType == midi::kPitchBend) &&
      in16(e.Data1) && in16(e.Data2) && e.Length <= 0 && chanShort) {
    put8(e.EventType);
    put16(e.Data1);
    put16(e.Data2);
    put8(static_cast<uint32_t>(e.Channel));
    put32(e.Time);
    return static_cast<size_t>(p - out);
  }
  if (!hasData &&
      (e.EventType == midi::kKeyPressure || e.EventType == midi::kControlChange || e.EventType == midi::kChannelPressure) &&
      e.Data1 >= 0 && e.Data1 <= 255 && e.Data2 >= 0 && e.Data2 <= 255 && e.Length <= 0 && chanShort) {
    put8(e.EventType);
    put8(static_cast<uint32_t>(e.Data1));
    put8(static_cast<uint32_t>(e.Data2));
    put8(static_cast<uint32_t>(e.Channel));
    put32(e.Time);
    return static_cast<size_t>(p - out);
  }
  if (inside16(e.Data1) && inside16(e.Data2) && inside16(e.Length) && inside16(e.Channel)) {
    put8(0);
    put16(e.EventType);
    put16(e.Data1);
    put16(e.Data2);
    put16(e.Length);
    put16(e.Channel);
  } else {
    put8(1);
    put32(e.EventType);
    put32(e.Data1);
    put32(e.Data2);
    put32(e.Length);
    put32(e.Channel);
  }
  put32(e.Time);
  put8(hasData ? 1 : 0);
  if (hasData) put32(static_cast<int32_t>(e.Data.size()));
  return static_cast<size_t>(p - out);
}
