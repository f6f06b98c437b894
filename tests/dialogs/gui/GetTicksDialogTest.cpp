// The position dialog: bar, beat and tick through the meter at that bar; ticks without a song.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/GetTicksDialog.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/TimeEdit.h"

namespace {

// 120 ticks per quarter note; meter changes at bars.
class TMeterSong : public TSongTimeLink {
 public:
  struct TMeter { int32_t Bar; int8_t Num, Den; };
  std::vector<TMeter> Meters{{1, 4, 4}};
  // Divides before multiplying, in whole ticks: 4/4 gives 480 / 4 * 4 = 480 and 3/8 gives 480 / 8
  // * 3 = 180. The denominator has to divide 480 evenly, or each beat loses its fraction.
  static int32_t BarLength(const TMeter& m) { return 480 / m.Den * m.Num; }
  void GetBarByNumber(int32_t bar, TTimeBarRecord& out) override {
    int32_t start = 0;
    for (size_t i = 0; i < Meters.size(); ++i) {
      const TMeter& m = Meters[i];
      // Picks the last meter that starts at or before the bar. By then start holds the ticks of
      // all bars before m.Bar, so bar 3 under 4/4 and then 3/8 from bar 3 starts at 2 * 480 = 960.
      // Meters must be sorted by bar, with the first at bar 1.
      if (i + 1 == Meters.size() || Meters[i + 1].Bar > bar) {
        out.BarNumber = bar;
        out.BarStart = start + (bar - m.Bar) * BarLength(m);
        out.BarLength = BarLength(m);
        out.NextBarStart = out.BarStart + out.BarLength;
        out.BeatLength = BarLength(m) / m.Num;
        out.Numerator = m.Num;
        out.Denominator = m.Den;
        return;
      }
      start += (Meters[i + 1].Bar - m.Bar) * BarLength(m);
    }
  }
  void TicksToBarBeatTick(int32_t ticks, TTimePosition& rec) override {
    for (int32_t bar = 1; bar < 10000; ++bar) {
      TTimeBarRecord r;
      GetBarByNumber(bar, r);
      // Bars join without gaps, so the first bar whose successor starts after ticks contains it.
      // Tick 500 passes bar 1 (0 to 479) and stops in bar 2, 20 ticks after its start at 480: beat
      // 20 / 120 + 1 = 1, tick 20.
      if (ticks < r.NextBarStart) {
        rec.Bar = bar;
        rec.Beat = static_cast<int8_t>((ticks - r.BarStart) / r.BeatLength + 1);
        rec.Tick = static_cast<int16_t>((ticks - r.BarStart) % r.BeatLength);
        rec.Ticks = ticks;
        return;
      }
    }
  }
  int32_t BarCount() override { return 999; }
  int32_t LoopStart() override { return 0; }
  int32_t LoopEnd() override { return 0; }
  int32_t PlayPosition() override { return 0; }
  // The loop setters fail the running test, so a dialog that writes to the song instead of just
  // handing back a position is noticed.
  void SetLoopStart(int32_t) override { ADD_FAILURE() << "a position dialog moved the loop"; }
  void SetLoopEnd(int32_t) override { ADD_FAILURE() << "a position dialog moved the loop"; }
  void AddReceiver(TSongTimeReceiver*) override {}
  void RemoveReceiver(TSongTimeReceiver*) override {}
};

void SetField(TAudioEdit* e, int v) { e->SetValue(v); }

}  // namespace

TEST(GetTicksDialog, SameBeatGivesTicksOfTheMeterInForce) {
  struct Row { std::vector<TMeterSong::TMeter> meters; int64_t ticks; };
  // Bar 3, beat 2, tick 5: 4/4 throughout, or 3/8 from bar 3 on.
  const Row rows[] = {{{{1, 4, 4}}, 960 + 120 + 5}, {{{1, 4, 4}, {3, 3, 8}}, 960 + 60 + 5}};
  for (const Row& r : rows) {
    TMeterSong song;
    song.Meters = r.meters;
    TDialogDriver driver;
    driver.Then([](TSeqDialog& d) {
      auto& g = static_cast<TAForm_GetTicks&>(d);
      ASSERT_NE(g.teTime, nullptr);
      EXPECT_EQ(g.teTime->BarField()->IntValue(), 2);  // 500 ticks in 4/4: bar 2, beat 1, tick 20
      EXPECT_EQ(g.teTime->TickField()->IntValue(), 20);
      // Both rows type the same position; only the meter in force at bar 3 decides the beat
      // length, 120 ticks in 4/4 or 60 in 3/8, hence 1085 against 1025.
      SetField(g.teTime->BarField(), 3);
      SetField(g.teTime->BeatField(), 2);
      SetField(g.teTime->TickField(), 5);
    });
    // Tick 500 lies before the meter change at bar 3, so both rows open on the same position.
    int64_t ticks = 500;
    EXPECT_TRUE(ExecGetTicksDialog(&song, ticks));
    EXPECT_EQ(ticks, r.ticks);
    EXPECT_EQ(driver.Captions, std::vector<std::string>{"Get Time"});
  }
}

TEST(GetTicksDialog, CancelAndNoSong) {
  TMeterSong song;
  {
    TDialogDriver driver;
    // The bar is edited before the cancel, so an unchanged 500 shows that the edit was dropped.
    driver.Then([](TSeqDialog& d) { static_cast<TAForm_GetTicks&>(d).teTime->BarField()->SetValue(9); }, false);
    int64_t ticks = 500;
    EXPECT_FALSE(ExecGetTicksDialog(&song, ticks));
    EXPECT_EQ(ticks, 500);
  }
  {
    TDialogDriver driver;
    driver.Then([](TSeqDialog& d) {
      auto& g = static_cast<TAForm_GetTicks&>(d);
      ASSERT_NE(g.aeTicks, nullptr);
      EXPECT_EQ(g.aeTicks->IntValue(), 500);
      g.aeTicks->SetValue(-40);  // no position before the song's start
    });
    int64_t ticks = 500;
    // With a null song there is no meter to convert with, so the dialog offers the plain tick
    // field, and the -40 typed there comes back as 0.
    EXPECT_TRUE(ExecGetTicksDialog(nullptr, ticks));
    EXPECT_EQ(ticks, 0);
  }
}
