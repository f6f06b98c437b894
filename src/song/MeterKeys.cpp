/*
 * Turns meter and key changes, given by bar number, into tick positions, and answers which bar a
 * tick falls in and where a bar starts. DoChange works out the positions; GetBarAtTime and
 * GetBarByNumber deliver a pending change before they read them, while ReadBarAtTime and
 * EntryAtTime take them as they stand. Range edits fix their bar numbers before they alter
 * entries, because an alteration can move the bars behind it. The list owns its entries through
 * raw pointers.
 */
#include "song/MeterKeys.h"

#include <algorithm>
#include <memory>

#include "base/UiServices.h"
#include "base/UndoManager.h"
#include "song/SongCommon.h"
#include "song/SongServices.h"
#include "song/xsStreamUtils.h"

namespace {

// Positive keys count sharps and negative ones flats, and the names are those of the major keys:
// -3 gives index 4, "Eb", and 2 gives index 9, "D".
std::string KeyName(int key) {
  static const char* names[] = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
  if (key < -7 || key > 7) return "Unknown";
  return names[key + 7];
}

// Numerator and Denominator divide tick counts in DoChange, so neither may be zero, and bars count
// from 1.
bool ValidEntry(const TMeterKeyEntry* e) { return e && e->Numerator > 0 && e->Denominator > 0 && e->Bar >= 1; }

int32_t Clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

TMeterKeys::TMeterKeys() { MaxBar = 1000; }

TMeterKeys::~TMeterKeys() {
  // Set first, so that DoChange returns at once and puts no default entry into a list that is
  // being destroyed.
  Destroying = true;
  Clear();
}

void TMeterKeys::Clear() {
  TUpdateBracket<TCustomSequencerList> b(*this);
  bool any = Count() > 0;
  for (void* p : Raw()) delete static_cast<TMeterKeyEntry*>(p);
  Raw().clear();
  if (any) Changed();
}

// Looks at the first entry alone, so it relies on bar order. It announces nothing: the new entry
// has no positions until DoChange runs.
bool TMeterKeys::EnsureDefault() {
  if (Count() > 0 && GetEntry(0) && GetEntry(0)->Bar == 1) return false;
  Raw().insert(Raw().begin(), new TMeterKeyEntry{1, 4, 4, 0, 0, 0, 0, 0});
  return true;
}

void TMeterKeys::DoChange() {
  if (Destroying) return;
  ChangePending = false;
  {
    TUpdateBracket<TCustomSequencerList> b(*this);
    auto v = Raw();
    // A meter of zero or fewer beats or a beat of no length cannot be timed: such entries are dropped.
    size_t w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
      auto* e = static_cast<TMeterKeyEntry*>(v[r]);
      if (ValidEntry(e)) v[w++] = e;
      else delete e;
    }
    v.resize(w);
    std::stable_sort(v.begin(), v.end(), [](void* a, void* b) {
      return static_cast<TMeterKeyEntry*>(a)->Bar < static_cast<TMeterKeyEntry*>(b)->Bar;
    });
    w = 0;
    for (size_t r = 0; r < v.size(); ++r) {
      auto* e = static_cast<TMeterKeyEntry*>(v[r]);
      if (w > 0 && static_cast<TMeterKeyEntry*>(v[w - 1])->Bar == e->Bar) delete e;
      else v[w++] = e;
    }
    v.resize(w);
    EnsureDefault();
    ChangePending = false;
  }
  const int64_t tpqn = CurrentTpqn();
  TMeterKeyEntry* prev = nullptr;
  for (void* p : Raw()) {
    auto* e = static_cast<TMeterKeyEntry*>(p);
    // A whole note is four quarters: at 480 ticks per quarter, 6/8 gives 1920 / 8 * 6 = 1440 ticks
    // per bar and 240 per beat. The lower limit of 1 keeps later divisions by these lengths from
    // hitting zero.
    int64_t perBar = std::max<int64_t>((tpqn * 4) / e->Denominator * e->Numerator, 1);
    e->TicksPerBar = Clamp32(perBar);
    e->TicksPerBeat = std::max(e->TicksPerBar / e->Numerator, 1);
    if (!prev) {
      e->StartTick = 0;
    } else {
      // The previous entry's meter fills the bars in between: after 4/4 from bar 1 with 1920 ticks
      // per bar, an entry at bar 5 starts at 4 * 1920 = 7680 and the previous one ends at 7679.
      int64_t start = static_cast<int64_t>(e->Bar - prev->Bar) * prev->TicksPerBar + prev->StartTick;
      e->StartTick = Clamp32(std::min<int64_t>(start, kMaxSongTick));
      prev->EndTick = e->StartTick - 1;
    }
    prev = e;
  }
  if (prev) {
    prev->EndTick = kMaxSongTick;
    MaxBar = Clamp32(static_cast<int64_t>(prev->EndTick - prev->StartTick) / prev->TicksPerBeat + prev->Bar);
  } else {
    MaxBar = 0;
  }
  TCustomSequencerList::DoChange();
}

