/*
 * Keeps events in sort order with their note offs and end times up to date, and streams, searches
 * and draws them. A note is a note on with a length; its note off is derived from that. Edits
 * change the raw items inside an update bracket and report Changed, or NotesChanged when note offs
 * must be derived again. DoChange then does the work: rebuild if asked, check the order while
 * taking the times, sort only if needed. Block reads fill a TEventVector first, so a list changes
 * only once its block has been read whole. The searches by time are binary and need a sorted list.
 */
#include "song/EventList.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "base/MidiStatus.h"
#include "engine/AudioLock.h"
#include "song/NearlySorted.h"
#include "song/SongCommon.h"
#include "song/xsStreamUtils.h"
#include "ui/PercentScale.h"

// The CompareEvents ranking with unlisted kinds between pitch bend and note off.
int EventSortRank(uint8_t kind) {
  // The listed kinds take even ranks, which leaves 13 free for the rest. Note off ranks below note
  // on, so where a key ends and starts again on the same tick, the old note is closed before the
  // new one opens.
  switch (kind) {
    case midi::kProgramChange: return 0;
    case midi::kControlChange: return 2;
    case kEventRpn: return 4;
    case kEventNrpn: return 6;
    case midi::kChannelPressure: return 8;
    case midi::kKeyPressure: return 10;
    case midi::kPitchBend: return 12;
    case midi::kNoteOff: return 14;
    case midi::kNoteOn: return 16;
    default: return kUnrankedEventSort;
  }
}

