/*
 * Creates, frees, copies, clamps and orders the song's event records, and copies the lists that
 * hold them or the other plain records. Event memory comes from a shared slot pool unless the
 * address sanitizer is on, and freeing has to make the same choice between pool and heap as
 * creation did. Cloning goes through NewEvent and CopyEvent, and CopyListItems builds on it for
 * event lists. One global pointer holds the current song context, which the tick resolution and
 * the sequencer check read.
 */
#include "song/EventRecord.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <memory>
#include <vector>

#include "base/MidiStatus.h"
#include "song/SlotPool.h"
#include "song/SongServices.h"

namespace {

// Rank of the kinds ordered at equal times; -1 for kinds outside the list.
int KindRank(uint8_t kind) {
  switch (kind) {
    case midi::kProgramChange: return 0;
    case midi::kControlChange: return 1;
    case kEventRpn: return 2;
    case kEventNrpn: return 3;
    case midi::kChannelPressure: return 4;
    case midi::kKeyPressure: return 5;
    case midi::kPitchBend: return 6;
    case midi::kNoteOff: return 7;
    case midi::kNoteOn: return 8;
    default: return -1;
  }
}

// Takes a 64-bit difference because two int32_t values can lie further apart than int32_t holds.
int Sign(int64_t d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

int32_t Clamp(int32_t v, int32_t lo, int32_t hi) { return std::min(std::max(v, lo), hi); }

TSongContext* g_context = nullptr;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPoolEvents = false;  // keep the sanitizer's view of every record
#else
constexpr bool kPoolEvents = true;
#endif

// Records come from a pool of fixed-size slots (SlotPool.h). It lives as long
// as the program: records may still be freed while it shuts down.
TSlotPool& EventPool() {
  static auto* pool = new TSlotPool(sizeof(TEventRecord));
  return *pool;
}

}  // namespace

// Slots fit exactly one TEventRecord, so a request of another size, as a larger derived type
// makes, goes to the global heap.
void* TEventRecord::operator new(size_t size) {
  if (!kPoolEvents || size != sizeof(TEventRecord)) return ::operator new(size);
  return EventPool().Take();
}

// Repeats the size test of operator new, so that a block returns to where it came from.
void TEventRecord::operator delete(void* p, size_t size) noexcept {
  if (!p) return;
  if (!kPoolEvents || size != sizeof(TEventRecord)) {
    ::operator delete(p);
    return;
  }
  EventPool().Give(p);
}

TSongContext* CurrentSongContext() { return g_context; }
void SetCurrentSongContext(TSongContext* context) { g_context = context; }
int32_t CurrentTpqn() { return g_context ? g_context->Tpqn() : 120; }

TEventRecord* NewEvent() { return new TEventRecord(); }

void SetEventDefaults(TEventRecord& e) {
  e.EventType = midi::kControlChange;
  e.Time = e.Data1 = e.Data2 = e.Length = 0;
  e.Channel = 0;
  e.AudioId = 0;
  e.TimeMs = 0.0;
  e.MsPerTick = 1.0;
  e.Selected = false;
  e.Marked = false;
}

void FreeEvent(TEventRecord*& event) {
  delete event;
  event = nullptr;
}

// Gives slots back without the size test of operator delete, so the items must be plain
// TEventRecord objects, as NewEvent makes them.
void DeleteEvents(void* const* events, size_t count) {
  if (!kPoolEvents) {
    for (size_t i = 0; i < count; ++i) delete static_cast<TEventRecord*>(events[i]);
    return;
  }
  TSlotPool::TGiveBatch back(EventPool());
  for (size_t i = 0; i < count; ++i) {
    auto* e = static_cast<TEventRecord*>(events[i]);
    if (!e) continue;
    // The batch takes raw memory, so the destructor has to run first to release the bytes held by
    // Data.
    e->~TEventRecord();
    back.Give(e);
  }
}

// Selected and Marked are left alone in the target, so a clone starts with both false.
void CopyEvent(const TEventRecord& s, TEventRecord& t) {
  t.EventType = s.EventType;
  t.Time = s.Time;
  t.Data1 = s.Data1;
  t.Data2 = s.Data2;
  t.Length = s.Length;
  t.Channel = s.Channel;
  t.AudioId = s.AudioId;
  t.TimeMs = s.TimeMs;
  t.MsPerTick = s.MsPerTick;
  t.Data = s.Data;
}

TEventRecord* CloneEvent(const TEventRecord& event) {
  TEventRecord* e = NewEvent();
  CopyEvent(event, *e);
  return e;
}

// Length is zeroed first and only a note-on gets it back, raised to at least 1; the other kinds
// leave with 0.
void ClampEditedEvent(TEventRecord& e) {
  int32_t saved = e.Length;
  e.Length = 0;
  switch (e.EventType) {
    case kEventRpn:
    case kEventNrpn:
      e.Data1 = Clamp(e.Data1, 0, 16383);
      e.Data2 = Clamp(e.Data2, 0, 16383);
      break;
    case midi::kNoteOn:
      e.Data1 = Clamp(e.Data1, 0, 127);
      e.Data2 = Clamp(e.Data2, 0, 127);
      e.Length = std::max(saved, 1);
      break;
    case midi::kKeyPressure:
    case midi::kControlChange:
      e.Data1 = Clamp(e.Data1, 0, 127);
      e.Data2 = Clamp(e.Data2, 0, 127);
      break;
    case midi::kProgramChange:
      e.Data1 = Clamp(e.Data1, 0, 16383);
      e.Data2 = Clamp(e.Data2, 0, 127);
      break;
    case midi::kChannelPressure:
      e.Data1 = 0;
      e.Data2 = Clamp(e.Data2, 0, 127);
      break;
    case midi::kPitchBend:
      e.Data1 = 0;
      e.Data2 = Clamp(e.Data2, -8192, 8191);
      break;
    default:
      e.EventType = midi::kControlChange;
      break;
  }
}

// Orders by time, then by kind rank, then by the data values. At one tick a note-off (7) comes
// before a note-on (8), so a repeated note ends before it sounds again.
int CompareEvents(const TEventRecord& a, const TEventRecord& b) {
  if (a.Time < b.Time) return -1;
  if (a.Time > b.Time) return 1;
  int ra = KindRank(a.EventType), rb = KindRank(b.EventType);
  if (ra < 0) {
    if (b.EventType == midi::kNoteOn) return -1;
    if (b.EventType == midi::kProgramChange) return 1;
    return 0;
  }
  if (rb < 0) return ra >= 7 ? 1 : -1;
  if (ra != rb) return ra < rb ? -1 : 1;
  // Channel pressure carries its value in Data2 alone; ClampEditedEvent sets its Data1 to 0.
  if (a.EventType == midi::kChannelPressure) return Sign(static_cast<int64_t>(a.Data2) - b.Data2);
  if (a.Data1 != b.Data1) return a.Data1 < b.Data1 ? -1 : 1;
  return Sign(static_cast<int64_t>(a.Data2) - b.Data2);
}

TSysXBank* CopySysXBank(const TSysXBank* bank) {
  if (!bank) return nullptr;
  return new TSysXBank(*bank);
}

void CopyListItems(const TCustomXSList& source, TCustomXSList& target, int kind) {
  for (int i = 0; i < source.Count(); ++i) {
    void* p = source.Get(i);
    // A null item is added as null, so the copies keep the same relative positions as their
    // sources.
    if (!p && kind >= 0 && kind <= 3) {
      target.Add(nullptr);
      continue;
    }
    switch (kind) {
      case 0: target.Add(CloneEvent(*static_cast<TEventRecord*>(p))); break;
      case 1: target.Add(new TMeterKeyEntry(*static_cast<TMeterKeyEntry*>(p))); break;
      case 2: target.Add(new TMarkerRecord(*static_cast<TMarkerRecord*>(p))); break;
      case 3: target.Add(CopySysXBank(static_cast<TSysXBank*>(p))); break;
      default: return;
    }
  }
}

void RequireSequencer() {
  if (!CurrentSongContext()) throw ENoSequencer();
}

void SequencerTimerCallback(TTimerRegistration* registration) {
  if (registration && registration->Object) registration->Object->TimerTick(registration->Value);
}