TMeterKeyEntry* TMeterKeys::EntryAtTime(int32_t tick) const {
  if (Count() == 0) return nullptr;
  // Searches from the back for the last entry that starts at or before tick; a tick before them
  // all gets the first entry.
  for (int i = Count() - 1; i >= 0; --i) {
    TMeterKeyEntry* e = GetEntry(i);
    if (e && e->StartTick <= tick) return e;
  }
  return GetEntry(0);
}

void TMeterKeys::GetBarAtTime(int32_t tick, TBarRecord& out) {
  FlushChange();
  ReadBarAtTime(tick, out);
}

// Leaves out untouched when no entry covers tick, so BarAt presets it. With 3/4 from bar 5 at tick
// 7680 and 1440 ticks per bar, tick 10000 gives k = 1: bar 6, from 9120 to 10560.
void TMeterKeys::ReadBarAtTime(int32_t tick, TBarRecord& out) const {
  for (void* p : Raw()) {
    auto* e = static_cast<TMeterKeyEntry*>(p);
    if (!e || e->TicksPerBar <= 0 || tick < e->StartTick || tick > e->EndTick) continue;
    int32_t k = (tick - e->StartTick) / e->TicksPerBar;
    out.BarNumber = e->Bar + k;
    out.BarStart = k * e->TicksPerBar + e->StartTick;
    out.NextBarStart = Clamp32(static_cast<int64_t>(out.BarStart) + e->TicksPerBar);
    out.TicksPerBar = e->TicksPerBar;
    out.TicksPerBeat = e->TicksPerBeat;
    out.Numerator = e->Numerator;
    out.Denominator = e->Denominator;
    out.Key = e->Key;
    return;
  }
}

void TMeterKeys::GetBarByNumber(int32_t bar, TBarRecord& out) {
  FlushChange();
  // The last entry at or before bar rules it; a bar before the first entry leaves out unchanged.
  for (int i = Count() - 1; i >= 0; --i) {
    TMeterKeyEntry* e = GetEntry(i);
    if (!e || e->Bar > bar) continue;
    out.BarNumber = bar;
    out.BarStart = Clamp32(static_cast<int64_t>(bar - e->Bar) * e->TicksPerBar + e->StartTick);
    out.NextBarStart = Clamp32(static_cast<int64_t>(out.BarStart) + e->TicksPerBar);
    out.TicksPerBar = e->TicksPerBar;
    out.TicksPerBeat = e->TicksPerBeat;
    out.Numerator = e->Numerator;
    out.Denominator = e->Denominator;
    out.Key = e->Key;
    return;
  }
}

std::string TMeterKeys::MeterText(int32_t bar) {
  if (EnsureDefault()) Changed();  // the new entry gets its positions
  TMeterKeyEntry* used = GetEntry(0);
  for (int i = 0; i < Count(); ++i) {
    TMeterKeyEntry* e = GetEntry(i);
    if (!e || e->Bar > bar) break;
    used = e;
  }
  return std::to_string(used->Numerator) + "/" + std::to_string(used->Denominator) + " - " + KeyName(used->Key);
}

int32_t TMeterKeys::BarAt(int32_t tick) {
  TBarRecord r;
  r.BarNumber = 0;
  GetBarAtTime(tick, r);
  return r.BarNumber;
}

void TMeterKeys::DeleteBarsInRange(int32_t fromTick, int32_t toTick) {
  // Taken before anything is deleted, since a removed entry changes where later bars fall. Whole
  // bars count: an entry goes even if fromTick lies in the middle of its bar.
  int32_t b1 = BarAt(fromTick), b2 = BarAt(toTick);
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (int i = Count() - 1; i >= 0; --i) {
    TMeterKeyEntry* e = GetEntry(i);
    if (e && e->Bar >= b1 && e->Bar <= b2) {
      Delete(i);
      delete e;
    }
  }
}

void TMeterKeys::RebaseBars(int32_t startTick) {
  int32_t first = BarAt(startTick);
  // New bar numbers are collected first and applied together, as BarAt must see the old positions
  // throughout. In 4/4 with 1920 ticks per bar, rebasing to tick 3840 takes an entry from bar 5
  // (tick 7680) to bar 3 (tick 3840).
  std::vector<std::pair<TMeterKeyEntry*, int32_t>> changes;
  for (void* p : Raw()) {
    auto* e = static_cast<TMeterKeyEntry*>(p);
    if (e && e->Bar >= first) changes.emplace_back(e, BarAt(SatAdd(e->StartTick, -static_cast<int64_t>(startTick))));
  }
  TUpdateBracket<TCustomSequencerList> b(*this);
  for (auto& c : changes) c.first->Bar = c.second;
  Changed();
}