namespace {

// Events read but not yet handed to a list: a list of their own, which frees
// them when a read fails. Their times and order are taken as they are read
// (as RecalcTimes takes them).
struct TEventVector {
  TEventList List;
  int32_t LastStartTime = 0, EndTime = 0;
  bool AnyStart = false, InOrder = true;
  // Points at the event itself, not at its place in the list, so it stays good when the item array
  // moves.
  const TEventRecord* Previous = nullptr;
  void Note(const TEventRecord& e) {
    if (Previous && EventSortLess(&e, Previous)) InOrder = false;
    Previous = &e;
    if (e.EventType != midi::kNoteOff) {
      if (!AnyStart || e.Time > LastStartTime) LastStartTime = e.Time;
      AnyStart = true;
    }
    // A note reaches to its end, other kinds only to their own tick: a note on at 480 with length
    // 120 gives EndTime 600 but LastStartTime 480.
    const int32_t t = e.EventType == midi::kNoteOn ? SatAdd(e.Time, e.Length) : e.Time;
    if (t > EndTime) EndTime = t;
  }
  // Hands the times over with the events when they were read in order.
  void PutTimes(TCustomEventList& list) const {
    // Events read out of order leave TimesCurrent as it is, so the next DoChange walks and sorts
    // them.
    if (!InOrder) return;
    list.EndTime = EndTime;
    list.LastStartTime = AnyStart ? LastStartTime : 0;
    list.TimesCurrent = true;
  }
};

// The events go to the end of the list in one copy (a song's lists hold millions).
void AppendEvents(TRawItems items, TEventVector& events) {
  // The list is grown before anything is copied: if that throws, the events still belong to the
  // reader, which frees them. Clearing the reader's items afterwards leaves each event with one
  // owner.
  TRawItems read = events.List.Raw();
  const size_t at = items.size();
  items.resize(at + read.size());
  std::copy(read.begin(), read.end(), items.begin() + at);
  read.clear();  // nil items: nothing is freed
}

// Bytes of an event's fixed part after its kind byte.
size_t FixedEventBytes(uint8_t kind);
// Fills e from its kind byte and fixed part; true when a data block follows.
bool DecodeFixedEvent(uint8_t kind, const uint8_t* p, TEventRecord& e);
// The longest kind byte and fixed part.
constexpr size_t kLongestFixedEvent = 26;

// Reads the events of an "EvtS" block into out; false on another tag. The
// events are taken from the stream a stretch at a time; one with a data block,
// and those at the stream's very end, are read from the stream itself.
bool ParseEventBlock(TStream& s, TEventVector& out) {
  if (!ReadTag(s, "EvtS")) return false;
  // Taken as unsigned, so a version with the top bit set counts as a high one and does not fall
  // into the "below 2" case at the end.
  int version = static_cast<uint16_t>(ReadInt16(s));
  int32_t count = ReadInt32(s);
  // 8 is the shortest event there is: a kind byte and the 7 fixed bytes of a controller or
  // pressure event.
  CheckCount(s, count, 8, "event count");
  // Room for them all at once; each place is filled as its event is read.
  TRawItems items = out.List.Raw();
  const size_t first = items.size();
  items.resize(first + static_cast<size_t>(count));
  void** const place = items.begin() + first;
  std::vector<uint8_t> buf(std::min(size_t{1} << 16, static_cast<size_t>(count) * kLongestFixedEvent));
  // bufStart is the stream position of buf[0], so bufStart + at is where the next event begins.
  // The stream itself is usually further on, and is set back whenever it is read directly or left.
  int64_t bufStart = s.GetPosition();
  size_t at = 0, len = 0;
  for (int32_t i = 0; i < count; ++i) {
    auto* made = NewEvent();
    place[i] = made;
    TEventRecord& e = *made;
    // Refilled as soon as the longest fixed part might not fit: 1 kind byte + 25. The unread rest
    // is read again from its first byte, so no event is ever split between two fills.
    if (len - at < kLongestFixedEvent) {
      bufStart += static_cast<int64_t>(at);
      s.SetPosition(bufStart);
      len = s.Read(buf.data(), buf.size());
      at = 0;
    }
    if (len - at >= kLongestFixedEvent) {
      const uint8_t kind = buf[at];
      // A true answer means a data block follows. The event is then read again from its kind byte
      // by ReadEvent below, which overwrites the fields set here.
      if (!DecodeFixedEvent(kind, buf.data() + at + 1, e)) {
        at += 1 + FixedEventBytes(kind);
        out.Note(e);
        continue;
      }
    }
    s.SetPosition(bufStart + static_cast<int64_t>(at));
    ReadEvent(s, e);
    out.Note(e);
    bufStart = s.GetPosition();
    // ReadEvent moved the stream past data the buffer knows nothing of; an empty buffer forces a
    // refill from the new position.
    at = len = 0;
  }
  // The buffer has usually read ahead, so the stream is put back to just behind the last event for
  // whatever is read next.
  s.SetPosition(bufStart + static_cast<int64_t>(at));
  // Versions 0 and 1 count channels from 1: stored 1 becomes 0, and a stored 0 stays 0. Doing this
  // after Note is harmless, since the sort order does not look at the channel.
  if (version < 2)
    for (int32_t i = 0; i < count; ++i) {
      auto* e = static_cast<TEventRecord*>(place[i]);
      e->Channel = static_cast<int16_t>(std::max(e->Channel - 1, 0));
    }
  return true;
}

// Little-endian and sign-extended: the bytes 00 E0 make 0xE000, which comes out as -8192. Moves p
// past what it read, so the order of calls is the order of the fields.
inline int32_t Get16(const uint8_t*& p) {
  int16_t v = static_cast<int16_t>(p[0] | (p[1] << 8));
  p += 2;
  return v;
}
inline int32_t Get32(const uint8_t*& p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
               (static_cast<uint32_t>(p[3]) << 24);
  p += 4;
  return static_cast<int32_t>(v);
}

// A size byte, then that many bytes as a signed number. Size 0 stands for the value 0; a size
// other than 0, 1, 2 or 4 reads nothing more and keeps the previous value.
int32_t ReadPacked(TStream& s, int32_t previous) {
  uint8_t size = ReadByte(s);
  switch (size) {
    case 0: return 0;
    case 1: return static_cast<int8_t>(ReadByte(s));
    case 2: return ReadInt16(s);
    case 4: return ReadInt32(s);
    default: return previous;
  }
}

}  // namespace

// Orders by time, kind rank, then data. Two unlisted kinds count as equal at the same tick, so a
// stable sort keeps them as they came. Channel pressure is compared by Data2 alone.
bool EventSortLess(const TEventRecord* a, const TEventRecord* b) {
  if (!a || !b) return a && !b;  // nil items last
  if (a->Time != b->Time) return a->Time < b->Time;
  int ra = EventSortRank(a->EventType), rb = EventSortRank(b->EventType);
  if (ra != rb) return ra < rb;
  if (ra == kUnrankedEventSort) return false;
  if (a->EventType == midi::kChannelPressure) return a->Data2 < b->Data2;
  if (a->Data1 != b->Data1) return a->Data1 < b->Data1;
  return a->Data2 < b->Data2;
}

// ---- life and change ------------------------------------------------------------------

TCustomEventList::TCustomEventList(void* owner) { (void)owner; }

// Destroying is set before Clear so that a change delivered from here on ends at the check in
// DoChange, without a rebuild or a sort.
TCustomEventList::~TCustomEventList() {
  Destroying = true;
  Clear();
}

