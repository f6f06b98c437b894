#pragma once
// Time and key signatures, one entry per change starting at a bar; derives
// where every bar starts. Stored as "MtKy".

#include "song/EventRecord.h"
#include "song/SequencerList.h"
#include "base/Streams.h"

struct TBarRecord {
  int32_t BarStart = 0;
  int32_t NextBarStart = 0;
  int32_t BarNumber = 0;
  int32_t TicksPerBar = 0;
  int32_t TicksPerBeat = 0;
  int8_t Numerator = 4;
  int8_t Denominator = 4;
  int8_t Key = 0;
};

// The meter/key list dialog (Ui().Ask): it edits the current song's list in place.
struct TMeterKeysFields {};

class TMeterKeys : public TCustomSequencerList {
 public:
  TMeterKeys();
  ~TMeterKeys() override;

  int32_t MaxBar = 1000;

  TMeterKeyEntry* GetEntry(int index) const { return static_cast<TMeterKeyEntry*>(Get(index)); }
  void SetEntry(int index, TMeterKeyEntry* entry) { Put(index, entry); }
  void Clear() override;
  void DoChange() override;
  // Puts a 4/4, C entry for bar 1 first when the list lacks one; answers whether it did.
  bool EnsureDefault();
  TMeterKeyEntry* EntryAtTime(int32_t tick) const;
  void GetBarAtTime(int32_t tick, TBarRecord& out);
  // As GetBarAtTime without delivering a pending change (for the clock's thread).
  void ReadBarAtTime(int32_t tick, TBarRecord& out) const;
  void GetBarByNumber(int32_t bar, TBarRecord& out);
  std::string MeterText(int32_t bar);
  void DeleteBarsInRange(int32_t fromTick, int32_t toTick);
  void RebaseBars(int32_t startTick);
  int64_t SaveToStream(TStream& s, int32_t fromTick = -1, int32_t toTick = -1);
  int64_t LoadFromStream(TStream& s);
  bool EditWithUndo();

 private:
  int32_t BarAt(int32_t tick);
};

void DeleteMeterKeysInRange(int32_t from, int32_t to, TMeterKeys& list);
// Moves the meter/key changes with a time range that an edit moves by delta ticks.
void MoveMeterKeys(int32_t from, int32_t to, int32_t delta, TMeterKeys& list);
