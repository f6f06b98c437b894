#pragma once
// The event filter of the edit commands: per event kind an include flag and
// value ranges, a channel range, a beat and tick window, a note table and a
// chord sequence, plus the operation code and preset name it is filed under.
// One byte layout in memory and in preset files (2,920 bytes, little-endian).

#include <cstddef>
#include <cstdint>
#include <string>

#include "sequencer/TempoMap.h"

struct TEventRecord;
class TMeterKeys;

// A length byte and up to 64 characters (Windows-1252 in files).
struct TShortName64 {
  uint8_t Length = 0;
  char Chars[64] = {};
  // UTF-8 in, cut to 64 stored characters; the rest of the field is zeroed.
  void Set(const std::string& utf8);
  // UTF-8 of the stored characters; a length byte above 64 reads 64.
  std::string Get() const;
};
static_assert(sizeof(TShortName64) == 65);

struct TChordEntry {
  TShortName64 Name;
  uint8_t Filler = 0;
  int16_t Percent = 25;          // share of the range
  uint8_t PitchClasses[12] = {};  // 0 = C .. 11 = B
};
static_assert(sizeof(TChordEntry) == 80);
static_assert(offsetof(TChordEntry, Percent) == 66);
static_assert(offsetof(TChordEntry, PitchClasses) == 68);

constexpr int kMaxChords = 32;

struct TChordSequence {
  int32_t Count = 0;  // used entries; read as 1..32
  TChordEntry Entries[kMaxChords];
  int UsedCount() const { return Count < 1 ? 0 : (Count > kMaxChords ? kMaxChords : Count); }
};
static_assert(sizeof(TChordSequence) == 2564);

constexpr int kNoteTableLow = -24;
constexpr int kNoteTableSize = 152;  // notes -24..127

struct TEventRangeRecord {
  int32_t OpCode = 0;
  TShortName64 Name;
  // Notes.
  uint8_t NoteInclude = 0, NoteKeyOn = 0;
  int8_t NoteKeyMin = 0, NoteKeyMax = 0;
  uint8_t NoteVelocityOn = 0;
  int8_t NoteVelocityMin = 0, NoteVelocityMax = 0;
  uint8_t NoteDurationOn = 0;
  uint8_t Filler77[3] = {};
  int32_t NoteDurationMin = 0, NoteDurationMax = 0;  // ticks
  // Key aftertouch.
  uint8_t KeyPressInclude = 0, KeyPressKeyOn = 0;
  int8_t KeyPressKeyMin = 0, KeyPressKeyMax = 0;
  uint8_t KeyPressValueOn = 0;
  int8_t KeyPressValueMin = 0, KeyPressValueMax = 0;
  // Controllers.
  uint8_t CtrlInclude = 0, CtrlNumberOn = 0;
  int8_t CtrlNumberMin = 0, CtrlNumberMax = 0;
  uint8_t CtrlValueOn = 0;
  int8_t CtrlValueMin = 0, CtrlValueMax = 0;
  // Program changes.
  uint8_t ProgInclude = 0, ProgBankOn = 0;
  int16_t ProgBankMin = 0, ProgBankMax = 0;
  uint8_t ProgProgramOn = 0;
  int8_t ProgProgramMin = 0, ProgProgramMax = 0;
  // Channel aftertouch.
  uint8_t ChanPressInclude = 0, ChanPressValueOn = 0;
  int8_t ChanPressValueMin = 0, ChanPressValueMax = 0;
  // RPN.
  uint8_t RpnInclude = 0, RpnNumberOn = 0;
  uint8_t Filler117 = 0;
  int16_t RpnNumberMin = 0, RpnNumberMax = 0;
  uint8_t RpnValueOn = 0;
  uint8_t Filler123 = 0;
  int16_t RpnValueMin = 0, RpnValueMax = 0;
  // NRPN.
  uint8_t NrpnInclude = 0, NrpnNumberOn = 0;
  int16_t NrpnNumberMin = 0, NrpnNumberMax = 0;
  uint8_t NrpnValueOn = 0;
  uint8_t Filler135 = 0;
  int16_t NrpnValueMin = 0, NrpnValueMax = 0;
  // Pitch bend.
  uint8_t BendInclude = 0, BendValueOn = 0;
  int16_t BendValueMin = 0, BendValueMax = 0;
  uint8_t TextInclude = 0, LyricInclude = 0, SysExInclude = 0, MciInclude = 0;
  // Lists a time shift moves with the events.
  uint8_t TempoInclude = 0, MeterInclude = 0, MarkersInclude = 0;
  uint8_t HasEventKinds = 0;  // derived, see EventRangeHasEventKinds
  int8_t ChannelMin = 0, ChannelMax = 0;  // 1-based
  int8_t BeatMin = 0, BeatMax = 0;        // 1-based beat within the bar
  int16_t TickMin = 0, TickMax = 0;       // tick within the beat
  uint8_t RandomToKey = 0;
  uint8_t UseNoteTable = 0;
  uint8_t NoteTable[kNoteTableSize] = {};  // index note + 24
  uint8_t UseChords = 0;
  uint8_t Filler317[3] = {};
  TChordSequence Chords;
  uint8_t Reserved[36] = {};
};

