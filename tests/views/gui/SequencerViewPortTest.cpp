// Song view ports: bars made by kind, scrolled and zoomed together, tempo zoom kept only with "Remember Layout".
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <vector>

#include "SongWindowsFixture.h"

#include "views/gui/BarView.h"
#include "views/gui/NotationWindow.h"
#include "views/gui/SequencerForm.h"
#include "views/gui/SequencerViewPort.h"

using ViewPorts = SongWindowsFixture;

// The loop range is set before the port gets its sequencer, because the scroll happens on
// attaching. The window then starts at tick 960, the loop start, and not at 0.
TEST_F(ViewPorts, AttachingScrollsTheWindowToTheLoopStart) {
  Song.Seq->SetLoopRange(960, 1920);
  TNotationView port;
  port.SetSequencer(Song.Seq.get());
  ASSERT_NE(port.Window(), nullptr);
  EXPECT_EQ(port.Window()->ViewStart(), 960);
  EXPECT_EQ(port.Window()->Sequencer(), Song.Seq.get());
  EXPECT_EQ(port.TimeBar()->Sequencer(), Song.Seq.get());
  // Horizontal range: 256 quarter notes past the end of the last clip.
  const int32_t end = Song.Seq->TrackMaster->SongEndTick();
  // The tail scales with the song's resolution. At 120 ticks per quarter note, for example, it
  // would add 256 * 120 = 30720 ticks to the song end, and a page of four quarters would be 480
  // ticks.
  EXPECT_EQ(port.HorzScrollBar()->ScrollBar()->maximum(), Song.Seq->Tpqn() * 256 + end);
  EXPECT_EQ(port.HorzScrollBar()->ScrollBar()->pageStep(), Song.Seq->Tpqn() * 4);
}

TEST_F(ViewPorts, ScrollBarMovesWindowAndTimeBarWithoutPositionEvent) {
  TNotationView port;
  port.SetSequencer(Song.Seq.get());
  int events = 0;
  port.OnPositionChanged = [&](TSequencerViewPort*) { ++events; };
  // Calling ScrollReported directly plays the part of a user moving the scroll bar. The port
  // passes the position to its panes but does not raise OnPositionChanged, so the counter must
  // still be 0 afterwards.
  port.HorzScrollBar()->ScrollReported(scTrack, 1440);
  EXPECT_EQ(port.Window()->ViewStart(), 1440);
  EXPECT_EQ(port.TimeBar()->ViewStart(), 1440);
  EXPECT_EQ(events, 0);
  port.VertScrollBar()->ScrollReported(scTrack, 40);
  EXPECT_EQ(port.Window()->TopRow(), 40);
  EXPECT_EQ(port.Legend()->TopRow(), 40);
}

TEST_F(ViewPorts, ABarScrollingByItselfCarriesTheOthersAndReports) {
  TNotationView port;
  port.SetSequencer(Song.Seq.get());
  int events = 0;
  port.OnPositionChanged = [&](TSequencerViewPort*) { ++events; };
  // This is the opposite direction to the scroll bar case: the pane moves first and the port
  // brings the rest along. Exactly one event is expected, so the followers must not report their
  // own moves back.
  port.Window()->SetViewStart(720);
  EXPECT_EQ(port.HorzScrollBar()->Position(), 720);
  EXPECT_EQ(port.TimeBar()->ViewStart(), 720);
  EXPECT_EQ(events, 1);
  // The time bar can lead as well as the pane, and the count rises by one again, from 1 to 2.
  port.TimeBar()->SetViewStart(2400);
  EXPECT_EQ(port.Window()->ViewStart(), 2400);
  EXPECT_EQ(port.HorzScrollBar()->Position(), 2400);
  EXPECT_EQ(events, 2);
  port.Window()->SetTopRow(30);
  EXPECT_EQ(port.VertScrollBar()->Position(), 30);
  EXPECT_EQ(port.Legend()->TopRow(), 30);
}

