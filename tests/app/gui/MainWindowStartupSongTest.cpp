// The song the program starts with, as a musician meets it: the displays show
// its start and tempo, and it plays and records without File > New first.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "app/gui/MainWindowTestSupport.h"
#include "engine/AudioLock.h"
#include "song/TrackList.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

namespace mainwindowtest {
namespace {

// Plays and records the song the program starts with, using the transport buttons and the Space
// key as a user would. Run lets the engine's clocks advance and then brings the posted positions
// to the labels, which Display reads by object name. Focus and Press together send a key to the
// widget that really holds the focus. The play cases share one sequencer, so each starts again
// from position 0.
class MainWindowStartupSong : public TMainWindowTest {
 protected:
  void TearDown() override {
    // A failed assertion can leave the song playing, so it is stopped before the base class takes
    // the program down. Seq is null if the set-up did not get that far.
    if (Seq) Seq->Stop();
    TMainWindowTest::TearDown();
  }
  QString Display(const char* name) const {
    auto* l = Window->findChild<QLabel*>(name);
    // A missing label gives a marker text that names it. The marker would pass an inequality
    // check, so the equality checks at the start of the test are what prove the labels exist.
    return l ? l->text() : QString("<no %1>").arg(name);
  }
  // The engine's clocks run for ms; the position messages reach the displays.
  void Run(int ms) {
    TEnginePump pump;
    pump.Run(ms, [](const float*, int32_t) {});
    DeliverPostsToGui();
    QApplication::processEvents();
  }
  static void Focus(QWidget* window, QWidget* focus) {
    window->window()->raise();
    // The window is made active before the focus is set, because QApplication::focusWidget, which
    // Press relies on, reports a widget of the active window.
    QApplication::setActiveWindow(window->window());
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setFocus(Qt::OtherFocusReason);
    QApplication::processEvents();
  }
  static void Press(Qt::Key key) {
    QWidget* at = QApplication::focusWidget();
    // ASSERT_NE leaves only this helper, not the test that called it.
    ASSERT_NE(at, nullptr);
    QTest::keyClick(at, key);
    QApplication::processEvents();
  }
};

TEST_F(MainWindowStartupSong, ShowsItsStartAndTempoPlaysFromTheButtonAndSpaceAndRecords) {
  ASSERT_EQ(Seq->Tracks->Count(), 0) << "the empty song";
  EXPECT_EQ(Display("PosPanel"), "001:01:000");
  EXPECT_EQ(Display("pnlSMPTE"), "0:00:00.00");
  auto* tempo = Window->findChild<TAudioEdit*>("aeTempo");
  ASSERT_NE(tempo, nullptr);
  EXPECT_EQ(tempo->Value(), 100.0);
  EXPECT_TRUE(tempo->Edit()->text().startsWith("100")) << tempo->Edit()->text().toStdString();

  QWidget* play = TransportButton(*Window, "btnPlay");
  QWidget* stop = TransportButton(*Window, "btnStop");
  ASSERT_TRUE(play && stop);
  QWidget* arrangement = ShowArrangement();
  ASSERT_NE(arrangement, nullptr);
  struct Case {
    const char* Name;
    QWidget* Window;  // null: the buttons are clicked
    QWidget* Focus;
  } cases[] = {
      {"the Play button", nullptr, nullptr},
      {"Space in the transport window", Window.get(), Window->findChild<QScrollBar*>("SBSongPos")},
      {"Space in the sequencer window", arrangement, arrangement},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // Without the rewind, the position left by the case before would satisfy the checks that the
    // displays have moved.
    Seq->SetPosition(false, 0);
    if (c.Window) {
      ASSERT_NE(c.Focus, nullptr);
      Focus(c.Window, c.Focus);
      Press(Qt::Key_Space);
    } else {
      QTest::mouseClick(play, Qt::LeftButton);
    }
    ASSERT_TRUE(Seq->Playing) << "the song plays";
    Run(1000);
    // At tempo 100 a quarter note lasts 600 ms, so 1000 ms covers about 1.67 quarters and must
    // pass one TPQN with room to spare.
    EXPECT_GT(Seq->SongPosition(), Seq->TPQN) << "the song clock runs";
    EXPECT_NE(Display("PosPanel"), "001:01:000");
    EXPECT_NE(Display("pnlSMPTE"), "0:00:00.00");
    if (c.Window)
      Press(Qt::Key_Space);
    else
      QTest::mouseClick(stop, Qt::LeftButton);
    EXPECT_FALSE(Seq->Playing);
  }

  // A track put on it as a user does takes a recording at once.
  Seq->SetPosition(false, 0);
  Trigger("Track/KT719");
  ASSERT_EQ(Seq->Tracks->Count(), 1);
  // The record button alone must start both recording and playing, and the one stop below must end
  // both.
  QTest::mouseClick(TransportButton(*Window, "btnRecord"), Qt::LeftButton);
  ASSERT_TRUE(Seq->Recording);
  ASSERT_TRUE(Seq->Playing);
  Run(1000);
  EXPECT_GT(Seq->SongPosition(), Seq->TPQN);
  EXPECT_NE(Display("PosPanel"), "001:01:000");
  QTest::mouseClick(TransportButton(*Window, "btnStop"), Qt::LeftButton);
  EXPECT_FALSE(Seq->Recording);
  EXPECT_FALSE(Seq->Playing);
}

}  // namespace
}  // namespace mainwindowtest
