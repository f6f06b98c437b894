// Bar/beat/tick texts, whole-millisecond conversions and the link the
// position edits and loop displays use.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SeqTestSupport.h"
#include "sequencer/SequencerTimeLink.h"
#include "sequencer/TempoTime.h"
#include "song/MeterKeys.h"

namespace {
// Puts a tempo event at the tick, with the tempo in hundredths of a BPM (6000 is 60 BPM), and
// rebuilds the tempo map, so conversions made right after it already use the new segment.
void TempoTimeAddTempo(TSequencer& s, int32_t tick, int32_t bpm100) {
  TEventRecord* e = NewEvent();
  e->Time = tick;
  e->Data1 = bpm100;
  e->EventType = kEventTempo;
  s.TempoList->Add(e);
  s.RecalcTempoMap();
}

// Keeps each message in order of arrival, so a test can count how often one kind came.
class TReceiver : public TSongTimeReceiver {
 public:
  std::vector<uint32_t> Got;
  void SongTimeMessage(uint32_t message) override { Got.push_back(message); }
};
}  // namespace

TEST(TempoTime, TicksAndMillisecondsAt120Bpm) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  s.RecalcTempoMap();
  // At 120 BPM and 120 ticks per quarter a tick lasts 500 / 120 = 4.17 ms, and results are rounded
  // to whole milliseconds: 1 tick gives 4, and 3 ticks (12.5 ms) give 12. Negative ticks give 0.
  struct {
    int32_t Ticks, Ms;
  } toMs[] = {{0, 0}, {1, 4}, {240, 1000}, {3, 12}, {-5, 0}, {120 * 60 * 2, 60000}};
  for (auto c : toMs) EXPECT_EQ(TicksToTempoTime(c.Ticks, s), c.Ms) << c.Ticks;
  struct {
    int32_t Ms, Ticks;
  } toTicks[] = {{1000, 240}, {0, 0}, {-1, 0}, {-5000, 0}, {4, 1}, {60000, 14400}};
  for (auto c : toTicks) EXPECT_EQ(TempoTimeToTicks(c.Ms, s), c.Ticks) << c.Ms;
}

TEST(TempoTime, ATempoChangeStartsItsSegmentOnItsTick) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  TempoTimeAddTempo(s, 480, 6000);  // 60 BPM from tick 480 (2000 ms)
  EXPECT_EQ(TicksToTempoTime(480, s), 2000);
  EXPECT_EQ(TicksToTempoTime(479, s), 1996);
  EXPECT_EQ(TicksToTempoTime(600, s), 3000);
  EXPECT_EQ(TempoTimeToTicks(2000, s), 480);
  EXPECT_EQ(TempoTimeToTicks(3000, s), 600);
  EXPECT_EQ(TempoTimeToTicks(1996, s), 479);
  // 1998 ms is 479.52 ticks at 120 BPM, which rounds up onto the tick of the tempo change.
  EXPECT_EQ(TempoTimeToTicks(1998, s), 480);
  // Only the 504 ms past the change run at 60 BPM, or 120 ticks a second: 60.48 ticks, rounded to
  // 60, plus 480.
  EXPECT_EQ(TempoTimeToTicks(2504, s), 540);
}

TEST(TempoTime, EmptyTempoListGivesZero) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TempoList->BeginUpdate();  // keeps the song from putting its default tempo back
  s.TempoList->Clear();
  ASSERT_EQ(s.TempoList->Count(), 0);
  EXPECT_EQ(TicksToTempoTime(240, s), 0);
  EXPECT_EQ(TempoTimeToTicks(1000, s), 0);
  s.TempoList->EndUpdate();
}

TEST(TempoTime, BarBeatTickTexts) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  s.MeterKeys->Changed();
  // Bars and beats count from 1, ticks from 0. With 480 ticks to a bar, 11 * 480 + 2 * 120 + 5 is
  // bar 12, beat 3, tick 5. The bar is padded to three digits but grows to four when it needs to.
  struct {
    int32_t Ticks;
    const char* Text;
  } cases[] = {{0, "001:01:000"},
               {11 * 480 + 2 * 120 + 5, "012:03:005"},
               {1233 * 480, "1234:01:000"},
               {480 + 119, "002:01:119"},
               {240, "001:03:000"}};
  for (auto c : cases) EXPECT_EQ(TicksToBarBeatTickText(c.Ticks, s), c.Text) << c.Ticks;
}

TEST(SequencerTimeLink, ReadsBarsAndMovesTheLoop) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  // Bar 3 changes to 3/4, so bars 1 and 2 take 480 ticks each and bars from 3 on take 360; bar 4
  // therefore starts at 1320.
  s.MeterKeys->Add(new TMeterKeyEntry{3, 3, 4, 0, 0, 0, 0, 0});
  s.MeterKeys->Changed();
  TSequencerTimeLink link(s);
  TTimeBarRecord b;
  link.GetBarByNumber(4, b);
  EXPECT_EQ(b.BarStart, 2 * 480 + 360);
  EXPECT_EQ(b.BarLength, 360);
  EXPECT_EQ(b.Numerator, 3);
  TTimePosition p;
  // 250 ticks into bar 4 is two whole beats of 120 and 10 more, hence beat 3, tick 10.
  link.TicksToBarBeatTick(2 * 480 + 360 + 250, p);
  EXPECT_EQ(p.Bar, 4);
  EXPECT_EQ(p.Beat, 3);
  EXPECT_EQ(p.Tick, 10);
  EXPECT_GT(link.BarCount(), 4);

  // Empties the queue of posts left by the setup before the receiver is added, so that the counts
  // below come from the loop calls alone.
  while (DeliverPostsToGui() > 0) {
  }
  TReceiver r;
  link.AddReceiver(&r);
  link.AddReceiver(&r);
  link.SetLoopStart(0);
  link.SetLoopEnd(1920);
  EXPECT_EQ(link.LoopEnd(), 1920);
  while (DeliverPostsToGui() > 0) {
  }
  // The receiver was added twice and two loop calls were made, yet a single loop message arrives.
  EXPECT_EQ(std::count(r.Got.begin(), r.Got.end(), kSongTimeLoopMessage), 1);
  link.RemoveReceiver(&r);
  link.SetLoopEnd(960);
  while (DeliverPostsToGui() > 0) {
  }
  // The count still stands at 1, so the loop change made after the removal did not reach the
  // receiver.
  EXPECT_EQ(std::count(r.Got.begin(), r.Got.end(), kSongTimeLoopMessage), 1);

  // An empty meter list leaves the record as it was.
  s.MeterKeys->BeginUpdate();
  s.MeterKeys->Clear();
  ASSERT_EQ(s.MeterKeys->Count(), 0);
  TTimeBarRecord unfilled;
  link.GetBarByNumber(2, unfilled);
  EXPECT_EQ(unfilled.Numerator, 0);
  s.MeterKeys->EndUpdate();
}
