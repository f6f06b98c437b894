#pragma once
// The event record: one event of the song, its lifecycle, clamping and order,
// and the plain records the song's other lists hold.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/MidiStatus.h"

class TCustomXSList;

struct TEventRecord {
  int32_t Time = 0;
  int32_t Data1 = 0;
  int32_t Data2 = 0;
  int32_t Length = 0;
  double TimeMs = 0.0;
  double MsPerTick = 1.0;
  int16_t Channel = 0;
  int32_t AudioId = 0;
  std::vector<uint8_t> Data;
  uint8_t EventType = midi::kControlChange;
  bool Selected = false;
  bool Marked = false;

  // Songs hold millions of events: records come from a pool of fixed-size slots.
  static void* operator new(size_t size);
  static void operator delete(void* p, size_t size) noexcept;
};

// Event kinds besides the MIDI status values.
constexpr uint8_t kEventRpn = 20;
constexpr uint8_t kEventNrpn = 21;
constexpr uint8_t kEventTempo = 81;

TEventRecord* NewEvent();
void SetEventDefaults(TEventRecord& event);
void FreeEvent(TEventRecord*& event);
// Frees the records (nil items are passed over): what a list freed whole does.
void DeleteEvents(void* const* events, size_t count);
void CopyEvent(const TEventRecord& source, TEventRecord& target);
TEventRecord* CloneEvent(const TEventRecord& event);
void ClampEditedEvent(TEventRecord& event);
int CompareEvents(const TEventRecord& a, const TEventRecord& b);

// A named position of the song.
struct TMarkerRecord {
  std::string Name;  // up to 255 characters
  int32_t Time = 0;
};

// A meter/key change starting at a bar; the last four fields are computed.
struct TMeterKeyEntry {
  int32_t Bar = 1;
  int8_t Numerator = 4;
  int8_t Denominator = 4;
  int8_t Key = 0;
  int32_t TicksPerBar = 0;
  int32_t TicksPerBeat = 0;
  int32_t StartTick = 0;
  int32_t EndTick = 0;
};

// A named SysEx byte string the song can send.
struct TSysXBank {
  std::string Name;  // up to 255 characters
  int16_t BankNumber = 0;
  uint8_t Auto = 0;
  int8_t Port = 1;
  std::vector<uint8_t> Data;
};

TSysXBank* CopySysXBank(const TSysXBank* bank);

// Copies of every item of source appended to target: 0 events, 1 meter/key
// entries, 2 markers, 3 SysEx banks; any other kind copies nothing.
void CopyListItems(const TCustomXSList& source, TCustomXSList& target, int kind);

// Frees the items (typed) when asked, then empties the list.
template <class T>
void FreeListItems(TCustomXSList& list, bool freeItems);
template <class T>
void FreeList(TCustomXSList*& list, bool freeItems);
template <class T>
void DisposeRecord(T*& p) {
  delete p;
  p = nullptr;
}
// Empties the name first (records that carry a name).
template <class T>
void DisposeNamedRecord(T*& p) {
  if (p) p->Name.clear();
  delete p;
  p = nullptr;
}

// Raises when there is no current song (code 9999).
class ENoSequencer : public std::exception {
 public:
  const char* what() const noexcept override { return "no current sequencer (9999)"; }
  int Code() const { return 9999; }
};
void RequireSequencer();

// The sound engine's timer callback adapter: calls TimerTick(value) on the object.
struct TTimerRegistration {
  class TTimerTickTarget* Object = nullptr;
  int32_t Value = 0;
};
class TTimerTickTarget {
 public:
  virtual ~TTimerTickTarget() = default;
  virtual void TimerTick(int32_t value) = 0;
};
void SequencerTimerCallback(TTimerRegistration* registration);

#include "song/SequencerList.h"
template <class T>
void FreeListItems(TCustomXSList& list, bool freeItems) {
  if (freeItems) {
    for (int i = list.Count() - 1; i >= 0; --i) {
      delete static_cast<T*>(list.Get(i));
      RawItems(list)[static_cast<size_t>(i)] = nullptr;
    }
  }
  list.Clear();
}

template <class T>
void FreeList(TCustomXSList*& list, bool freeItems) {
  if (!list) return;
  FreeListItems<T>(*list, freeItems);
  delete list;
  list = nullptr;
}
