/*
 * Checks event records one by one, how they are clamped, ordered and encoded, and then the lists
 * that hold them. A list is filled inside an update; closing it puts the events in order and
 * refreshes the cached EndTime and LastStartTime. NotesChanged has to be called before that point
 * where note-offs are wanted, since they are rebuilt from the note lengths. Loading replaces the
 * contents when the whole chunk reads and leaves them untouched when it does not. Expected bytes
 * are written out by hand, so a change of the file format shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "SongTestSupport.h"
#include "base/UiServices.h"
#include "song/EventList.h"
#include "song/xsStreamUtils.h"

namespace {

// The record is on the heap: a test either adds it to a list, which takes it over, or holds it in
// a unique_ptr.
TEventRecord* Ev(uint8_t kind, int32_t time, int32_t d1 = 0, int32_t d2 = 0, int32_t len = 0, int16_t ch = 0) {
  TEventRecord* e = NewEvent();
  e->EventType = kind;
  e->Time = time;
  e->Data1 = d1;
  e->Data2 = d2;
  e->Length = len;
  e->Channel = ch;
  return e;
}

// Encodes the bare record without a block header, so the first byte shows which form the writer
// chose.
Bytes Encoded(const TEventRecord& e) {
  TMemoryStream m;
  WriteEvent(m, e);
  return m.Bytes();
}

}  // namespace

TEST(EventRecordTest, DefaultsCloneAndClamp) {
  std::unique_ptr<TEventRecord> e(NewEvent());
  EXPECT_EQ(e->EventType, 0xB0);
  EXPECT_EQ(e->MsPerTick, 1.0);
  EXPECT_TRUE(e->Data.empty());
  e->Data = {1, 2, 3};
  e->Selected = true;
  // FreeEvent sets the pointer it is given to null, so the unique_ptr has to let go first or the
  // record would be freed twice. The copy is checked after the source is gone, which shows that
  // its data bytes are its own. The selection is not cloned.
  TEventRecord* src = e.release();
  std::unique_ptr<TEventRecord> c(CloneEvent(*src));
  FreeEvent(src);
  EXPECT_EQ(src, nullptr);
  EXPECT_EQ(c->Data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_FALSE(c->Selected);

  // Inputs and the values wanted after clamping. A note gets a length of at least 1 while the
  // other kinds lose theirs; pitch bend stops at -8192 and drops Data1; a parameter number stops
  // at 0 and its value at 16383. A note-off is not a kind that can be edited in, so it turns into
  // a controller.
  struct Case {
    uint8_t kind;
    int32_t d1, d2, len;
    uint8_t wantKind;
    int32_t wd1, wd2, wlen;
  } cases[] = {
      {0x90, 60, 100, 0, 0x90, 60, 100, 1},       {0xC0, 20000, 200, 5, 0xC0, 16383, 127, 0},
      {0xD0, 5, 70, 0, 0xD0, 0, 70, 0},           {0xE0, 3, -9000, 0, 0xE0, 0, -8192, 0},
      {kEventRpn, -1, 20000, 0, kEventRpn, 0, 16383, 0}, {0x80, 60, 0, 9, 0xB0, 60, 0, 0},
  };
  for (const auto& k : cases) {
    TEventRecord r;
    r.EventType = k.kind;
    r.Data1 = k.d1;
    r.Data2 = k.d2;
    r.Length = k.len;
    ClampEditedEvent(r);
    EXPECT_EQ(r.EventType, k.wantKind);
    EXPECT_EQ(r.Data1, k.wd1);
    EXPECT_EQ(r.Data2, k.wd2);
    EXPECT_EQ(r.Length, k.wlen);
  }
}

TEST(EventRecordTest, CompareEventsRanksKindsAtEqualTimes) {
  TEventList list;
  list.BeginUpdate();
  // Four kinds at one tick, added out of rank. The note-off has to come before the note-on, or a
  // key repeated at that tick would be silenced as soon as it starts.
  list.Add(Ev(0x90, 10, 60, 100, 5));
  list.Add(Ev(0x80, 10, 60));
  list.Add(Ev(0xB0, 10, 7, 100));
  list.Add(Ev(0xC0, 10, 0, 5));
  list.EndUpdate();
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(list.GetEvent(0)->EventType, 0xC0);
  EXPECT_EQ(list.GetEvent(1)->EventType, 0xB0);
  EXPECT_EQ(list.GetEvent(2)->EventType, 0x80);
  EXPECT_EQ(list.GetEvent(3)->EventType, 0x90);

  // Fresh records are controllers (0xB0) at the same time, so with equal Data1 the lower Data2
  // comes first.
  TEventRecord a, b;
  a.Data1 = 7;
  a.Data2 = 1;
  b.Data1 = 7;
  b.Data2 = 2;
  EXPECT_EQ(CompareEvents(a, b), -1);
  // Channel pressure has no use for Data1, so 1 against 9 still compares as equal.
  a.EventType = b.EventType = 0xD0;
  a.Data1 = 1;
  b.Data1 = 9;
  a.Data2 = b.Data2 = 4;
  EXPECT_EQ(CompareEvents(a, b), 0);
  TEventRecord meta;
  meta.EventType = 1;
  TEventRecord on;
  on.EventType = 0x90;
  EXPECT_EQ(CompareEvents(meta, on), -1);
  EXPECT_EQ(CompareEvents(on, meta), 1);
}

// Pins the forms the writer picks from. Common kinds with small values begin with their own type
// byte; other events begin with 0 and use 16-bit fields, or with 1 and use 32-bit fields. These
// bytes are what saved songs contain, so they must not change.
TEST(EventListTest, CompactEncodingIsByteExact) {
  std::unique_ptr<TEventRecord> cc(Ev(0xB0, 480, 7, 100));
  // Type, Data1, Data2 and channel take a byte each, then comes the time in 32 bits, low byte
  // first: 480 is 0x01E0.
  EXPECT_EQ(Encoded(*cc), B({0xB0, 0x07, 0x64, 0x00, 0xE0, 0x01, 0x00, 0x00}));
  std::unique_ptr<TEventRecord> pb(Ev(0xE0, 0, 0, -8192));
  EXPECT_EQ(Encoded(*pb), Cat({B({0xE0}), I16(0), I16(-8192), B({0}), I32(0)}));
  // A note needs its length, so it takes the 16-bit form. The last byte is 0 because no data block
  // follows.
  std::unique_ptr<TEventRecord> on(Ev(0x90, 100, 60, 90, 50, 2));
  EXPECT_EQ(Encoded(*on), Cat({B({0}), I16(0x90), I16(60), I16(90), I16(50), I16(2), I32(100), B({0})}));
  // A controller number of 300 does not fit the single byte of the short form, so the event falls
  // back to the longer one.
  std::unique_ptr<TEventRecord> wide(Ev(0xB0, 0, 300, 1));
  EXPECT_EQ(Encoded(*wide)[0], 0);
  // 32767 would fit a signed 16-bit field, yet this event is written with 32-bit fields. Pitch
  // bend below keeps its short form at the same value.
  std::unique_ptr<TEventRecord> off(Ev(0x80, 0, 1, 32767));
  EXPECT_EQ(Encoded(*off), Cat({B({1}), I32(0x80), I32(1), I32(32767), I32(0), I32(0), I32(0), B({0})}));
  std::unique_ptr<TEventRecord> pbMax(Ev(0xE0, 0, 0, 32767));
  EXPECT_EQ(Encoded(*pbMax)[0], 0xE0);
  std::unique_ptr<TEventRecord> sx(Ev(0xF0, 5, 3));
  sx->Data = {0xF0, 0x7E, 0xF7};
  // A data block is announced by 1 and its 32-bit length, and stands after the fixed fields.
  EXPECT_EQ(Encoded(*sx), Cat({B({0}), I16(0xF0), I16(3), I16(0), I16(0), I16(0), I32(5), B({1}), I32(3), B({0xF0, 0x7E, 0xF7})}));

  // Reads each form back and encodes it again. Nothing may remain in the stream, since events in a
  // block follow each other without separators and a reader one byte off would spoil the next one.
  for (TEventRecord* e : {cc.get(), pb.get(), on.get(), wide.get(), off.get(), pbMax.get(), sx.get()}) {
    TMemoryStream m(Encoded(*e));
    TEventRecord back;
    ReadEvent(m, back);
    EXPECT_EQ(Encoded(back), Encoded(*e));
    EXPECT_EQ(m.Remaining(), 0);
  }
}

TEST(EventListTest, NoteOffsAreRebuiltAndTimesCached) {
  TEventList list;
  list.BeginUpdate();
  list.Add(Ev(0x90, 100, 60, 90, 50));
  list.NotesChanged();
  list.EndUpdate();
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetEvent(1)->EventType, 0x80);
  // The note-off lies at start plus length, 100 + 50. It sets the end time but does not count as a
  // start, so LastStartTime stays at 100.
  EXPECT_EQ(list.GetEvent(1)->Time, 150);
  EXPECT_EQ(list.EndTime, 150);
  EXPECT_EQ(list.LastStartTime, 100);

  // A recorded note-off for key 61, for which the list has no note, adds nothing.
  list.AddRecorded(Ev(0x80, 200, 61));
  EXPECT_EQ(list.Count(), 2);
}

// Looks up times among events at 10, 20, 20 and 30. FindEventIndexFrom gives the first event later
// than the time, so 20 skips both events there, and 30 gives the count, which is not a valid
// index. IndexOfTime gives the last event at or before the time.
TEST(EventListTest, FindEventIndexFromAndIndexOfTime) {
  TEventList list;
  list.BeginUpdate();
  for (int t : {10, 20, 20, 30}) list.Add(Ev(0xB0, t, 1, 1));
  list.EndUpdate();
  EXPECT_EQ(FindEventIndexFrom(&list, 10), 1);
  EXPECT_EQ(FindEventIndexFrom(&list, 20), 3);
  EXPECT_EQ(FindEventIndexFrom(&list, 30), 4);
  EXPECT_EQ(FindEventIndexFrom(&list, 5), 0);
  EXPECT_EQ(FindEventIndexFrom(nullptr, 5), 0);
  EXPECT_EQ(list.IndexOfTime(25), 2);
  EXPECT_EQ(list.IndexOfTime(-5), 0);
  // Nothing lies at or before 5, so the first event is returned instead of null.
  EXPECT_EQ(FindEventAtOrBefore(&list, 5)->Time, 10);
  EXPECT_EQ(FindEventAtOrBefore(&list, 29)->Time, 20);
}

TEST(EventListTest, EditsDeleteShiftScaleSelect) {
  TEventList list;
  list.BeginUpdate();
  list.Add(Ev(0x90, 0, 60, 90, 10));
  list.Add(Ev(0x90, 480, 62, 90, 240));
  list.Add(Ev(0xB0, 480, 7, 1));
  list.NotesChanged();
  list.EndUpdate();
  // Scales by 120/480, lengths included: the second note goes from 480 to 120 and from 240 ticks
  // to 60.
  list.ScaleTimes(480, 120);
  EXPECT_EQ(list.GetEvent(list.Count() - 1)->Time, 180);  // note off rebuilt at 120 + 60
  list.SelectNotesInRange(100, 200, 62, 62);
  EXPECT_TRUE(list.HasSelection());
  // Removes the note at 120 and leaves the one at 0, which is outside the range.
  list.DeleteMatching(100, 200, 0, 0x90);
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list.GetEvent(i)->EventType == 0x90 && list.GetEvent(i)->Time == 120);
  list.ShiftTimes(-10);
  // A plain event list accepts times below zero; the first note now lies at -10.
  EXPECT_EQ(list.FirstTime(), -10);
}

TEST(EventListTest, ChunkRoundTripAndOldChannelVersion) {
  TEventList list;
  list.BeginUpdate();
  list.Add(Ev(0x90, 0, 60, 90, 10, 3));
  list.Add(Ev(0xB0, 5, 7, 100, 0, 3));
  list.Add(Ev(kEventNrpn, 6, 1000, 16000, 0, 15));
  list.NotesChanged();
  list.EndUpdate();
  TMemoryStream m;
  // The returned count must equal the bytes written, as the matching load is expected to take
  // exactly that many.
  int64_t n = list.SaveToStream(m);
  EXPECT_EQ(n, m.GetSize());
  m.SetPosition(0);
  TEventList back;
  EXPECT_EQ(back.LoadFromStream(m), n);
  TMemoryStream again;
  back.SaveToStream(again);
  EXPECT_EQ(again.Bytes(), m.Bytes());

  // The oldest block holds channels counted from 1, so 16 is read as 15. A stored 0 stays 0 and
  // does not become -1. ReadEventBlock starts at the "EvtS" tag, without the "EvtL" header that
  // LoadFromStream expects.
  Bytes v1 = Cat({Tag("EvtS"), I16(1), I32(2), B({0xB0, 7, 1, 16}), I32(0), B({0xB0, 7, 1, 0}), I32(1)});
  TMemoryStream s(v1);
  TEventList old;
  EXPECT_EQ(old.ReadEventBlock(s), static_cast<int64_t>(v1.size()));
  EXPECT_EQ(old.GetEvent(0)->Channel, 15);
  EXPECT_EQ(old.GetEvent(1)->Channel, 0);
}

// A block far longer than the stretch the reader takes at a time, with every
// event shape, data blocks (one longer than a stretch) and bytes after it.
TEST(EventListTest, LongBlocksReadWholeAndStopAtTheirEnd) {
  TEventList list;
  list.BeginUpdate();
  for (int i = 0; i < 30000; ++i) {
    switch (i % 7) {
      case 0: list.Add(Ev(0x90, i, 40 + i % 50, 1 + i % 120, 5 + i % 40, static_cast<int16_t>(i % 16))); break;
      case 1: list.Add(Ev(0xB0, i, i % 128, i % 100, 0, 3)); break;
      case 2: list.Add(Ev(kEventRpn, i, 1000, -1000 - i % 30000, 0, 2)); break;
      case 3: list.Add(Ev(0xB0, i, 300 + i, 1)); break;  // the long form
      case 4: list.Add(Ev(0xD0, i, 0, i % 128, 0, 15)); break;
      default: {
        TEventRecord* sx = Ev(0xF0, i, 1);
        // Most blocks have 1 to 37 bytes, so events fall at shifting places relative to the
        // reader's stretches; at i = 5 comes the first of 70000 bytes.
        sx->Data.assign(i % 500 == 5 ? 70000 : 1 + i % 37, static_cast<uint8_t>(i));
        list.Add(sx);
      }
    }
  }
  list.NotesChanged();
  list.EndUpdate();
  TMemoryStream m;
  const int64_t n = list.SaveToStream(m);
  // Stands for whatever follows the list in a file. A reader that takes large stretches may have
  // fetched these bytes already and has to put the position back to n.
  m.WriteBuffer("TAIL", 4);
  m.SetPosition(0);
  TEventList back;
  EXPECT_EQ(back.LoadFromStream(m), n);
  EXPECT_EQ(m.GetPosition(), n);
  TMemoryStream again;
  back.SaveToStream(again);
  // The comparison runs over the length of the new copy, because m is 4 bytes longer.
  EXPECT_TRUE(std::equal(again.Bytes().begin(), again.Bytes().end(), m.Bytes().begin()));
  EXPECT_EQ(again.GetSize(), n);
}

// A chunk with another tag is no error: nothing is consumed, so the caller can offer the same
// bytes to another reader.
TEST(EventListTest, ForeignTagReadsNothing) {
  TMemoryStream m(Cat({Tag("TrkO"), I16(1)}));
  TEventList list;
  EXPECT_EQ(list.LoadFromStream(m), 0);
  EXPECT_EQ(m.GetPosition(), 0);
  EXPECT_EQ(list.Count(), 0);
}

TEST(EventListTest, TruncatedOrGarbledChunksKeepTheLoadedList) {
  ScopedHeadlessUi ui;
  TEventList src;
  src.BeginUpdate();
  src.Add(Ev(0x90, 0, 60, 90, 10));
  TEventRecord* sx = Ev(0xF0, 4, 1);
  sx->Data = {1, 2, 3, 4};
  src.Add(sx);
  src.NotesChanged();
  src.EndUpdate();
  TMemoryStream m;
  src.SaveToStream(m);
  std::vector<Bytes> bad = Truncations(m.Bytes());
  // The count follows "EvtL" with its version and "EvtS" with its version, 4 + 2 + 4 + 2 = 12
  // bytes in. The four bytes set below make it 0x7FFFFFFF.
  Bytes huge = m.Bytes();
  huge[12] = 0xFF;  // event count far above what remains
  huge[13] = 0xFF;
  huge[14] = 0xFF;
  huge[15] = 0x7F;
  bad.push_back(huge);
  for (const auto& b : bad) {
    TEventList list;
    // Stands in the list before the read and must still be there afterwards, as a failed load may
    // not change anything.
    list.Add(Ev(0xB0, 1, 2, 3));
    TMemoryStream s(b);
    EXPECT_EQ(list.LoadFromStream(s), 0) << b.size();
    EXPECT_EQ(s.GetPosition(), 0);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetEvent(0)->Data1, 2);
  }
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), bad.size());
}

// In the old form each field is a size byte followed by that many bytes, so 300 is written as 2
// and two bytes. Size 0 gives the value 0, as the channel shows, and size 9 has no bytes after it
// and leaves the field as it was. The last 0 is the length of an empty data block.
TEST(EventListTest, OldPackedEventForm) {
  Bytes b = Cat({B({1, 0x90}), B({2}), I16(300), B({1, 60}), B({1, 100}), B({4}), I32(40), B({0}), B({9}), B({0})});
  TMemoryStream m(b);
  TEventRecord e;
  e.AudioId = 77;
  ReadOldEvent(m, e);
  EXPECT_EQ(e.EventType, 0x90);
  EXPECT_EQ(e.Time, 300);
  EXPECT_EQ(e.Data1, 60);
  EXPECT_EQ(e.Data2, 100);
  EXPECT_EQ(e.Length, 40);
  EXPECT_EQ(e.Channel, 0);
  EXPECT_EQ(e.AudioId, 77);  // size 9: keeps its value
  EXPECT_TRUE(e.Data.empty());
  EXPECT_EQ(m.Remaining(), 0);
}

TEST(EventListTest, DrawEventsPlacesLinesByKind) {
  // Records the lines instead of drawing them and counts how often a note pen is chosen.
  struct Canvas : TEventCanvas {
    std::vector<std::array<int, 4>> Lines;
    int Pens = 0;
    void Line(int x1, int y1, int x2, int y2) override { Lines.push_back({x1, y1, x2, y2}); }
    void SelectNotePen(uint32_t) override { ++Pens; }
    void RestorePen() override {}
  } canvas;
  TEventList list;
  list.BeginUpdate();
  list.Add(Ev(0xB0, 10, 7, 127));
  list.Add(Ev(0x90, 20, 103, 90, 30));
  list.Add(Ev(1, 30));
  list.Add(Ev(0xB0, 500, 7, 64));  // right of the rectangle
  list.EndUpdate();
  TRect32 r{0, 0, 100, 152};
  // The function maps ticks to pixels one to one, so the x values below are event times.
  DrawEvents(list, canvas, r, 0, [](int32_t t) { return t; });
  // One line for the first controller and two for the note. The event of type 1 draws nothing, and
  // the last controller lies at 500, beyond the right edge at 100.
  ASSERT_EQ(canvas.Lines.size(), 3u);
  // A controller at its top value of 127 is drawn over the full height.
  EXPECT_EQ(canvas.Lines[0], (std::array<int, 4>{10, 151, 10, -1}));
  // Key 103: y = round((1 - 127/151) * 151 + 1) = 25, over ticks 20..50, two lines.
  EXPECT_EQ(canvas.Lines[1], (std::array<int, 4>{20, 25, 50, 25}));
  EXPECT_EQ(canvas.Lines[2], (std::array<int, 4>{20, 26, 50, 26}));
  EXPECT_EQ(canvas.Pens, 1);
}

// Equal events in the order (channel pressures at one tick compare by Data2
// alone) keep the order they were added in: files must not reorder them.
TEST(EventListTest, SortKeepsTheOrderOfEqualEvents) {
  TEventList list;
  {
    TUpdateBracket<TCustomSequencerList> b(list);
    for (int i = 0; i < 40; ++i) list.Add(Ev(0xD0, 100, i));
    // Added last but earliest in time, so the list really has to be sorted; without it the events
    // would already be in order and an unstable sort could go unnoticed.
    list.Add(Ev(0x90, 50, 60, 100, 10));
  }
  list.Sort();
  ASSERT_EQ(list.Count(), 41);
  EXPECT_EQ(list.GetEvent(0)->EventType, 0x90);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(list.GetEvent(i + 1)->Data1, i);
}

// A change walks an ordered list once and sorts only one that is out of
// order, wherever the disorder lies; the cached times follow either way.
TEST(EventListTest, AChangeSortsAListOutOfOrderAndTakesItsTimes) {
  // Make is a function so that each case allocates its own records, which then pass to the list.
  struct TCase {
    const char* Name;
    std::vector<TEventRecord*> (*Make)();
    // EndTime counts note lengths, so the first case ends at 10 + 100 = 110 although its last
    // event starts at 20. In the case with reversed keys the longer note decides: 10 + 30 = 40.
    int32_t EndTime, LastStartTime;
  };
  const TCase cases[] = {
      {"in order", [] { return std::vector<TEventRecord*>{Ev(0x90, 10, 60, 90, 100), Ev(0xB0, 20, 7, 1)}; }, 110, 20},
      {"later time first", [] { return std::vector<TEventRecord*>{Ev(0xB0, 20, 7, 1), Ev(0x90, 10, 60, 90, 5)}; }, 20, 20},
      {"one tick, keys reversed",
       [] { return std::vector<TEventRecord*>{Ev(0x90, 10, 64, 90, 5), Ev(0x90, 10, 60, 90, 30)}; }, 40, 10},
      {"out of order at the end only",
       [] {
         return std::vector<TEventRecord*>{Ev(0x90, 0, 60, 90, 5), Ev(0x90, 5, 61, 90, 5), Ev(0x90, 30, 62, 90, 5),
                                           Ev(0xB0, 12, 1, 2)};
       },
       35, 30},
      {"a nil before an event", [] { return std::vector<TEventRecord*>{nullptr, Ev(0xB0, 3, 1, 2)}; }, 3, 3},
  };
  auto less = [](void* a, void* b) {
    return EventSortLess(static_cast<TEventRecord*>(a), static_cast<TEventRecord*>(b));
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TEventRecord*> events = c.Make();
    std::vector<void*> expected(events.begin(), events.end());
    // A stable sort with the same order serves as the reference. The pointers themselves are
    // compared afterwards, so a swap of equal events would show too. One case holds a null, which
    // EventSortLess must accept.
    std::stable_sort(expected.begin(), expected.end(), less);
    TEventList list;
    {
      TUpdateBracket<TCustomSequencerList> b(list);
      for (TEventRecord* e : events) list.Add(e);
    }
    EXPECT_EQ(std::vector<void*>(list.Raw().begin(), list.Raw().end()), expected);
    EXPECT_EQ(list.EndTime, c.EndTime);
    EXPECT_EQ(list.LastStartTime, c.LastStartTime);
  }
}

// A list read from a stream takes its times as it reads; one read out of
// order is still sorted. Taking the events over carries order and times, and
// the next reported edit takes the times afresh.
TEST(EventListTest, ReadAndTakenListsKeepOrderAndTimes) {
  // The cases of the test above that can be written to a stream, plus a list of note-offs, which
  // has an end time but no start, and an empty one.
  struct TCase {
    const char* Name;
    std::vector<TEventRecord*> (*Make)();
    int32_t EndTime, LastStartTime;
  };
  const TCase cases[] = {
      {"in order", [] { return std::vector<TEventRecord*>{Ev(0x90, 10, 60, 90, 100), Ev(0xB0, 20, 7, 1)}; }, 110, 20},
      {"later time first", [] { return std::vector<TEventRecord*>{Ev(0xB0, 20, 7, 1), Ev(0x90, 10, 60, 90, 5)}; }, 20, 20},
      {"one tick, keys reversed",
       [] { return std::vector<TEventRecord*>{Ev(0x90, 10, 64, 90, 5), Ev(0x90, 10, 60, 90, 30)}; }, 40, 10},
      {"note-offs only", [] { return std::vector<TEventRecord*>{Ev(0x80, 4, 60), Ev(0x80, 9, 61)}; }, 9, 0},
      {"empty", [] { return std::vector<TEventRecord*>{}; }, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<TEventRecord*> events = c.Make();
    // The chunk is put together by hand, because a list filled inside an update would sort its
    // events before they could be saved out of order.
    Bytes bytes = Cat({Tag("EvtL"), I16(1), Tag("EvtS"), I16(3), I32(static_cast<int32_t>(events.size()))});
    for (TEventRecord* e : events) {
      const Bytes one = Encoded(*e);
      bytes.insert(bytes.end(), one.begin(), one.end());
    }
    TMemoryStream m(bytes);
    std::vector<std::pair<int32_t, int32_t>> expected;  // time and key, sorted
    std::stable_sort(events.begin(), events.end(), EventSortLess);
    for (TEventRecord* e : events) {
      // The loaded list creates records of its own, so it is compared by time and key instead of
      // by pointer. These records never enter a list and are freed here.
      expected.emplace_back(e->Time, e->Data1);
      delete e;
    }
    auto order = [](const TCustomEventList& l) {
      std::vector<std::pair<int32_t, int32_t>> v;
      for (int i = 0; i < l.Count(); ++i) v.emplace_back(l.GetEvent(i)->Time, l.GetEvent(i)->Data1);
      return v;
    };
    TEventList read;
    read.Add(Ev(0xB0, 5000, 1, 1));  // replaced by what is read
    m.SetPosition(0);
    EXPECT_EQ(read.LoadFromStream(m), m.GetSize());
    EXPECT_EQ(order(read), expected);
    EXPECT_EQ(read.EndTime, c.EndTime);
    EXPECT_EQ(read.LastStartTime, c.LastStartTime);

    TEventList taken;
    // Must disappear in the takeover, otherwise the end time would be 7000.
    taken.Add(Ev(0xB0, 7000, 1, 1));
    int changes = 0;
    // Set after the Add above, so it counts the takeover alone. That is reported once, even when
    // the list taken over is empty.
    taken.OnChange = [&changes](TCustomSequencerList*) { ++changes; };
    taken.TakeEvents(read);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(read.Count(), 0);
    EXPECT_EQ(read.EndTime, 0);
    EXPECT_EQ(order(taken), expected);
    EXPECT_EQ(taken.EndTime, c.EndTime);
    EXPECT_EQ(taken.LastStartTime, c.LastStartTime);
    if (taken.Count() == 0) continue;
    // Writing to the record directly goes unseen by the list until Changed is called, which moves
    // the event to the end and takes the times again.
    taken.GetEvent(0)->Time = 9000;
    taken.Changed();
    EXPECT_EQ(taken.GetEvent(taken.Count() - 1)->Time, 9000);
    // Not an equality, since a note ends later than it starts: in the first case 9000 + 100.
    EXPECT_GE(taken.EndTime, 9000);
  }
}