void TCustomEventList::Clear() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  bool any = Count() > 0;
  DeleteEvents(Raw().begin(), Raw().size());
  Raw().clear();
  if (any) Changed();
}

// Closes the gaps in one pass and keeps the order of what stays. The predicate is also given nil
// items and must cope with them. Callers report the change themselves when the answer is true.
template <class P>
bool TCustomEventList::RemoveIf(P pred) {
  auto v = Raw();
  size_t w = 0;
  bool removed = false;
  for (size_t r = 0; r < v.size(); ++r) {
    auto* e = static_cast<TEventRecord*>(v[r]);
    if (pred(e)) {
      delete e;
      removed = true;
    } else {
      v[w++] = e;
    }
  }
  v.resize(w);
  return removed;
}

// The flag falls before the base class is told, so a delivery that follows does not take the old
// times for current ones.
void TCustomEventList::Changed() {
  TimesCurrent = false;
  TCustomSequencerList::Changed();
}

void TCustomEventList::NotesChanged() {
  RebuildPending = true;
  Changed();
}

void TCustomEventList::DoChange() {
  ChangePending = false;
  if (Destroying) return;
  if (RebuildPending) {
    // The rebuild drops the note-offs before ordering what remains: half the events to sort.
    RebuildPending = false;
    RebuildNoteOffsIfAlive();
    // The rebuild replaces events without calling Changed. The flag may be set here, for instance
    // when TakeEvents brought known times while a rebuild was pending, and those times would miss
    // the new note offs.
    TimesCurrent = false;
  }
  // A list that is in order (the usual case: a file's events, an edit at one
  // place) is walked once for both: its order is checked while its times are
  // taken, and it is sorted, and its times taken again, only when it is not.
  // Events read in order, or taken from a list that knew its times, are not walked.
  if (!TimesCurrent && !RecalcTimes()) {
    Sort();
    RecalcTimes();
  }
  TimesCurrent = true;
  // Last, so that the base class runs with the list sorted and its times taken.
  TCustomSequencerList::DoChange();
}

// EndTime starts at 0 and is never negative. LastStartTime can be: anyStart lets a single event at
// -10 give -10 instead of losing to the initial 0.
bool TCustomEventList::RecalcTimes() {
  int32_t last = 0, end = 0;
  bool anyStart = false, inOrder = true, afterNil = false;
  const TEventRecord* previous = nullptr;
  for (void* p : Raw()) {
    auto* e = static_cast<TEventRecord*>(p);
    if (!e) {
      afterNil = true;  // nil items sort last
      continue;
    }
    if (afterNil || (previous && EventSortLess(e, previous))) inOrder = false;
    previous = e;
    if (e->EventType != midi::kNoteOff) {
      if (!anyStart || e->Time > last) last = e->Time;
      anyStart = true;
    }
    int32_t t = e->EventType == midi::kNoteOn ? SatAdd(e->Time, e->Length) : e->Time;
    if (t > end) end = t;
  }
  LastStartTime = anyStart ? last : 0;
  EndTime = end;
  return inOrder;
}

void TCustomEventList::RebuildNoteOffsIfAlive() {
  if (!Destroying) RebuildNoteOffs();
}