TEST_F(ViewPorts, KindsSetTheirZoomRangeAndZoomSteps) {
  TNotationView notes;
  TControllerView lane;
  TTempoView tempo;
  struct Case {
    TSequencerViewPort* Port;
    double StartY, InY, OutY;
    int MaxRow, Page;
  };
  // The vertical step is a tenth of the start zoom for the notation view (10 to 11 or 9) and a
  // twentieth for the other two (2.0 to 2.1 or 1.9 for tempo).
  for (const Case& c : {Case{&notes, 10.0, 11.0, 9.0, 151, 12}, Case{&lane, 1.0, 1.05, 0.95, 127, 16},
                        Case{&tempo, 2.0, 2.1, 1.9, 127, 16}}) {
    c.Port->SetSequencer(Song.Seq.get());
    EXPECT_FLOAT_EQ(c.Port->HorzZoom(), 1.0f);
    EXPECT_FLOAT_EQ(c.Port->VertZoom(), c.StartY);
    EXPECT_EQ(c.Port->VertScrollBar()->ScrollBar()->maximum(), c.MaxRow);
    EXPECT_EQ(c.Port->VertScrollBar()->ScrollBar()->pageStep(), c.Page);
    c.Port->ZoomInY();
    // The tolerance is needed because steps such as 1.05 have no exact binary form.
    EXPECT_NEAR(c.Port->VertZoom(), c.InY, 1e-5);
    EXPECT_NEAR(c.Port->Window()->ZoomY(), c.InY, 1e-5) << "the pane follows the port";
    // Going back to the start zoom makes the step out count from there. Without it the tempo view
    // would step down from 2.1 and miss the expected 1.9.
    c.Port->SetVertZoom(c.StartY);
    c.Port->ZoomOutY();
    EXPECT_NEAR(c.Port->VertZoom(), c.OutY, 1e-5);
  }
  // The port is not shown in this test, so isVisible() would be false for every child.
  // isVisibleTo() asks instead whether the bar would appear once its port does.
  EXPECT_FALSE(notes.HorzScrollBar()->isVisibleTo(&notes));
  // A held zoom button stops at the limit instead of overflowing pixel positions.
  for (int i = 0; i < 2000; ++i) lane.ZoomInX();
  EXPECT_LE(lane.HorzZoom(), kMaxViewPortZoomX);
  EXPECT_LE(lane.Window()->ZoomX(), kMaxViewPortZoomX);
}

TEST_F(ViewPorts, ControllerViewKeepsOnlyItsPaneAndLegend) {
  // Declared before the lane and so destroyed after it: the bars that the lane borrows below
  // outlive their borrower.
  TNotationView notes;
  TControllerView lane;
  // Code that works on a port of unknown kind must expect null for these five parts; only the pane
  // and the legend are there.
  EXPECT_EQ(lane.Toolbar(), nullptr);
  EXPECT_EQ(lane.InfoBar(), nullptr);
  EXPECT_EQ(lane.TimeBar(), nullptr);
  EXPECT_EQ(lane.TopPanel(), nullptr);
  EXPECT_EQ(lane.MiddlePanel(), nullptr);
  ASSERT_NE(lane.Window(), nullptr);
  ASSERT_NE(lane.Legend(), nullptr);
  // Neither port has a sequencer here, so linking the bars and scrolling must also work without a
  // song.
  lane.TakeSharedBars(notes.Toolbar(), notes.InfoBar(), notes.TimeBar());
  EXPECT_EQ(lane.Window()->TimeBar, notes.TimeBar());
  EXPECT_EQ(lane.Window()->InfoBar(), notes.InfoBar());
  // Scrolling the lane moves the shared time bar with its pane.
  lane.HorzScrollBar()->ScrollReported(scTrack, 480);
  EXPECT_EQ(lane.Window()->ViewStart(), 480);
  EXPECT_EQ(notes.TimeBar()->ViewStart(), 480);
}

TEST_F(ViewPorts, TempoZoomIsKeptOnlyWithRememberLayout) {
  // Both stored values differ from the defaults of 1.0 and 2.0, so a load that takes place shows
  // in the zoom.
  WriteGlobalString("TEMPOEDITOR", "XZOOM", "3.5");
  WriteGlobalString("TEMPOEDITOR", "YZOOM", "4.25");
  {
    // The inner block ends the view's life before the stored text is read. The check therefore
    // catches a write made on the zoom change as well as one made on destruction.
    TTempoView tempo;
    tempo.LoadZoom();
    EXPECT_FLOAT_EQ(tempo.HorzZoom(), 1.0f);
    EXPECT_FLOAT_EQ(tempo.VertZoom(), 2.0f);
    tempo.SetHorzZoom(5.0);
  }
  EXPECT_EQ(ReadGlobalString("TEMPOEDITOR", "XZOOM", ""), "3.5") << "nothing written with the option off";

  SetRemember(true);
  {
    TTempoView tempo;
    tempo.LoadZoom();
    EXPECT_FLOAT_EQ(tempo.HorzZoom(), 3.5f);
    EXPECT_FLOAT_EQ(tempo.VertZoom(), 4.25f);
    tempo.SetHorzZoom(1.5);
  }
  EXPECT_EQ(ReadGlobalString("TEMPOEDITOR", "XZOOM", ""), "1.5");
  EXPECT_EQ(ReadGlobalString("TEMPOEDITOR", "YZOOM", ""), "4.25");

  // A stored text that is no number, or a zoom past the limits, keeps the default.
  WriteGlobalString("TEMPOEDITOR", "XZOOM", "wide");
  // This text does parse as a number, so it is the range that rules it out. The value is dropped
  // and not cut to the limit: the zoom stays at 2.0, although 4.25 was accepted above.
  WriteGlobalString("TEMPOEDITOR", "YZOOM", "1e30");
  TTempoView tempo;
  tempo.LoadZoom();
  EXPECT_FLOAT_EQ(tempo.HorzZoom(), 1.0f);
  EXPECT_FLOAT_EQ(tempo.VertZoom(), 2.0f);
}