int64_t TMeterKeys::SaveToStream(TStream& s, int32_t fromTick, int32_t toTick) {
  int64_t start = s.GetPosition();
  bool all = fromTick == -1 && toTick == -1;
  int32_t b1 = all ? 0 : BarAt(fromTick), b2 = all ? 0 : BarAt(toTick);
  WriteTag(s, "MtKy");
  WriteInt16(s, 1);
  int64_t countPos = s.GetPosition();
  WriteInt32(s, 0);
  int32_t n = 0;
  for (void* p : Raw()) {
    auto* e = static_cast<TMeterKeyEntry*>(p);
    if (!e || (!all && (e->Bar < b1 || e->Bar > b2))) continue;
    WriteInt32(s, e->Bar);
    WriteByte(s, static_cast<uint8_t>(e->Numerator));
    WriteByte(s, static_cast<uint8_t>(e->Denominator));
    WriteByte(s, static_cast<uint8_t>(e->Key));
    ++n;
  }
  int64_t end = s.GetPosition();
  s.SetPosition(countPos);
  WriteInt32(s, n);
  s.SetPosition(end);
  return end - start;
}

int64_t TMeterKeys::LoadFromStream(TStream& s) {
  return GuardedChunkRead(s, "TMeterKeys.LoadFromStream", [&]() -> int64_t {
    int64_t start = s.GetPosition();
    std::vector<std::unique_ptr<TMeterKeyEntry>> items;
    if (ReadTag(s, "MtKy")) {
      ReadInt16(s);
      int32_t n = ReadInt32(s);
      // A record takes 7 bytes: four for the bar and one each for numerator, denominator and key.
      // Tick positions are not stored, as DoChange derives them.
      CheckCount(s, n, 7, "meter count");
      for (int32_t i = 0; i < n; ++i) {
        auto e = std::make_unique<TMeterKeyEntry>();
        e->Bar = ReadInt32(s);
        // Read as signed, so that a flat key such as -3, stored as 253, comes back; a meter byte
        // above 127 turns negative and is rejected below.
        e->Numerator = static_cast<int8_t>(ReadByte(s));
        e->Denominator = static_cast<int8_t>(ReadByte(s));
        e->Key = static_cast<int8_t>(ReadByte(s));
        if (!ValidEntry(e.get()))
          throw EStreamError("meter " + std::to_string(e->Numerator) + "/" + std::to_string(e->Denominator) +
                             " at bar " + std::to_string(e->Bar) + " is not valid");
        items.push_back(std::move(e));
      }
    }
    TUpdateBracket<TCustomSequencerList> b(*this);
    Clear();
    for (auto& e : items) Add(e.release());
    return s.GetPosition() - start;
  });
}

bool TMeterKeys::EditWithUndo() {
  TSongContext* ctx = CurrentSongContext();
  if (!ctx) return false;
  ctx->BeginUndo("Edit Meter Keys", ukMeterKeys);
  TMeterKeysFields fields;
  if (Ui().Ask(fields)) {
    ctx->EndUndo();
    return true;
  }
  ctx->CancelUndo();
  return false;
}

void DeleteMeterKeysInRange(int32_t from, int32_t to, TMeterKeys& list) {
  {
    TUpdateBracket<TCustomSequencerList> b(list);
    for (int i = list.Count() - 1; i >= 0; --i) {
      TMeterKeyEntry* e = list.GetEntry(i);
      // Goes by the entry's start tick, where DeleteBarsInRange goes by whole bars.
      if (e && e->StartTick >= from && e->StartTick <= to) {
        list.Delete(i);
        delete e;
      }
    }
  }
  list.TrimCapacity();
}

void MoveMeterKeys(int32_t from, int32_t to, int32_t delta, TMeterKeys& list) {
  if (delta == 0) return;
  auto bar = [&](int32_t t) {
    TBarRecord r;
    r.BarNumber = 0;
    list.GetBarAtTime(t, r);
    return r.BarNumber;
  };
  // The target range is emptied first, and the distance is then measured in bars over the
  // positions that remain. In 4/4 with 1920 ticks per bar, moving ticks 1920 to 3839 by 3840 gives
  // bar(7679) - bar(3839) = 4 - 2, so an entry at bar 2 goes to bar 4.
  int32_t barDelta;
  if (delta > 0) {
    DeleteMeterKeysInRange(to + 1, to + delta, list);
    barDelta = bar(to + delta) - bar(to);
  } else {
    DeleteMeterKeysInRange(from + delta, from - 1, list);
    barDelta = bar(from + delta) - bar(from);
  }
  int32_t b1 = bar(from), b2 = bar(to);
  TUpdateBracket<TCustomSequencerList> b(list);
  for (void* p : list.Raw()) {
    auto* e = static_cast<TMeterKeyEntry*>(p);
    if (e && e->Bar >= b1 && e->Bar <= b2) e->Bar += barDelta;
  }
  list.Changed();
}