void TCustomEventList::RebuildNoteOffs() {
  // Works on the storage directly: it runs inside change delivery, which sorts after.
  TUpdateBracket<TCustomSequencerList> b(*this);
  // Nil items go too, which is why the code below can use each item without a check.
  RemoveIf([](TEventRecord* e) { return !e || e->EventType == midi::kNoteOff; });
  auto less = [](void* a, void* b) { return EventSortLess(static_cast<TEventRecord*>(a), static_cast<TEventRecord*>(b)); };
  // The remaining events are put in order once; the new note-offs are ordered
  // on their own and merged in, instead of sorting the whole list again.
  StableSortNearlySorted(Raw().begin(), Raw().end(), less);
  const size_t n = Raw().size();
  const auto ons = static_cast<size_t>(std::count_if(Raw().begin(), Raw().end(), [](void* p) {
    return static_cast<TEventRecord*>(p)->EventType == midi::kNoteOn;
  }));
  if (ons == 0) return;
  // The note-offs go straight behind the events, in one growth of the list.
  Raw().resize(n + ons);
  size_t made = 0;
  try {
    // The bound is the old count n, so the walk does not run into the note offs it is adding
    // behind the events.
    for (size_t i = 0; i < n; ++i) {
      auto* on = static_cast<TEventRecord*>(Raw()[i]);
      if (on->EventType != midi::kNoteOn) continue;
      TEventRecord* e = NewEvent();
      e->EventType = midi::kNoteOff;
      e->Time = SatAdd(on->Time, on->Length);
      e->Data1 = on->Data1;
      e->Data2 = 0;
      e->Channel = on->Channel;
      e->Length = 0;
      e->TimeMs = on->TimeMs;
      Raw()[n + made++] = e;
    }
  } catch (...) {
    // If an event cannot be made, the new note offs are freed and the list shrinks back to n:
    // sorted events without note offs, and no unfilled places.
    for (size_t i = n; i < n + made; ++i) delete static_cast<TEventRecord*>(Raw()[i]);
    Raw().resize(n);
    throw;
  }
  void** mid = Raw().begin() + static_cast<std::ptrdiff_t>(n);
  // Between note-offs the order is time, then key (their other fields are all
  // alike). Stable: one key's note-offs at one tick keep their notes' order.
  auto offLess = [](void* a, void* b) {
    const auto* x = static_cast<const TEventRecord*>(a);
    const auto* y = static_cast<const TEventRecord*>(b);
    return x->Time != y->Time ? x->Time < y->Time : x->Data1 < y->Data1;
  };
  StableSortNearlySorted(mid, Raw().end(), offLess);
  // Both halves must already be sorted by less. The second is, because its events share rank and
  // Data2, so time and key decide. With notes at 0 (length 480) and 480, the first one's off lands
  // at 480, ahead of the second note on.
  std::inplace_merge(Raw().begin(), mid, Raw().end(), less);
}

// Only reorders; no change is reported. The lock is declared before the bracket, so the bracket
// closes while the lock is still held, and other holders of the lock do not meet a half-sorted
// list.
void TCustomEventList::Sort() {
  TAudioLockGuard lock;
  TUpdateBracket<TCustomSequencerList> b(*this);
  auto less = [](void* a, void* b) {
    return EventSortLess(static_cast<TEventRecord*>(a), static_cast<TEventRecord*>(b));
  };
  // Stable, for the same reason as in RebuildNoteOffs.
  StableSortNearlySorted(Raw().begin(), Raw().end(), less);
}

void TCustomEventList::TakeEvents(TCustomEventList& other) {
  // Taking from itself would free the very events it is meant to keep.
  if (&other == this) return;
  TUpdateBracket<TCustomSequencerList> b(*this);
  Clear();
  SwapItems(other);
  const bool known = other.TimesCurrent;
  const int32_t end = other.EndTime, last = other.LastStartTime;
  other.EndTime = other.LastStartTime = 0;
  other.TimesCurrent = false;
  Changed();
  // Changed has just cleared the flag, so known times can only be put in after it. The bracket is
  // still open, and its delivery then finds them current.
  if (!known) return;
  EndTime = end;
  LastStartTime = last;
  TimesCurrent = true;
}

void TCustomEventList::AddSorted(TEventRecord* event) {
  auto less = [](const void* a, const void* b) {
    return EventSortLess(static_cast<const TEventRecord*>(a), static_cast<const TEventRecord*>(b));
  };
  // The upper bound puts the event behind those that compare equal, so events added one by one
  // keep the order in which they were added.
  auto it = std::upper_bound(Raw().begin(), Raw().end(), static_cast<void*>(event), less);
  Insert(static_cast<int>(it - Raw().begin()), event);
}

// ---- queries ----------------------------------------------------------------------------

int32_t TCustomEventList::FirstTime() const {
  if (Count() == 0 || !GetEvent(0)) return 0;
  return GetEvent(0)->Time;
}

bool TCustomEventList::HasSelection() const {
  for (void* p : Raw())
    if (p && static_cast<TEventRecord*>(p)->Selected) return true;
  return false;
}

// Goes back from the end and takes the first note on of this key starting at or before the time.
// Length and channel are not looked at.
TEventRecord* TCustomEventList::FindOpenNoteOn(int32_t key, int32_t time) const {
  for (int i = Count() - 1; i >= 0; --i) {
    TEventRecord* e = GetEvent(i);
    if (e && e->EventType == midi::kNoteOn && e->Data1 == key && e->Time <= time) return e;
  }
  return nullptr;
}

// Index of the last event at or before the time: for events at 0, 480, 480 and 960, time 480 gives
// 2. It is also 0 for an empty list or when every event is later, so callers must check the item.
int TCustomEventList::IndexOfTime(int32_t time) const {
  if (time < 0) time = 0;
  if (Count() <= 1) return 0;
  int i = FindEventIndexFrom(this, time) - 1;
  return i < 0 ? 0 : i;
}

