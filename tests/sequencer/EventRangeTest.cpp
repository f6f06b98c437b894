#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sequencer/EventRange.h"
#include "song/EventRecord.h"
#include "song/MeterKeys.h"

namespace {

TEventRecord EventRangeEv(uint8_t type, int32_t d1, int32_t d2, int32_t length = 0, int16_t channel = 0) {
  TEventRecord e;
  e.EventType = type;
  e.Data1 = d1;
  e.Data2 = d2;
  e.Length = length;
  e.Channel = channel;
  return e;
}

// The defaults leave the preset part, the key flag and the reserved bytes alone.
TEST(EventRangeRecord, InitKeepsPresetPartAndReservedBytes) {
  TEventRangeRecord r;
  std::memset(static_cast<void*>(&r), 0xA5, sizeof r);
  r.OpCode = 77;
  r.Name.Set("Mine");
  InitEventRange(erQuantize, r);
  EXPECT_EQ(r.OpCode, 77);
  EXPECT_EQ(r.Name.Get(), "Mine");
  EXPECT_EQ(r.RandomToKey, 0xA5);
  EXPECT_EQ(r.HasEventKinds, 0xA5);
  for (uint8_t b : r.Reserved) EXPECT_EQ(b, 0xA5);
  EXPECT_EQ(r.NoteKeyMin, -24);
  EXPECT_EQ(r.NoteDurationMax, 16383);
  EXPECT_EQ(r.BendValueMin, -8192);
  EXPECT_EQ(r.TickMax, 1919);
  EXPECT_EQ(r.Chords.Count, 4);
  EXPECT_EQ(r.Chords.Entries[2].Name.Get(), "F Major");
  EXPECT_EQ(r.Chords.Entries[31].Name.Get(), "Chord1");
  EXPECT_EQ(r.Chords.Entries[31].Percent, 25);
}

// Which kinds each operation code lets through with the defaults.
TEST(EventRangeRecord, InitPerCodeSelectsKinds) {
  struct Row {
    int32_t op;
    bool notes, controllers, text, velocityOn, durationOn;
  };
  const Row rows[] = {
      {0, true, true, true, true, true},   {1, true, true, true, true, true},   {2, true, true, true, true, true},
      {3, true, true, true, true, true},   {4, true, false, false, true, true}, {5, true, true, true, true, true},
      {6, true, true, true, true, true},   {7, true, true, true, true, true},   {8, true, false, false, true, true},
      {9, true, false, false, true, true}, {10, true, false, false, true, true}, {11, true, true, true, true, true},
      {12, true, true, true, true, true},  {13, true, true, true, true, true},  {14, false, true, false, false, false},
      {15, true, false, false, true, true}, {16, true, true, true, true, true}, {17, true, false, false, true, true},
      {18, true, false, false, true, true}, {19, true, false, false, true, true},
      {20, true, false, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.op);
    TEventRangeRecord r;
    InitEventRange(row.op, r);
    EXPECT_EQ(r.NoteInclude != 0, row.notes);
    EXPECT_EQ(r.CtrlInclude != 0, row.controllers);
    EXPECT_EQ(r.CtrlNumberOn != 0, row.controllers);
    EXPECT_EQ(r.BendInclude != 0, row.controllers);
    EXPECT_EQ(r.TextInclude != 0, row.text);
    EXPECT_EQ(r.SysExInclude != 0, row.text);
    EXPECT_EQ(r.NoteVelocityOn != 0, row.velocityOn);
    EXPECT_EQ(r.NoteDurationOn != 0, row.durationOn);
    EXPECT_EQ(r.NoteKeyOn != 0, row.op != 14);
    EXPECT_EQ(r.TempoInclude, 0);
    EXPECT_EQ(r.UseNoteTable, 0);
    EXPECT_EQ(r.UseChords, 0);
    EXPECT_EQ(EventRangeHasEventKinds(r), true);
  }
}

TEST(EventRangeRecord, HasEventKindsNeedsAnIncludeFlag) {
  TEventRangeRecord r;
  InitEventRange(erTranspose, r);
  r.NoteInclude = 0;
  EXPECT_FALSE(EventRangeHasEventKinds(r));
  r.TempoInclude = r.MeterInclude = r.MarkersInclude = 1;  // lists are not event kinds
  EXPECT_FALSE(EventRangeHasEventKinds(r));
  r.MciInclude = 1;
  EXPECT_TRUE(EventRangeHasEventKinds(r));
}

// Kind and value tests with a full default record (code 0) and the narrowed codes.
TEST(EventRangeRecord, KindAndValueRules) {
  struct Row {
    int32_t op;
    TEventRecord e;
    bool pass;
  };
  const Row rows[] = {
      {0, EventRangeEv(0x90, 0, 0, 1), true},           // key 0 and velocity 0 are in the default ranges
      {0, EventRangeEv(0x90, -24, 64, 1), true},
      {0, EventRangeEv(0x90, -25, 64, 1), false},
      {0, EventRangeEv(0x90, 60, 64, 0), false},        // duration below 1
      {0, EventRangeEv(0x90, 60, 64, 16384), false},
      {0, EventRangeEv(0x80, 60, 0, 0), false},         // a note-off never
      {0, EventRangeEv(0xA0, 60, 127), true},
      {0, EventRangeEv(0xB0, 7, 100), true},
      {0, EventRangeEv(0xB0, 7, 128), false},
      {0, EventRangeEv(0xC0, 16383, 127), true},
      {0, EventRangeEv(0xC0, 16384, 0), false},
      {0, EventRangeEv(0xD0, 127, 0), true},
      {0, EventRangeEv(0xE0, 0, -8192), true},
      {0, EventRangeEv(0xE0, 0, 8192), false},
      {0, EventRangeEv(kEventRpn, 16383, 16383), true},
      {0, EventRangeEv(kEventNrpn, 0, 16384), false},
      {0, EventRangeEv(1, 0, 0), true},
      {0, EventRangeEv(0xF0, 0, 0), true},
      {0, EventRangeEv(kEventTempo, 0, 0), true},       // other kinds pass the kind test
      {4, EventRangeEv(0xB0, 7, 100), false},
      {4, EventRangeEv(5, 0, 0), false},
      {14, EventRangeEv(0x90, 60, 64, 10), false},
      {14, EventRangeEv(0xB0, 7, 100), true},
      {14, EventRangeEv(7, 0, 0), false},
      {20, EventRangeEv(0x90, 60, 0, 0), true},         // force to key keeps only the key range
      {20, EventRangeEv(0x90, 128, 64, 10), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "op " << row.op << " type " << int(row.e.EventType) << " " << row.e.Data1
                                    << "/" << row.e.Data2);
    TEventRangeRecord r;
    InitEventRange(row.op, r);
    EXPECT_EQ(EventRangeKindMatches(r, row.e), row.pass);
  }
}

TEST(EventRangeRecord, NoteTableEntryOfNoteZeroIsIndex24) {
  TEventRangeRecord r;
  InitEventRange(erSearch, r);
  r.UseNoteTable = 1;
  r.NoteTable[24] = 1;
  EXPECT_TRUE(EventRangeKindMatches(r, EventRangeEv(0x90, 0, 64, 10)));
  EXPECT_FALSE(EventRangeKindMatches(r, EventRangeEv(0x90, 1, 64, 10)));
  r.NoteKeyOn = 0;  // a key outside the table has no entry
  r.NoteTable[kNoteTableSize - 1] = 1;
  EXPECT_TRUE(EventRangeKindMatches(r, EventRangeEv(0x90, 127, 64, 10)));
  EXPECT_FALSE(EventRangeKindMatches(r, EventRangeEv(0x90, 128, 64, 10)));
}

// The default sequence: 4 × 25 % of C, C, F and G major over [1000, 2000).
TEST(EventRangeRecord, ChordSequenceExamples) {
  TChordSequence c;
  DefaultChordSequence(c);
  struct Row {
    int64_t pos;
    int32_t note;
    bool pass;
  };
  const Row rows[] = {
      {1300, 64, true},   // 30 %: entry 2 (C, E, G)
      {1300, 65, false},
      {1500, 65, true},   // exactly 50 %: entry 3 (C, F, A)
      {1500, 64, false},
      {1800, 62, true},   // 80 %: D in G major
      {1800, 61, false},
      {2000, 60, false},  // the range end
      {999, 60, false},   // before the range
      {1000, -12, true},  // pitch class of a negative note is C
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pos);
    EXPECT_EQ(ChordSequenceContains(1000, 2000, row.pos, c, row.note), row.pass);
  }
  EXPECT_FALSE(ChordSequenceContains(1000, 1000, 1000, c, 60));  // an empty range
  c.Entries[3].Percent = 10;  // 85 %: the uncovered tail
  EXPECT_FALSE(ChordSequenceContains(1000, 2000, 1900, c, 62));
  c.Count = 1000;  // a lying count reads 32 entries, never beyond
  EXPECT_TRUE(ChordSequenceContains(1000, 2000, 1300, c, 64));
}

