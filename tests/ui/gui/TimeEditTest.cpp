// The bar/beat/tick position edit, the loop range displays and their controller,
// bound to a stand-in song with a meter list of its own.
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/TimeEdit.h"

namespace {

// Meter changes at bars; 120 ticks per quarter note.
struct TMeter {
  int32_t Bar;
  int8_t Num, Den;
};

class TFakeSong : public TSongTimeLink {
 public:
  std::vector<TMeter> Meters{{1, 4, 4}};
  int32_t Start = 0, End = 1920, Play = 0;
  std::vector<TSongTimeReceiver*> Receivers;
  int LoopWrites = 0;

  int32_t BarLength(const TMeter& m) const { return 480 / m.Den * m.Num; }
  void GetBarByNumber(int32_t bar, TTimeBarRecord& out) override {
    if (Meters.empty()) return;
    int32_t start = 0;
    for (size_t i = 0; i < Meters.size(); ++i) {
      const TMeter& m = Meters[i];
      const bool last = i + 1 == Meters.size() || Meters[i + 1].Bar > bar;
      if (last) {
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
      if (r.Numerator == 0) return;
      if (ticks < r.NextBarStart) {
        rec.Bar = bar;
        rec.Beat = static_cast<int8_t>((ticks - r.BarStart) / r.BeatLength + 1);
        rec.Tick = static_cast<int16_t>((ticks - r.BarStart) % r.BeatLength);
        rec.Ticks = ticks;
        return;
      }
    }
  }
  int32_t BarCount() override { return Meters.empty() ? 0 : 999; }
  int32_t LoopStart() override { return Start; }
  int32_t LoopEnd() override { return End; }
  int32_t PlayPosition() override { return Play; }
  void SetLoopStart(int32_t t) override {
    ++LoopWrites;
    if (t != Start) {
      Start = t;
      Announce();
    }
  }
  void SetLoopEnd(int32_t t) override {
    ++LoopWrites;
    if (t != End) {
      End = t;
      Announce();
    }
  }
  void AddReceiver(TSongTimeReceiver* r) override {
    if (std::find(Receivers.begin(), Receivers.end(), r) == Receivers.end()) Receivers.push_back(r);
  }
  void RemoveReceiver(TSongTimeReceiver* r) override {
    Receivers.erase(std::remove(Receivers.begin(), Receivers.end(), r), Receivers.end());
  }
  void Announce() {
    auto now = Receivers;
    for (auto* r : now) r->SongTimeMessage(kSongTimeLoopMessage);
  }
};

// A value typed into a field and committed, as a user does.
void TimeEditCommit(TAudioEdit* a, const QString& text) {
  a->Edit()->setText(text);
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(a->Edit(), &out);
}

}  // namespace

TEST(QuickTimeEdit, UserChangesDriveTheChosenLoopPoint) {
  struct {
    TTimeEditType Type;
    int32_t Start, End;
    int Repaints;
  } cases[] = {{tetLoopStart, 730, 1920, 2}, {tetLoopEnd, 0, 730, 2}, {tetNormal, 0, 1920, 0}};
  for (auto c : cases) {
    SCOPED_TRACE(c.Type);
    TFakeSong song;
    TQuickTimeEdit e;
    e.SetTimeEditType(c.Type);
    e.SetSequencer(&song);
    int repaints = 0, mouseUps = 0;
    e.OnPleaseRepaint = [&](QObject*) { ++repaints; };
    e.OnPleaseSetFromMouseUpFalse = [&](QObject*) { ++mouseUps; };
    e.TickField()->SetValue(10);  // from code: moves nothing yet
    TimeEditCommit(e.TickField(), "10");  // a tick change alone moves nothing either
    EXPECT_EQ(song.LoopWrites, 0);
    TimeEditCommit(e.BarField(), "2");
    TimeEditCommit(e.BeatField(), "3");
    // 4/4 at 120 ticks per quarter: bar 2 starts at 480; beat 3, tick 10.
    EXPECT_EQ(song.Start, c.Start);
    EXPECT_EQ(song.End, c.End);
    EXPECT_EQ(repaints, c.Repaints);
    EXPECT_EQ(mouseUps, 2);
    EXPECT_EQ(e.GetTicks(), 730);
    EXPECT_EQ(e.CalcTicks(), 730);
  }
}

TEST(QuickTimeEdit, RangesFollowTheMeterOfTheChosenBar) {
  TFakeSong song;
  song.Meters = {{1, 4, 4}, {3, 3, 4}, {5, 7, 8}};
  TQuickTimeEdit e;
  e.SetTimeEditType(tetNormal);
  e.SetSequencer(&song);
  struct {
    const char* Bar;
    double BeatMax, TickMax;
  } cases[] = {{"3", 3, 119}, {"5", 7, 59}, {"1", 4, 119}, {"6", 7, 59}};
  for (auto c : cases) {
    TimeEditCommit(e.BarField(), c.Bar);
    EXPECT_EQ(e.BeatField()->MaxValue(), c.BeatMax) << c.Bar;
    EXPECT_EQ(e.TickField()->MaxValue(), c.TickMax) << c.Bar;
    EXPECT_EQ(e.BarField()->MaxValue(), 999);
  }
  // Bar 6 of 7/8 starts at 2 x 480 + 2 x 360 + 420 = 2100.
  TimeEditCommit(e.BeatField(), "7");
  EXPECT_EQ(e.GetTicks(), 2100 + 6 * 60);
}

TEST(QuickTimeEdit, LoopMessagesShowTheDrivenPosition) {
  TFakeSong song;
  song.Start = 480 + 250;  // 2:03:010
  song.End = 1440 + 5;     // 4:01:005
  song.Play = 123;         // 1:02:003
  struct {
    TTimeEditType Type;
    double Bar, Beat, Tick;
  } cases[] = {{tetLoopStart, 2, 3, 10}, {tetLoopEnd, 4, 1, 5}, {tetNormal, 1, 2, 3}};
  for (auto c : cases) {
    TQuickTimeEdit e;
    e.SetTimeEditType(c.Type);
    e.SetSequencer(&song);
    song.Announce();
    EXPECT_EQ(e.BarField()->Value(), c.Bar) << c.Type;
    EXPECT_EQ(e.BeatField()->Value(), c.Beat) << c.Type;
    EXPECT_EQ(e.TickField()->Value(), c.Tick) << c.Type;
    EXPECT_EQ(e.TickField()->MaxValue(), 120);
    EXPECT_EQ(song.LoopWrites, 0);  // showing sends nothing back
  }
}

TEST(QuickTimeEdit, SetPositionMovesOnlyForLoopTypes) {
  TFakeSong song;
  TTimePosition p;
  p.Bar = 3;
  p.Beat = 2;
  p.Tick = 7;
  p.Ticks = 960 + 127;
  for (TTimeEditType t : {tetLoopStart, tetNormal}) {
    TQuickTimeEdit e;
    e.SetTimeEditType(t);
    e.SetSequencer(&song);
    e.SetPosition(p);
    EXPECT_EQ(e.BarField()->Value(), 3);
    EXPECT_EQ(e.BeatField()->Value(), 2);
    EXPECT_EQ(e.TickField()->Value(), 7);
  }
  EXPECT_EQ(song.Start, 960 + 127);
  EXPECT_EQ(song.LoopWrites, 1);
}

TEST(QuickTimeEdit, AnEmptyMeterListChangesNothing) {
  TFakeSong song;
  TQuickTimeEdit e;
  e.SetSequencer(&song);
  TimeEditCommit(e.BarField(), "2");
  const double beatMax = e.BeatField()->MaxValue(), tickMax = e.TickField()->MaxValue();
  const int writes = song.LoopWrites;
  song.Meters.clear();
  TimeEditCommit(e.BeatField(), "3");
  TimeEditCommit(e.BarField(), "5");
  EXPECT_EQ(song.LoopWrites, writes);
  EXPECT_EQ(song.Start, 480);
  EXPECT_EQ(e.BeatField()->MaxValue(), beatMax);
  EXPECT_EQ(e.TickField()->MaxValue(), tickMax);
}

TEST(QuickTimeEdit, LayoutAndBinding) {
  TFakeSong a, b;
  {
    TQuickTimeEdit e;
    EXPECT_EQ(e.height(), 21);
    EXPECT_EQ(e.width(), 145);
    EXPECT_EQ(e.BeatField()->geometry().left(), 55);
    EXPECT_EQ(e.TickField()->geometry().left(), 99);
    e.show();
    e.resize(260, 30);
    EXPECT_EQ(e.height(), 21);
    EXPECT_EQ(e.TickField()->geometry(), QRect(180, 0, 80, 20));
    e.SetSequencer(&a);
    e.SetSequencer(&b);
    EXPECT_TRUE(a.Receivers.empty());
    EXPECT_EQ(b.Receivers.size(), 1u);
  }
  EXPECT_TRUE(b.Receivers.empty());
}

TEST(LoopEditController, DisplaysFollowTheLoopWithPaddedTexts) {
  TFakeSong song;
  song.Start = 4 * 480 + 120 + 7;  // 5:02:007
  song.End = 5 * 480 + 3 * 120 + 45;  // inside beat 4: 6:04:045
  QWidget form;
  auto* start = new TTimeEditEX(&form);
  auto* end = new TTimeEditEX(&form);
  TLoopEditController c(&form, start, end, &song);
  song.Announce();
  EXPECT_EQ(start->BarField()->text(), "5");
  EXPECT_EQ(start->BeatField()->text(), "02");
  EXPECT_EQ(start->TickField()->text(), "007");
  EXPECT_EQ(end->BarField()->text(), "6");
  EXPECT_EQ(end->BeatField()->text(), "04");
  EXPECT_EQ(end->TickField()->text(), "045");
  EXPECT_EQ(start->height(), 20);
  EXPECT_EQ(end->SpinButton(2)->geometry(), QRect(129, 0, 14, 20));
}

TEST(LoopEditController, WritesBackOnlyOnceItHasBeenPainted) {
  TFakeSong song;
  QWidget form;
  form.resize(400, 100);
  auto* start = new TTimeEditEX(&form);
  auto* end = new TTimeEditEX(&form);
  auto* c = new TLoopEditController(&form, start, end, &song);
  song.Announce();  // the displays start in line with the song's loop
  TTimePosition p;
  p.Bar = 2;
  p.Beat = 2;
  p.Tick = 0;
  c->SetStartTime(p);
  QCoreApplication::processEvents();
  EXPECT_EQ(song.LoopWrites, 0);
  EXPECT_EQ(start->NotifyTarget(), nullptr);

  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  c->repaint();
  ASSERT_EQ(start->NotifyTarget(), c);
  p.Bar = 3;
  c->SetStartTime(p);
  EXPECT_EQ(song.LoopWrites, 0);  // posted: runs after the current handler
  QCoreApplication::processEvents();
  EXPECT_EQ(song.Start, 960 + 120);
  EXPECT_EQ(song.End, 1920);
  // The song's answer brings the displays back in line and the exchange settles.
  EXPECT_EQ(start->BarField()->text(), "3");
  const int writes = song.LoopWrites;
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(song.LoopWrites, writes);

  // An empty meter list: the loop stays.
  song.Meters.clear();
  p.Bar = 4;
  c->SetStartTime(p);
  QCoreApplication::processEvents();
  EXPECT_EQ(song.Start, 960 + 120);
  EXPECT_EQ(song.End, 1920);
}

// Typed digits reach the loop on Enter, Up and Down and the spin arrows step a
// field; a beat past the bar's end carries into the next bar.
TEST(LoopEditController, TypingAndSpinningMoveTheLoop) {
  TFakeSong song;
  QWidget form;
  auto* start = new TTimeEditEX(&form);
  auto* end = new TTimeEditEX(&form);
  TLoopEditController c(&form, start, end, &song);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  QApplication::setActiveWindow(&form);
  c.repaint();
  QString typed;
  start->OnKeyPress = [&](QObject*, QChar ch) { typed += ch; };
  QLineEdit* beat = start->BeatField();
  beat->setFocus();
  beat->selectAll();
  QTest::keyClicks(beat, "3x");
  QCoreApplication::processEvents();
  EXPECT_EQ(beat->text(), "3");
  EXPECT_EQ(typed, "3x");
  EXPECT_EQ(song.LoopWrites, 0) << "nothing while typing";
  QTest::keyClick(beat, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(song.Start, 240);
  EXPECT_EQ(beat->text(), "03");

  QTest::keyClick(beat, Qt::Key_Up);
  QCoreApplication::processEvents();
  EXPECT_EQ(song.Start, 360);
  QWidget* barSpin = start->SpinButton(0);
  QTest::mouseClick(barSpin, Qt::LeftButton, {}, QPoint(barSpin->width() / 2, 3));
  QCoreApplication::processEvents();
  EXPECT_EQ(song.Start, 480 + 360);
  QWidget* tickSpin = start->SpinButton(2);
  QTest::mouseClick(tickSpin, Qt::LeftButton, {}, QPoint(tickSpin->width() / 2, tickSpin->height() - 3));
  QCoreApplication::processEvents();
  EXPECT_EQ(song.Start, 480 + 360) << "tick 0 is the least";

  beat->selectAll();
  QTest::keyClicks(beat, "7");
  QTest::keyClick(beat, Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_EQ(song.Start, 480 + 720);
  EXPECT_EQ(start->BarField()->text(), "3");
  EXPECT_EQ(beat->text(), "03");
}

TEST(LoopEditController, RangesClampWithoutRewritingTexts) {
  TFakeSong song;
  song.Meters = {{1, 4, 4}, {5, 2, 4}};
  QWidget form;
  auto* start = new TTimeEditEX(&form);
  auto* end = new TTimeEditEX(&form);
  TLoopEditController c(&form, start, end, &song);
  TTimePosition p;
  p.Bar = 5;
  p.Beat = 4;
  p.Tick = 100;
  c.SetStartTime(p);
  c.UpdateRanges();
  EXPECT_EQ(start->Beat(), 2);
  EXPECT_EQ(start->State().BeatsPerBar, 2);
  EXPECT_EQ(start->State().MaxBar, 999);
  EXPECT_EQ(start->BeatField()->text(), "04");  // until the next SetTime
  EXPECT_EQ(end->Beat(), 1);
  // Without a song nothing changes.
  TLoopEditController none(&form, start, end, nullptr);
  start->SetBar(0);
  none.UpdateRanges();
  EXPECT_EQ(start->Bar(), 0);
  c.UpdateRanges();
  EXPECT_EQ(start->Bar(), 1);
}