// Not a pure query: both lists lose their note offs and nil items, are sorted, and have a rebuild
// requested. Selection and marks do not count, and length counts only for note ons.
bool TCustomEventList::SameEvents(TCustomEventList* other) {
  if (!other) return false;
  for (TCustomEventList* l : {this, other}) {
    TUpdateBracket<TCustomSequencerList> b(*l);
    l->DeleteType(midi::kNoteOff);
    l->Sort();
    l->NotesChanged();
  }
  // Inside an outer bracket the note offs may not be rebuilt yet, so skip them either way.
  auto strip = [](const TCustomEventList* l) {
    std::vector<const TEventRecord*> v;
    for (void* p : l->Raw())
      if (!p || static_cast<TEventRecord*>(p)->EventType != midi::kNoteOff) v.push_back(static_cast<TEventRecord*>(p));
    return v;
  };
  auto a = strip(this), b = strip(other);
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const TEventRecord *x = a[i], *y = b[i];
    if (!x || !y) {
      if (x != y) return false;
      continue;
    }
    if (x->EventType != y->EventType || x->Time != y->Time || x->Data1 != y->Data1 || x->Data2 != y->Data2 ||
        x->Channel != y->Channel || x->AudioId != y->AudioId)
      return false;
    if (x->EventType == midi::kNoteOn && x->Length != y->Length) return false;
  }
  return true;
}

// ---- edits --------------------------------------------------------------------------------

void TCustomEventList::DeleteTimeRange(int32_t from, int32_t to) {
  // Both ends are included. This asks for no rebuild, so the off of a removed note stays if it
  // lies beyond the range.
  TUpdateBracket<TCustomSequencerList> b(*this);
  if (RemoveIf([&](TEventRecord* e) { return e && e->Time >= from && e->Time <= to; })) Changed();
}

void TCustomEventList::DeleteType(uint8_t kind) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  if (RemoveIf([&](TEventRecord* e) { return !e || e->EventType == kind; })) Changed();
}

// Needs a sorted list, since it starts by binary search and stops at the first event after to. The
// key matters only for kinds other than note on.
void TCustomEventList::DeleteMatching(int32_t from, int32_t to, int32_t key, uint8_t kind) {
  if (Count() == 0) return;
  TUpdateBracket<TCustomSequencerList> b(*this);
  int i = FindEventIndexFrom(this, from - 10);
  while (i < Count()) {
    TEventRecord* e = GetEvent(i);
    if (e && e->Time > to) break;
    if (e && e->EventType == kind && e->Time >= from && e->Time <= to && (kind == midi::kNoteOn || e->Data1 == key)) {
      // Taken out of the list before it is freed. i stays put, because the next event has moved
      // into this place.
      Delete(i);
      delete e;
    } else {
      ++i;
    }
  }
  TrimCapacity();
}

// Events exactly at after stay where they are. A negative delta can break the order: with after
// 480 and delta -240, an event at 600 moves to 360, ahead of one at 480. The delivery notices and
// sorts.
void TCustomEventList::ShiftTimesAfter(int32_t after, int32_t delta) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (void* p : Raw()) {
    auto* e = static_cast<TEventRecord*>(p);
    if (e && e->Time > after) e->Time = SatAdd(e->Time, delta);
  }
  Changed();
}

void TCustomEventList::ShiftTimes(int32_t delta) {
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (void* p : Raw())
    if (p) static_cast<TEventRecord*>(p)->Time = SatAdd(static_cast<TEventRecord*>(p)->Time, delta);
  Changed();
}

void TCustomEventList::ScaleTimes(int32_t oldTpqn, int32_t newTpqn) {
  if (oldTpqn == 0) return;
  TUpdateBracket<TCustomSequencerList> b(*this);
  auto scale = [&](int32_t v) { return ScalePercent(v, oldTpqn, newTpqn); };
  for (void* p : Raw()) {
    auto* e = static_cast<TEventRecord*>(p);
    if (!e) continue;
    e->Time = scale(e->Time);
    if (e->EventType == midi::kNoteOn) e->Length = scale(e->Length);
  }
  Changed();
  // Time and length are scaled separately, so the note offs are derived again from the scaled pair
  // instead of keeping their own scaled times.
  NotesChanged();
}