// Channel and beat/tick windows in song time through the meter list.
TEST(EventRangeRecord, MatcherTimeAndChannelWindows) {
  TMeterKeys meters;
  meters.EnsureDefault();
  meters.Changed();
  TEventRangeRecord r;
  InitEventRange(erTimeShift, r);
  r.BeatMin = 2, r.BeatMax = 3, r.TickMin = 0, r.TickMax = 10;
  r.ChannelMin = 2, r.ChannelMax = 2;
  // 4/4 at TPQN 120: beats at 0, 120, 240, 360; bar 2 at 480.
  struct Row {
    int64_t songTime;
    int16_t channel;
    bool pass;
  };
  const Row rows[] = {
      {120, 1, true}, {130, 1, true}, {131, 1, false}, {240, 1, true}, {360, 1, false},
      {0, 1, false},  {600, 1, true}, {120, 0, false}, {120, 2, false}, {480 + 250, 1, true},
  };
  TEventRangeMatcher m(r, meters, 0, 100000);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.songTime);
    EXPECT_EQ(m.Matches(EventRangeEv(0xB0, 1, 1, 0, row.channel), row.songTime), row.pass);
  }
}

TEST(EventRangeRecord, MatcherChordTestUsesSongTime) {
  TMeterKeys meters;
  meters.EnsureDefault();
  meters.Changed();
  TEventRangeRecord r;
  InitEventRange(erHarmonize, r);
  r.UseChords = 1;
  TEventRangeMatcher m(r, meters, 1920, 3840);
  // A note at song time 3360 (75 %) lies in G major whatever its clip's pattern time.
  EXPECT_TRUE(m.Matches(EventRangeEv(0x90, 62, 90, 10), 3360));
  EXPECT_FALSE(m.Matches(EventRangeEv(0x90, 62, 90, 10), 2000));
}

TEST(EventRangeRecord, NamesAreCutTo64AndStoredAsWindows1252) {
  TShortName64 n;
  n.Set(std::string(70, 'x'));
  EXPECT_EQ(n.Length, 64);
  n.Set("Caf\xC3\xA9");  // é is one stored byte
  EXPECT_EQ(n.Length, 4);
  EXPECT_EQ(static_cast<uint8_t>(n.Chars[3]), 0xE9);
  EXPECT_EQ(n.Get(), "Caf\xC3\xA9");
  n.Set(std::string(64, 'y'));
  n.Length = 200;  // a damaged length reads no further than the field
  EXPECT_EQ(n.Get(), std::string(64, 'y'));
}

}  // namespace