static_assert(sizeof(TEventRangeRecord) == 2920);
static_assert(offsetof(TEventRangeRecord, Name) == 4);
static_assert(offsetof(TEventRangeRecord, NoteInclude) == 69);
static_assert(offsetof(TEventRangeRecord, NoteDurationOn) == 76);
static_assert(offsetof(TEventRangeRecord, NoteDurationMin) == 80);
static_assert(offsetof(TEventRangeRecord, NoteDurationMax) == 84);
static_assert(offsetof(TEventRangeRecord, KeyPressInclude) == 88);
static_assert(offsetof(TEventRangeRecord, KeyPressValueMax) == 94);
static_assert(offsetof(TEventRangeRecord, CtrlInclude) == 95);
static_assert(offsetof(TEventRangeRecord, CtrlValueMax) == 101);
static_assert(offsetof(TEventRangeRecord, ProgInclude) == 102);
static_assert(offsetof(TEventRangeRecord, ProgBankMin) == 104);
static_assert(offsetof(TEventRangeRecord, ProgBankMax) == 106);
static_assert(offsetof(TEventRangeRecord, ProgProgramOn) == 108);
static_assert(offsetof(TEventRangeRecord, ProgProgramMax) == 110);
static_assert(offsetof(TEventRangeRecord, ChanPressInclude) == 111);
static_assert(offsetof(TEventRangeRecord, ChanPressValueMax) == 114);
static_assert(offsetof(TEventRangeRecord, RpnInclude) == 115);
static_assert(offsetof(TEventRangeRecord, RpnNumberMin) == 118);
static_assert(offsetof(TEventRangeRecord, RpnNumberMax) == 120);
static_assert(offsetof(TEventRangeRecord, RpnValueOn) == 122);
static_assert(offsetof(TEventRangeRecord, RpnValueMin) == 124);
static_assert(offsetof(TEventRangeRecord, RpnValueMax) == 126);
static_assert(offsetof(TEventRangeRecord, NrpnInclude) == 128);
static_assert(offsetof(TEventRangeRecord, NrpnNumberMin) == 130);
static_assert(offsetof(TEventRangeRecord, NrpnValueOn) == 134);
static_assert(offsetof(TEventRangeRecord, NrpnValueMin) == 136);
static_assert(offsetof(TEventRangeRecord, NrpnValueMax) == 138);
static_assert(offsetof(TEventRangeRecord, BendInclude) == 140);
static_assert(offsetof(TEventRangeRecord, BendValueMin) == 142);
static_assert(offsetof(TEventRangeRecord, BendValueMax) == 144);
static_assert(offsetof(TEventRangeRecord, TextInclude) == 146);
static_assert(offsetof(TEventRangeRecord, MciInclude) == 149);
static_assert(offsetof(TEventRangeRecord, TempoInclude) == 150);
static_assert(offsetof(TEventRangeRecord, MarkersInclude) == 152);
static_assert(offsetof(TEventRangeRecord, HasEventKinds) == 153);
static_assert(offsetof(TEventRangeRecord, ChannelMin) == 154);
static_assert(offsetof(TEventRangeRecord, BeatMin) == 156);
static_assert(offsetof(TEventRangeRecord, TickMin) == 158);
static_assert(offsetof(TEventRangeRecord, TickMax) == 160);
static_assert(offsetof(TEventRangeRecord, RandomToKey) == 162);
static_assert(offsetof(TEventRangeRecord, UseNoteTable) == 163);
static_assert(offsetof(TEventRangeRecord, NoteTable) == 164);
static_assert(offsetof(TEventRangeRecord, UseChords) == 316);
static_assert(offsetof(TEventRangeRecord, Chords) == 320);
static_assert(offsetof(TEventRangeRecord, Chords) + offsetof(TChordSequence, Entries) == 324);
static_assert(offsetof(TEventRangeRecord, Reserved) == 2884);