// Takes ownership of the event. A note off sets the length of its note on: on at 100 and off at
// 340 give 240. Without a matching note on it is freed. Events are appended, and the delivery
// sorts them.
void TCustomEventList::AddRecorded(TEventRecord* event) {
  if (!event) return;
  if (event->EventType == midi::kNoteOff) {
    event->Length = 0;
    TEventRecord* on = FindOpenNoteOn(event->Data1, event->Time);
    if (!on) {
      FreeEvent(event);
      return;
    }
    // Widened to 64 bits before the sign is turned, as the lowest 32-bit time has no positive
    // counterpart.
    on->Length = SatAdd(event->Time, -static_cast<int64_t>(on->Time));
  } else {
    // A note on gets a provisional length of 30, which stands until its note off arrives.
    event->Length = event->EventType == midi::kNoteOn ? 30 : 0;
  }
  Add(event);
}

void TCustomEventList::SetAllSelected(bool value) {
  for (void* p : Raw())
    if (p) static_cast<TEventRecord*>(p)->Selected = value;
}

void TCustomEventList::ClearMarks() {
  for (void* p : Raw())
    if (p) static_cast<TEventRecord*>(p)->Marked = false;
}

// Replaces the whole selection. The start is included and the end is not; the keys may come in
// either order, both included.
void TCustomEventList::SelectNotesInRange(int32_t from, int32_t to, int32_t key1, int32_t key2) {
  int32_t lo = std::min(key1, key2), hi = std::max(key1, key2);
  bool anyOn = false;
  for (void* p : Raw()) {
    auto* e = static_cast<TEventRecord*>(p);
    if (!e) continue;
    e->Selected = (e->EventType == midi::kNoteOn || e->EventType == midi::kNoteOff) && e->Time >= from && e->Time < to &&
                  e->Data1 >= lo && e->Data1 <= hi;
    if (e->Selected && e->EventType == midi::kNoteOn) anyOn = true;
  }
  // Note offs alone do not make a selection: if the range catches only the end of a note that
  // began earlier, nothing stays selected.
  if (!anyOn) SetAllSelected(false);
}

// ---- streams ---------------------------------------------------------------------------------

int64_t TCustomEventList::SaveToStream(TStream& s) {
  int64_t start = s.GetPosition();
  WriteTag(s, "EvtL");
  WriteInt16(s, 1);
  WriteEventBlock(s, -1, -1, -1);
  return s.GetPosition() - start;
}

// An absent "EvtL" tag still empties the list. A read that throws does so before Clear, so the old
// events survive it.
int64_t TCustomEventList::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TCustomEventList.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TEventVector events;
    bool found = ReadTag(s, "EvtL");
    if (found) {
      ReadInt16(s);
      if (s.Remaining() < 4) throw EStreamError("unexpected end of data");
      ParseEventBlock(s, events);
    }
    TUpdateBracket<TCustomSequencerList> b(*this);
    Clear();
    bool any = events.List.Count() > 0;
    SwapItems(events.List);
    if (any) Changed();
    // The list holds just what was read: its times are known already.
    events.PutTimes(*this);
    return s.GetPosition() - start;
  });
}

int64_t TCustomEventList::WriteEventBlock(TStream& s, int kind, int32_t from, int32_t to) {
  int64_t start = s.GetPosition();
  WriteTag(s, "EvtS");
  // From version 2 on, ParseEventBlock takes channels as stored, so they are written counting from
  // 0.
  WriteInt16(s, 3);
  WriteEvents(s, kind, from, to);
  return s.GetPosition() - start;
}

int64_t TCustomEventList::WriteEvents(TStream& s, int kind, int32_t from, int32_t to) {
  int64_t start = s.GetPosition();
  // A placeholder: how many events pass the filters is known only at the end, when the count is
  // written over it. The stream must therefore be able to seek.
  WriteInt32(s, 0);
  int32_t n = 0;
  // The range, both ends included, applies only when neither bound is -1.
  bool ranged = from != -1 && to != -1;
  TEventBytesOut out(s);
  for (void* p : Raw()) {
    auto* e = static_cast<TEventRecord*>(p);
    if (!e) continue;
    if (kind != -1 && e->EventType != kind) continue;
    if (ranged && (e->Time < from || e->Time > to)) continue;
    out.Write(*e);
    ++n;
  }
  // Must come before the position is taken, or the events still in the buffer would be missing
  // from end and be written over the count.
  out.Flush();
  int64_t end = s.GetPosition();
  s.SetPosition(start);
  WriteInt32(s, n);
  s.SetPosition(end);
  return end - start;
}

