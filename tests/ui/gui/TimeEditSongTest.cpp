// The loop displays and a position edit bound to a real song through its link:
// the song's loop messages arrive through the GUI hand-off, and the write-back
// goes through the song's own loop rules.
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <gtest/gtest.h>

#include "ui/gui/RealSongLink.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"
#include "ui/gui/TimeEdit.h"

namespace {
// Hands the song's messages over and runs the posted write-backs until both settle.
void Deliver(TRealSongLink& song) {
  for (int i = 0; i < 4; ++i) {
    song.DeliverPosts();
    QCoreApplication::processEvents();
  }
}
}  // namespace

TEST(TimeEditSong, DisplaysFollowTheSongAndWriteBack) {
  TRealSongLink s;
  TSongTimeLink& link = s.Link();
  QWidget form;
  form.resize(400, 100);
  auto* start = new TTimeEditEX(&form);
  auto* end = new TTimeEditEX(&form);
  end->move(0, 30);
  auto* c = new TLoopEditController(&form, start, end, &link);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  c->repaint();

  s.SetLoopRange(480 + 130, 1920);  // moved elsewhere, e.g. in the arrangement
  Deliver(s);
  EXPECT_EQ(start->BarField()->text(), "2");
  EXPECT_EQ(start->BeatField()->text(), "02");
  EXPECT_EQ(start->TickField()->text(), "010");
  EXPECT_EQ(end->BarField()->text(), "5");
  EXPECT_EQ(s.LoopStart(), 610);  // the displays' echo leaves the loop as it was

  TTimePosition p;
  p.Bar = 3;
  p.Beat = 1;
  p.Tick = 0;
  c->SetStartTime(p);
  Deliver(s);
  EXPECT_EQ(s.LoopStart(), 960);
  EXPECT_EQ(s.LoopEnd(), 1920);
  // A loop end before the start: the song keeps its minimum length and the display follows it.
  p.Bar = 1;
  ASSERT_EQ(end->NotifyTarget(), c);
  c->SetEndTime(p);
  EXPECT_EQ(end->BarField()->text(), "1");
  Deliver(s);
  EXPECT_EQ(s.LoopEnd(), 960 + s.Tpqn() - 1);
  EXPECT_EQ(end->BarField()->text(), "3");
  EXPECT_EQ(end->TickField()->text(), "119");
}

TEST(TimeEditSong, LoopEndEditMovesTheSongsLoop) {
  TRealSongLink s;
  TSongTimeLink& link = s.Link();
  TQuickTimeEdit e;
  e.SetTimeEditType(tetLoopEnd);
  e.SetSequencer(&link);
  e.BarField()->Edit()->setText("6");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(e.BarField()->Edit(), &out);
  EXPECT_EQ(s.LoopEnd(), 2400);
  Deliver(s);
  EXPECT_EQ(e.BarField()->Value(), 6);
  EXPECT_EQ(e.BeatField()->MaxValue(), 4);
}