// Operation codes of the record (what the limiter dialog was run for).
enum TEventRangeOp : int32_t {
  erRandomize = 0,
  erSimplePitchRandomize = 1,
  erSearch = 2,
  erReplace = 3,
  erTranspose = 4,
  erCut = 5,
  erCopy = 6,
  erFx1 = 7,
  erLengthPercent = 8,
  erLengthFixed = 9,
  erQuantize = 10,
  erTimeShift = 11,
  erNone = 12,
  erScaleVelocity = 13,
  erThin = 14,
  erRhythmQuantize = 15,
  erInterpolateTarget = 16,
  erHarmonize = 17,
  erRandomSequence = 18,
  erAddControllers = 19,
  erForceToKey = 20,
};

// The defaults for an operation code; the code, name, randomize-to-key flag,
// derived flag and reserved bytes are left as they are.
void InitEventRange(int32_t op, TEventRangeRecord& r);
// Clears every non-note kind (include and range switches) and the text kinds.
void EventRangeNotesOnly(TEventRangeRecord& r);
bool EventRangeHasEventKinds(const TEventRangeRecord& r);
void FillNoteTable(bool value, uint8_t (&table)[kNoteTableSize]);
void DefaultChordSequence(TChordSequence& chords);
// Whether the note's pitch class is held by the chord covering the song time
// within [rangeStart, rangeEnd); an empty range holds none.
bool ChordSequenceContains(int64_t rangeStart, int64_t rangeEnd, int64_t position, const TChordSequence& chords,
                           int32_t note);

// The kind and value tests of the record for one event (no time or channel test).
bool EventRangeKindMatches(const TEventRangeRecord& r, const TEventRecord& e);

// The whole match rule against one record, in song time: the kind and value
// tests, the chord sequence over [RangeStart, RangeEnd), the beat and tick
// window of the meter list and the channel range. Remembers the last bar so a
// pass in time order looks the meter list up once per bar.
class TEventRangeMatcher {
 public:
  TEventRangeMatcher(const TEventRangeRecord& r, TMeterKeys& meters, int64_t rangeStart, int64_t rangeEnd);
  bool Matches(const TEventRecord& e, int64_t songTime);
  // The beat (1-based) and tick within the beat of a song time.
  void BeatAndTick(int64_t songTime, int32_t& beat, int32_t& tick);

 private:
  const TEventRangeRecord& R_;
  TMeterKeys& Meters_;
  int64_t RangeStart_, RangeEnd_;
  bool TimeWindowOpen_ = false;
  int64_t BarStart_ = 1, BarEnd_ = 0;
  int32_t TicksPerBeat_ = 0, Numerator_ = 0;
};