int64_t TCustomEventList::ReadEventBlock(TStream& s) {
  return GuardedChunkRead(s, "TCustomEventList.ReadEventBlock", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    TEventVector events;
    if (!ParseEventBlock(s, events)) return 0;
    TUpdateBracket<TCustomSequencerList> b(*this);
    bool any = events.List.Count() > 0;
    // The times gathered while reading are not handed over here: they cover only the new events,
    // and the list may hold others.
    AppendEvents(Raw(), events);
    if (any) Changed();
    return s.GetPosition() - start;
  });
}

void WriteEvent(TStream& s, const TEventRecord& e) {
  // The longest head takes 30 bytes: kind 1, five fields of 4, time 4, data flag 1, data size 4.
  uint8_t buf[kEventHeadBytes];
  s.WriteBuffer(buf, EncodeEventHead(e, buf));
  if (!e.Data.empty()) s.WriteBuffer(e.Data.data(), e.Data.size());
}

void TEventBytesOut::WriteData(const std::vector<uint8_t>& data) {
  // A block too big for the room left goes straight to the stream, after a flush that keeps the
  // bytes in order. With 16000 of 16384 used, 500 bytes take this way and 300 are copied.
  if (data.size() > sizeof Buf_ - Used_) {
    Flush();
    S_.WriteBuffer(data.data(), data.size());
    return;
  }
  std::memcpy(Buf_ + Used_, data.data(), data.size());
  Used_ += data.size();
}

void TEventBytesOut::Flush() {
  if (Used_ > 0) S_.WriteBuffer(Buf_, Used_);
  Used_ = 0;
}

namespace {

// 9 is two 16-bit values, a channel byte and the time; 7 has single-byte values instead. The
// general forms hold five fields of 2 or 4 bytes, the time and a data flag: 10 + 5 or 20 + 5. Must
// agree with DecodeFixedEvent and EncodeEventHead.
size_t FixedEventBytes(uint8_t kind) {
  if (kind == kEventRpn || kind == kEventNrpn || kind == midi::kPitchBend) return 9;
  if (kind == midi::kKeyPressure || kind == midi::kControlChange || kind == midi::kChannelPressure) return 7;
  return kind == 0 ? 15 : 25;
}

// The short forms use the event type itself as the kind byte and store no length, so a negative
// length written that way comes back as 0. Kind 0 marks 16-bit fields; any other value is read as
// the 32-bit form.
bool DecodeFixedEvent(uint8_t kind, const uint8_t* p, TEventRecord& e) {
  if (kind == kEventRpn || kind == kEventNrpn || kind == midi::kPitchBend) {
    e.EventType = kind;
    e.Data1 = Get16(p);
    e.Data2 = Get16(p);
    e.Channel = *p++;
    e.Time = Get32(p);
    e.Length = 0;
    return false;
  }
  if (kind == midi::kKeyPressure || kind == midi::kControlChange || kind == midi::kChannelPressure) {
    e.EventType = kind;
    e.Data1 = *p++;
    e.Data2 = *p++;
    e.Channel = *p++;
    e.Time = Get32(p);
    e.Length = 0;
    return false;
  }
  if (kind == 0) {
    e.EventType = static_cast<uint8_t>(Get16(p));
    e.Data1 = Get16(p);
    e.Data2 = Get16(p);
    e.Length = Get16(p);
    e.Channel = static_cast<int16_t>(Get16(p));
  } else {
    e.EventType = static_cast<uint8_t>(Get32(p));
    e.Data1 = Get32(p);
    e.Data2 = Get32(p);
    e.Length = Get32(p);
    e.Channel = static_cast<int16_t>(Get32(p));
  }
  e.Time = Get32(p);
  return *p != 0;
}

}  // namespace

void ReadEvent(TStream& s, TEventRecord& e) {
  uint8_t buf[32];
  const uint8_t kind = ReadByte(s);
  s.ReadBuffer(buf, FixedEventBytes(kind));
  if (DecodeFixedEvent(kind, buf, e)) {
    int32_t n = ReadInt32(s);
    CheckCount(s, n, 1, "event data size");
    e.Data.resize(static_cast<size_t>(n));
    s.ReadBuffer(e.Data.data(), e.Data.size());
  }
}

// Fields with an unknown size byte keep what e already holds, so e must come in with the values to
// carry over. One-byte values are signed, and the cast restores the type: 200 is read as -56 and
// becomes 200 again.
void ReadOldEvent(TStream& s, TEventRecord& e) {
  e.EventType = static_cast<uint8_t>(ReadPacked(s, e.EventType));
  e.Time = ReadPacked(s, e.Time);
  e.Data1 = ReadPacked(s, e.Data1);
  e.Data2 = ReadPacked(s, e.Data2);
  e.Length = ReadPacked(s, e.Length);
  e.Channel = static_cast<int16_t>(ReadPacked(s, e.Channel));
  e.AudioId = ReadPacked(s, e.AudioId);
  int32_t n = ReadPacked(s, 0);
  CheckCount(s, n, 1, "event data size");
  e.Data.resize(static_cast<size_t>(n));
  s.ReadBuffer(e.Data.data(), e.Data.size());
}

