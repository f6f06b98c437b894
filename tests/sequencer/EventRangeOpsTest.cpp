/*
 * Checks the operations that edit the events of a time range: quantize, transpose, velocities,
 * lengths, shifts, force to key, interpolate and randomize. The fixture builds selected clips from
 * short event lists, runs one operation through ApplyEventRange and reads the pattern back for an
 * exact comparison. One table of rows feeds three tests, which place the clip at 0, at bar 3, and
 * twice over one pattern. The remaining tests cover song time against pattern time, refused
 * settings, limits, and the operations that take a second record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "SeqTestSupport.h"
#include "base/NumberHelpers.h"
#include "sequencer/EventRangeOps.h"
#include "song/MeterKeys.h"

namespace {

// A plain copy of an event's compared fields. Times are pattern time, counted from the clip's
// start, and Channel counts from 0.
struct Ev {
  uint8_t Type;
  int32_t Time, D1, D2, Len;
  int16_t Channel = 0;
  bool operator==(const Ev& o) const {
    return std::tie(Type, Time, D1, D2, Len, Channel) == std::tie(o.Type, o.Time, o.D1, o.D2, o.Len, o.Channel);
  }
};
// googletest finds this by argument lookup, so it has to stay in Ev's namespace. The cast to int
// prints the type as a number, not as a character.
void PrintTo(const Ev& e, std::ostream* os) {
  *os << "{" << int(e.Type) << " t" << e.Time << " " << e.D1 << "/" << e.D2 << " len" << e.Len << " ch" << e.Channel
      << "}";
}

Ev Note(int32_t t, int32_t key, int32_t vel = 100, int32_t len = 10) { return {0x90, t, key, vel, len}; }

class EventRangeOps : public ::testing::Test {
 protected:
  // Puts one selected clip on a new track of its own. With a shared pattern the events argument is
  // ignored and the clip is linked to that pattern, so pass an empty list then.
  TTrackClip* AddClip(int64_t start, const std::vector<Ev>& events, TPattern* shared = nullptr) {
    TSequencerTrack* t = Song.AddTrack(TTrackType{}, 1, 0);
    TPattern* p = shared ? shared : Song.Seq->TrackMaster->Patterns.NewPattern(-1);
    if (!shared) {
      for (const Ev& x : events) {
        TEventRecord* e = NewEvent();
        e->EventType = x.Type, e->Time = x.Time, e->Data1 = x.D1, e->Data2 = x.D2, e->Length = x.Len;
        e->Channel = x.Channel;
        p->AddSorted(e);
      }
      p->NotesChanged();
    }
    TTrackClip* c = t->AddClip();
    c->SetPattern(p);
    c->SetPatternStart(start);
    c->SetSelected(true);
    return c;
  }
  // Leaves out the note-offs (0x80), so rows list only notes and other events. The result is in
  // pattern order: after "shift x wraps", key 61 at 50 comes before key 60 at 200, and Out must be
  // written that way round.
  static std::vector<Ev> Events(const TTrackClip& c) {
    std::vector<Ev> out;
    for (int i = 0; i < c.Pattern->Count(); ++i) {
      const TEventRecord* e = c.Pattern->GetEvent(i);
      if (e->EventType == 0x80) continue;
      out.push_back({e->EventType, e->Time, e->Data1, e->Data2, e->Length, e->Channel});
    }
    return out;
  }
  // Initialises Range from the code on each call, so a test that sets fields of Range itself must
  // call ApplyEventRange directly. The second record is held by pointer and has to outlive the
  // call.
  bool Run(TEventRangeParams p, int32_t code, const TEventRangeRecord* second = nullptr) {
    InitEventRange(code, Range);
    p.Second = second;
    return ApplyEventRange(EventRangeSongOf(*Song.Seq), p, Range);
  }
  TSongHarness Song;
  TEventRangeRecord Range;
};

// P holds the operation and a range for a clip at 0, while Code chooses how the event record is
// initialised. The two are independent, so a new row has to set both.
struct EventRangeOpsRow {
  const char* Name;
  TEventRangeParams P;
  int32_t Code;
  std::vector<Ev> In, Out;
};

// From belongs to the range and To does not: transposing 100 to 200 moves a note at 100 and leaves
// one at 200.
TEventRangeParams Op(int op, int32_t from, int32_t to, int32_t amount = 0) {
  TEventRangeParams p;
  p.Op = op, p.From = from, p.To = to, p.Amount = amount;
  return p;
}
// Swing is the first cell's share of a pair, in percent: a resolution of 30 makes pairs of 60, so
// 50 gives 30 and 30, and 60 gives 36 and 24.
TEventRangeParams Quantize(int16_t res, int8_t swing, int8_t sens, bool starts, bool durations) {
  TEventRangeParams p = Op(eoQuantize, 0, 960);
  p.Quantize.Resolution = res, p.Quantize.Swing = swing, p.Quantize.Sensitivity = sens;
  p.Quantize.StartTimes = starts, p.Quantize.Durations = durations;
  return p;
}
// Without percentages the velocity runs evenly from start to end over the range: 50 to 100 over
// 960 gives 75 at 480. With them the old velocity is scaled.
TEventRangeParams Velocity(int32_t start, int32_t end, bool percentages) {
  TEventRangeParams p = Op(eoVelocities, 0, 960);
  p.VelocityStart = start, p.VelocityEnd = end, p.Percentages = percentages;
  return p;
}
TEventRangeParams Diatonic(TEventRangeParams p) {
  p.Diatonic = true;
  return p;
}
// The two flags come in the opposite order to those of Quantize: durations first, then starts.
TEventRangeParams Lengths(int32_t percent, bool durations, bool starts) {
  TEventRangeParams p = Op(eoLengthPercent, 0, 960, percent);
  p.Durations = durations, p.StartTimes = starts;
  return p;
}

// Exact results in pattern time; each row runs on a clip at 0, on a clip at
// bar 3 with the range moved along, and on two linked clips.
const std::vector<EventRangeOpsRow>& EventRangeOpsRows() {
  static const std::vector<EventRangeOpsRow> rows = {
      {"quantize 14 and 16 to the 30 grid", Quantize(30, 50, 100, true, false), 10,
       {Note(14, 60), Note(16, 62)}, {Note(0, 60), Note(30, 62)}},
      {"swing 60 cells 36 and 24", Quantize(30, 60, 100, true, false), 10,
       {Note(17, 60), Note(18, 61), Note(47, 62), Note(48, 63)},
       {Note(0, 60), Note(36, 61), Note(36, 62), Note(60, 63)}},
      {"sensitivity 50 leaves the middle", Quantize(30, 50, 50, true, false), 10,
       {Note(8, 60), Note(9, 61), Note(21, 62), Note(22, 63)},
       {Note(0, 60), Note(9, 61), Note(21, 62), Note(30, 63)}},
      {"durations to the cell end", Quantize(30, 50, 100, false, true), 10,
       {Note(0, 60, 100, 20), Note(60, 62, 100, 40)}, {Note(0, 60, 100, 30), Note(60, 62, 100, 30)}},
      {"a 5-tick note keeps a grid step", Quantize(30, 50, 100, true, true), 10,
       {Note(0, 60, 100, 5)}, {Note(0, 60, 100, 30)}},
      {"a short note off the grid ends on the next line", Quantize(30, 50, 100, false, true), 10,
       {Note(3, 60, 100, 5)}, {Note(3, 60, 100, 27)}},
      {"controllers are quantized too", Quantize(30, 50, 100, true, false), 2,
       {{0xB0, 44, 7, 100, 0}, {0xB0, 46, 8, 100, 0}}, {{0xB0, 30, 7, 100, 0}, {0xB0, 60, 8, 100, 0}}},
      {"transpose chromatic and edges", Op(eoTranspose, 0, 960, 12), 4,
       {Note(0, 60), Note(1, 116), Note(2, 120)}, {Note(0, 72), Note(1, 128 - 12 + 0), Note(2, 120)}},
      {"transpose down at the lowest key", Op(eoTranspose, 0, 960, -12), 4,
       {Note(0, -20), Note(1, -12)}, {Note(0, -20), Note(1, -24)}},
      {"transpose in key", Diatonic(Op(eoTranspose, 0, 960, 2)), 4,
       {Note(0, 64), Note(1, 71)}, {Note(0, 67), Note(1, 74)}},
      {"velocity ramp 50 to 100", Velocity(50, 100, false), 13,
       {Note(0, 60, 10), Note(480, 61, 10)}, {Note(0, 60, 50), Note(480, 61, 75)}},
      {"velocity 150 % held at 127", Velocity(150, 150, true), 13, {Note(0, 60, 100)}, {Note(0, 60, 127)}},
      {"fixed lengths keep 1", Op(eoFixedLength, 0, 960, 0), 9, {Note(0, 60, 100, 50)}, {Note(0, 60, 100, 1)}},
      {"lengths and starts by 50 %", Lengths(50, true, true), 8,
       {Note(100, 60, 100, 40), Note(200, 61, 100, 1)}, {Note(50, 60, 100, 20), Note(100, 61, 100, 1)}},
      {"time shift on", Op(eoTimeShift, 0, 960, 100), 11, {Note(50, 60), {0xB0, 70, 7, 1, 0}},
       {Note(150, 60), {0xB0, 170, 7, 1, 0}}},
      {"time shift below 0 stays", Op(eoTimeShift, 0, 960, -100), 11, {Note(50, 60), Note(150, 61)},
       {Note(50, 60), Note(50, 61)}},
      {"shift x wraps", Op(eoShiftX, 0, 1000, 100), 11, {Note(100, 60), Note(950, 61)},
       {Note(50, 61), Note(200, 60)}},
      {"shift x left wraps", Op(eoShiftX, 0, 1000, -100), 11, {Note(50, 60), Note(500, 61)},
       {Note(400, 61), Note(950, 60)}},
      {"shift x longer than the range", Op(eoShiftX, 0, 1000, 2100), 11, {Note(100, 60)}, {Note(200, 60)}},
      {"force to key", Op(eoForceToKey, 0, 960), 20, {Note(0, 61), Note(1, 64), Note(2, -23)},
       {Note(0, 62), Note(1, 64), Note(2, -22)}},
      {"range end is outside, start inside", Op(eoTranspose, 100, 200, 1), 4, {Note(100, 60), Note(200, 60)},
       {Note(100, 61), Note(200, 60)}},
  };
  return rows;
}

TEST_F(EventRangeOps, TableOnClipAtZero) {
  for (const EventRangeOpsRow& r : EventRangeOpsRows()) {
    SCOPED_TRACE(r.Name);
    // The rows share one song, so the clips of the row before have to go first.
    Song.Seq->TrackMaster->Clear();
    TTrackClip* c = AddClip(0, r.In);
    const bool changed = Run(r.P, r.Code);
    EXPECT_EQ(changed, r.In != r.Out);
    EXPECT_EQ(Events(*c), r.Out);
  }
}

TEST_F(EventRangeOps, TableOnClipAtBarThree) {
  for (const EventRangeOpsRow& r : EventRangeOpsRows()) {
    SCOPED_TRACE(r.Name);
    Song.Seq->TrackMaster->Clear();
    TTrackClip* c = AddClip(960, r.In);
    TEventRangeParams p = r.P;
    // Moving the range with the clip keeps the pattern times of Out valid. It works for the
    // quantize rows because 960 is a multiple of both 30 and the swung pair of 60, so the grid
    // lines fall on the same pattern times.
    p.From += 960, p.To += 960;
    Run(p, r.Code);
    EXPECT_EQ(Events(*c), r.Out);
  }
}

TEST_F(EventRangeOps, TableOnLinkedClipsChangesEachEventOnce) {
  for (const EventRangeOpsRow& r : EventRangeOpsRows()) {
    SCOPED_TRACE(r.Name);
    Song.Seq->TrackMaster->Clear();
    TTrackClip* a = AddClip(0, r.In);
    // Both clips are selected and lead to the same events. An operation that went clip by clip
    // without noticing would transpose 60 by 12 twice, to 84 instead of 72.
    TTrackClip* b = AddClip(0, {}, a->Pattern);
    Run(r.P, r.Code);
    EXPECT_EQ(Events(*a), r.Out);
    EXPECT_EQ(b->Pattern, a->Pattern);
  }
}

// A clip that does not start at the range start: the range and grid are song time.
TEST_F(EventRangeOps, ClipOffTheRangeStartWorksInSongTime) {
  struct OffRow {
    const char* Name;
    TEventRangeParams P;
    int32_t Code;
    int64_t ClipStart;
    std::vector<Ev> In, Out;
  };
  TEventRangeParams shiftX = Op(eoShiftX, 900, 1900, 300);
  TEventRangeParams quant = Quantize(30, 50, 100, true, false);
  quant.To = 4000;
  TEventRangeParams half = Lengths(50, false, true);
  // The builders end the range at 960, which would shut out a clip that starts there, so the
  // ranges are widened to song times beyond it.
  half.From = 0, half.To = 4000;
  TEventRangeParams ramp = Velocity(0, 100, false);
  ramp.From = 0, ramp.To = 2000;
  const OffRow rows[] = {
      // Song 1860 + 300 wraps to 1160 (pattern 200).
      {"shift x wraps in song time", shiftX, 11, 960, {Note(900, 60)}, {Note(200, 60)}},
      // A clip at 10 off the grid: song 10 goes to 0, pattern time held at 0.
      {"quantize before the pattern start", quant, 10, 10, {Note(0, 60), Note(40, 61)}, {Note(0, 60), Note(50, 61)}},
      // Song 1060 scales to 530, before the clip: held at 0.
      {"scaled start before the pattern start", half, 8, 960, {Note(100, 60), Note(1000, 61)},
       {Note(0, 60), Note(20, 61)}},
      // The ramp reads song time: pattern 40 is song 1000, half way.
      {"velocity ramp in song time", ramp, 13, 960, {Note(40, 60, 1)}, {Note(40, 60, 50)}},
  };
  for (const OffRow& r : rows) {
    SCOPED_TRACE(r.Name);
    Song.Seq->TrackMaster->Clear();
    TTrackClip* c = AddClip(r.ClipStart, r.In);
    Run(r.P, r.Code);
    EXPECT_EQ(Events(*c), r.Out);
  }
}

TEST_F(EventRangeOps, QuantizeRefusesAnUnusableGridAtOnce) {
  for (int16_t res : {int16_t(0), int16_t(-5)}) {
    Song.Seq->TrackMaster->Clear();
    TTrackClip* c = AddClip(0, {Note(14, 60)});
    EXPECT_FALSE(Run(Quantize(res, 50, 100, true, true), 10));
    EXPECT_EQ(Events(*c), std::vector<Ev>{Note(14, 60)});
  }
  TQuantizeSettings q;
  q.Resolution = 1;
  EXPECT_TRUE(QuantizeSettingsUsable(q));
  // Both ends of the allowed resolutions, 1 and the maximum, are themselves usable.
  q.Resolution = kMaxQuantizeResolution;
  EXPECT_TRUE(QuantizeSettingsUsable(q));
}

TEST_F(EventRangeOps, NoteOffsAreRebuiltNeverEdited) {
  TTrackClip* c = AddClip(0, {Note(0, 60, 100, 50)});
  ASSERT_TRUE(Run(Op(eoFixedLength, 0, 960, 20), 9));
  int offs = 0;
  for (int i = 0; i < c->Pattern->Count(); ++i)
    if (c->Pattern->GetEvent(i)->EventType == 0x80) {
      ++offs;
      EXPECT_EQ(c->Pattern->GetEvent(i)->Time, 20);
    }
  // Just one note-off may remain, at 0 + 20. A second would be left over from the old length of
  // 50.
  EXPECT_EQ(offs, 1);
}

TEST_F(EventRangeOps, ForceToKeyLeavesANoteThatWouldPass127) {
  Song.Seq->MeterKeys->GetEntry(0)->Key = 6;  // F# major: G is not in it
  Song.Seq->MeterKeys->Changed();
  // The next key of the scale above 127 would be 128, so that note stays off the scale, while 60
  // moves up to 61.
  TTrackClip* c = AddClip(0, {Note(0, 127), Note(1, 60)});
  ASSERT_TRUE(Run(Op(eoForceToKey, 0, 960), 20));
  EXPECT_EQ(Events(*c), (std::vector<Ev>{Note(0, 127), Note(1, 61)}));
}

TEST_F(EventRangeOps, TimeShiftMovesTheListsItsFlagsName) {
  Song.AddTempo(480, 9000);
  TTrackClip* c = AddClip(0, {Note(300, 60)});
  // Run is bypassed here, as it would initialise Range again after TempoInclude is set.
  InitEventRange(erTimeShift, Range);
  Range.TempoInclude = 1;
  TEventRangeParams p = Op(eoTimeShift, 240, 960, 120);
  ASSERT_TRUE(ApplyEventRange(EventRangeSongOf(*Song.Seq), p, Range));
  EXPECT_EQ(Song.Seq->TempoList->GetEvent(1)->Time, 600);
  EXPECT_EQ(Events(*c)[0].Time, 420);
  // No event kind: only the lists move.
  InitEventRange(erTimeShift, Range);
  Range.NoteInclude = Range.KeyPressInclude = Range.CtrlInclude = Range.ProgInclude = Range.ChanPressInclude = 0;
  Range.RpnInclude = Range.NrpnInclude = Range.BendInclude = 0;
  Range.TextInclude = Range.LyricInclude = Range.SysExInclude = Range.MciInclude = 0;
  Range.TempoInclude = 1;
  // Still returns true with all event kinds off, because the tempo moved from 600 to 720. The note
  // at 420 lies inside the range but stays.
  ASSERT_TRUE(ApplyEventRange(EventRangeSongOf(*Song.Seq), p, Range));
  EXPECT_EQ(Song.Seq->TempoList->GetEvent(1)->Time, 720);
  EXPECT_EQ(Events(*c)[0].Time, 420);
}

TEST(EventRangeMapping, MapsTheDistanceFromTheSourceMinimum) {
  struct R {
    int64_t v, smin, smax, tmin, tmax;
    int32_t out;
  };
  // Results are rounded: 100 of 0..127 onto 0..63 is 49.6 and gives 50. A target may run
  // backwards, so 0 onto 127..0 gives 127, and a source of zero width gives the target's first
  // value.
  const R rows[] = {
      {1, 1, 16, 1, 16, 1},  {16, 1, 16, 1, 16, 16}, {100, 0, 127, 0, 63, 50}, {0, 0, 127, 127, 0, 127},
      {127, 0, 127, 127, 0, 0}, {5, 5, 5, 10, 20, 10}, {8, 1, 16, 2, 16, 9},
  };
  for (const R& r : rows) {
    SCOPED_TRACE(r.v);
    EXPECT_EQ(MapIntoRange(r.v, r.smin, r.smax, r.tmin, r.tmax), r.out);
  }
}

TEST_F(EventRangeOps, InterpolateWithDefaultsChangesNothing) {
  TTrackClip* c = AddClip(0, {Note(0, 60, 90), {0xB0, 5, 7, 64, 0, 15}, {0xE0, 6, 0, -100, 0}});
  const auto before = Events(*c);
  TEventRangeRecord second;
  InitEventRange(erSearch, second);
  EXPECT_FALSE(Run(Op(eoInterpolate, 0, 960), erSearch, &second));
  EXPECT_EQ(Events(*c), before);
  second.NoteVelocityMin = 0, second.NoteVelocityMax = 63;
  // The record counts channels from 1 and events count from 0, so limits of 2 and 2 put each event
  // on channel 1.
  second.ChannelMin = 2, second.ChannelMax = 2;
  EXPECT_TRUE(Run(Op(eoInterpolate, 0, 960), erSearch, &second));
  const auto after = Events(*c);
  EXPECT_EQ(after[0].D2, 45);  // 90 of 0..127 onto 0..63
  for (const Ev& e : after) EXPECT_EQ(e.Channel, 1);
}

TEST_F(EventRangeOps, RandomizeDrawsFromTheSecondRecord) {
  SeedRandomInRange(1234);
  std::vector<Ev> in;
  for (int i = 0; i < 64; ++i) in.push_back({0xE0, i, 0, 0, 0});
  for (int i = 0; i < 16; ++i) in.push_back(Note(100 + i, 40));
  TTrackClip* c = AddClip(0, in);
  TEventRangeRecord second;
  InitEventRange(erRandomize, second);
  // Equal limits leave one possible key, so the notes' result is certain whatever is drawn. The
  // bends keep the default limits and are checked for range and for both signs.
  second.NoteKeyMin = 72, second.NoteKeyMax = 72;
  ASSERT_TRUE(Run(Op(eoRandomize, 0, 960), erSearch, &second));
  int below = 0, above = 0;
  for (const Ev& e : Events(*c)) {
    if (e.Type == 0xE0) {
      EXPECT_GE(e.D2, -8192);
      EXPECT_LE(e.D2, 8191);
      below += e.D2 < 0, above += e.D2 > 0;
    } else {
      EXPECT_EQ(e.D1, 72);
      EXPECT_GE(e.Len, 1);
    }
  }
  EXPECT_GT(below, 0);
  EXPECT_GT(above, 0);
}

TEST_F(EventRangeOps, RandomizeStopsAfter65000PitchDraws) {
  ScopedHeadlessUi ui;
  TTrackClip* c = AddClip(0, {Note(0, 60)});
  TEventRangeRecord second;
  InitEventRange(erRandomize, second);
  second.NoteKeyMin = 61, second.NoteKeyMax = 61;  // C# is not in C major
  TEventRangeParams p = Op(eoRandomize, 0, 960);
  // With 61 as the sole key allowed and the scale excluding it, no draw can succeed. The operation
  // has to give up, report once and return false.
  p.Diatonic = true;
  EXPECT_FALSE(Run(p, erSearch, &second));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kRandomizePitchLoopMessage});
  (void)c;
}

TEST_F(EventRangeOps, RandomizeStopsOnConflictingLimits) {
  ScopedHeadlessUi ui;
  AddClip(0, {Note(0, 60)});
  TEventRangeRecord second;
  InitEventRange(erRandomize, second);
  second.NoteKeyMin = 60, second.NoteKeyMax = 60;
  second.UseNoteTable = 1;  // an empty table admits no candidate
  EXPECT_FALSE(Run(Op(eoRandomize, 0, 960), erSearch, &second));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{kRandomizeConflictMessage});
}

}  // namespace

namespace {

// A second quantize with the same grid finds nothing to move: no change, no step.
TEST_F(EventRangeOps, QuantizeTwiceChangesNothingTheSecondTime) {
  std::vector<Ev> in;
  // Times reach 1397 and lengths 24, so the range up to 2000 takes in all 200 notes. A key returns
  // only after 40 notes, 280 ticks later, which keeps notes of the same key well apart.
  for (int i = 0; i < 200; ++i) in.push_back(Note(i * 7 + i % 5, 40 + i % 40, 100, 5 + i % 20));
  TTrackClip* c = AddClip(0, in);
  TEventRangeParams p = Quantize(15, 60, 100, true, true);
  p.To = 2000;
  ASSERT_TRUE(Run(p, erQuantize));
  const auto once = Events(*c);
  EXPECT_FALSE(Run(p, erQuantize));
  EXPECT_EQ(Events(*c), once);
}

}  // namespace