TEST_F(ViewPorts, MovingOverTheLegendMarksThePitchInTheNoteArea) {
  TNotationView port;
  port.SetSequencer(Song.Seq.get());
  port.resize(800, 600);
  port.show();
  auto* area = dynamic_cast<TCustomNotationWindow*>(port.Window());
  auto* legend = dynamic_cast<TCustomNotationWindow*>(port.Legend());
  ASSERT_NE(area, nullptr);
  ASSERT_NE(legend, nullptr);
  // With more than 100 pixels of height, the three sample points below lie at least 45 pixels
  // apart, enough to expect a different pitch at each.
  ASSERT_GT(legend->height(), 100);
  std::vector<int32_t> pitches;
  for (int y : {legend->height() - 5, legend->height() / 2, 5}) {
    // Only the legend receives the mouse move. The note area learns the pitch through the link
    // between the two panes.
    QTest::mouseMove(legend, QPoint(legend->width() / 2, y));
    pitches.push_back(legend->PitchUnderMouse());
    EXPECT_EQ(area->PitchUnderMouse(), legend->PitchUnderMouse()) << y;
  }
  // Each row its own pitch, rising upwards.
  EXPECT_LT(pitches[0], pitches[1]);
  EXPECT_LT(pitches[1], pitches[2]);
  // Out-of-range pitches from the link stay on the rows.
  area->SetPitchUnderMouse(500);
  EXPECT_EQ(area->PitchUnderMouse(), kNotationTopNote);
  // The area holds the top note at this point, so an ignored value would leave it there. Reaching
  // the bottom note shows that the pitch is clamped to the nearer end.
  area->SetPitchUnderMouse(-500);
  EXPECT_EQ(area->PitchUnderMouse(), kNotationBottomNote);
}

// The tempo view is dragged out by its frame into a floating window that stays
// on top and is freed on close; a drag shorter than the start distance leaves it.
TEST_F(ViewPorts, TempoViewDraggedByItsFrameFloatsInADockWindow) {
  QWidget host;
  // Allocated with new because ownership moves: first the host owns the view, then the dock
  // window, which deletes it on closing.
  auto* tempo = new TTempoView(&host);
  tempo->SetSequencer(Song.Seq.get());
  host.resize(400, 300);
  tempo->setGeometry(0, 0, 400, 300);
  host.show();
  auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
    QMouseEvent e(type, at, tempo->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(tempo, &e);
  };
  send(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
  send(QEvent::MouseMove, {2, 1}, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, {2, 1}, Qt::NoButton);
  EXPECT_EQ(tempo->parentWidget(), &host) << "a short drag keeps it in place";
  send(QEvent::MouseButtonPress, {1, 1}, Qt::LeftButton);
  // Four times the start distance is clearly a drag; with a distance of 10 the pointer would go to
  // x 41. No release follows, so the view must already float during the move.
  send(QEvent::MouseMove, {1 + 4 * QApplication::startDragDistance(), 40}, Qt::LeftButton);
  auto* dock = qobject_cast<TSequencerDockForm*>(tempo->parentWidget());
  ASSERT_NE(dock, nullptr);
  EXPECT_TRUE(dock->isWindow());
  EXPECT_TRUE(dock->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(dock->testAttribute(Qt::WA_DeleteOnClose));
  EXPECT_EQ(tempo->Window()->Sequencer(), Song.Seq.get()) << "it stays attached to the song";
  EXPECT_EQ(tempo->Undock({0, 0}), dock) << "a floating view is not moved again";
  // A QPointer turns null when its object is destroyed, whereas the plain pointer would be left
  // dangling after the close.
  QPointer<TTempoView> alive(tempo);
  dock->close();
  // Delete-on-close only posts a deferred delete. No event loop runs here to deliver it, so
  // without this call the view would still be alive at the check.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull()) << "closing the dock window frees it with its view";
}