// ---- searches -------------------------------------------------------------------------------

int FindEventIndexFrom(const TCustomXSList* list, int32_t time) {
  if (!list || list->Count() == 0) return 0;
  auto v = RawItems(*list);
  // Gives the first event later than the time, or the count if there is none: for 0, 480, 480 and
  // 960, time 480 gives 3.
  auto it = std::upper_bound(v.begin(), v.end(), time, [](int32_t t, const void* p) {
    return p && t < static_cast<const TEventRecord*>(p)->Time;
  });
  return static_cast<int>(it - v.begin());
}

TEventRecord* FindEventAtOrBefore(const TCustomXSList* list, int32_t time) {
  if (!list || list->Count() == 0) return nullptr;
  int i = FindEventIndexFrom(list, time + 5);
  if (i >= list->Count()) i = list->Count() - 1;
  for (; i >= 0; --i) {
    auto* e = static_cast<TEventRecord*>(list->Get(i));
    if (e && e->Time <= time) return e;
  }
  // Nothing lies at or before the time, so the first item is answered although it is later: for
  // events at 100 and 200, time 50 gives the one at 100. Callers that care must compare the time.
  return static_cast<TEventRecord*>(list->Get(0));
}

// ---- preview drawing ----------------------------------------------------------------------------

void DrawEvents(const TCustomEventList& list, TEventCanvas& canvas, const TRect32& r, int32_t offset,
                const std::function<int32_t(int32_t)>& ticksToX) {
  const int32_t h = r.Bottom - r.Top;
  for (void* p : list.Raw()) {
    auto* e = static_cast<TEventRecord*>(p);
    if (!e) continue;
    int32_t x = ticksToX(SatAdd(e->Time, offset));
    switch (e->EventType) {
      case midi::kKeyPressure:
      case midi::kControlChange:
      case midi::kProgramChange:
      case midi::kChannelPressure: {
        if (x < r.Left || x >= r.Right) break;
        int32_t v = std::clamp(e->Data2, 0, 127);
        // A bar up from the bottom edge, as high as the value's share of 127.
        canvas.Line(x, r.Bottom - 1, x, SongRoundToInt(r.Bottom - 1 - h * v / 127.0));
        break;
      }
      case kEventRpn:
      case kEventNrpn: {
        if (x < r.Left || x >= r.Right) break;
        int32_t v = std::clamp(e->Data2, 0, 16383);
        canvas.Line(x, r.Bottom - 1, x, SongRoundToInt(r.Bottom - 1 - h * v / 16383.0));
        break;
      }
      case midi::kPitchBend: {
        if (x < r.Left || x >= r.Right) break;
        int32_t v = std::clamp(e->Data2, -8192, 8191);
        // Drawn from the middle, up for positive and down for negative values: with Top 0 and
        // height 100, 4096 ends at 25 and -8192 at 100.
        canvas.Line(x, r.Top + h / 2, x, SongRoundToInt(h * 0.5 + r.Top - h * 0.5 * v / 8192.0));
        break;
      }
      case midi::kNoteOn: {
        int32_t x2 = ticksToX(SatAdd(SatAdd(e->Time, e->Length), offset));
        // The third case is a note that starts before the left edge and ends after the right one,
        // with neither end in view.
        bool visible = (x >= r.Left && x <= r.Right) || (x2 >= r.Left && x2 <= r.Right) || (x < r.Left && x2 > r.Right);
        if (!visible) break;
        int32_t k = std::clamp(e->Data1, -24, 127);
        // Keys -24 to 127 span 151 steps, the highest at the top. With Top 0 and height 101, key
        // 60 gives (1 - 84/151) * 100 + 1, rounded to 45.
        int32_t y = SongRoundToInt((1 - (k + 24) / 151.0) * (h - 1) + r.Top + 1);
        canvas.SelectNotePen(0x00402020);  // red 0x20, green 0x20, blue 0x40
        int32_t a = std::max(x, r.Left), b = std::min(x2, r.Right);
        canvas.Line(a, y, b, y);
        canvas.Line(a, y + 1, b, y + 1);
        canvas.RestorePen();
        break;
      }
      default:
        break;
    }
  }
}
