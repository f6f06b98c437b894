#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>
#include <QDialog>
#include <QScreen>
#include <QWidget>

#include <string>
#include <vector>

#include "../StartedSystem.h"
#include "app/gui/DeviceNotice.h"
#include "app/gui/WindowPlacement.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"

TEST(WindowPlacement, FitIntoMovesInThenShrinks) {
  const QRect area(0, 110, 1000, 600);  // below a 110-pixel strip
  struct TCase {
    QRect Frame, Want;
  } cases[] = {
      {{100, 200, 300, 200}, {100, 200, 300, 200}},  // inside: left alone
      {{100, -225, 300, 500}, {100, 110, 300, 500}},  // above the screen, over the strip
      {{900, 600, 300, 200}, {700, 510, 300, 200}},   // past the bottom right corner
      {{-50, 300, 2000, 900}, {0, 110, 1000, 600}},   // larger than the area
  };
  for (const TCase& c : cases) EXPECT_EQ(TWindowPlacement::FitInto(c.Frame, area), c.Want);
}

// A window centred on the strip opens below it, inside the screen, and comes back
// where the user left it, also after a restart.
TEST(WindowPlacement, WindowsOpenBelowTheStripAndKeepTheirPlace) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  QWidget strip;
  QRect screen = strip.screen()->availableGeometry();
  strip.setGeometry(screen.left(), screen.top(), screen.width(), 110);
  strip.show();
  QApplication::processEvents();
  const int below = strip.frameGeometry().bottom() + 1;
  {
    TWindowPlacement placement(&strip);
    QWidget editor(nullptr, Qt::Window);
    editor.setObjectName("TestClipEditor");
    editor.resize(500, 560);
    editor.move(screen.center().x() - 250, below - 55 - 280);  // centred on the strip
    editor.show();
    QApplication::processEvents();
    EXPECT_TRUE(screen.contains(editor.frameGeometry()));
    EXPECT_GE(editor.frameGeometry().top(), below);

    editor.move(screen.left() + 40, below + 30);
    editor.hide();
    editor.move(screen.left() + 300, below + 90);
    editor.setProperty("windowPlaced", false);  // as a new window of the same kind
    editor.show();
    QApplication::processEvents();
    EXPECT_EQ(editor.pos(), QPoint(screen.left() + 40, below + 30));
    EXPECT_NE(ReadGlobalString("WINDOWPLACES", "TestClipEditor", ""), "");
    strip.hide();
  }
}

// The device notices of a start gather into one window that does not block;
// a notice the last start met too is not shown again, however the notices of
// a start arrive; one that comes back after a start without it shows again.
TEST(DeviceNotice, ANoticeShowsWhenTheLastStartDidNotMeetIt) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  const std::string midi = "Cannot find any Midi Output Devices !";
  const std::string audio = "The audio device \"default\" could not be opened.";
  ResetDeviceNotices();
  ShowDeviceNotice(midi);
  ShowDeviceNotice(midi);
  QApplication::processEvents();
  ShowDeviceNotice(audio);  // later in the same start
  QApplication::processEvents();
  auto* box = qobject_cast<QMessageBox*>(DeviceNoticeWindow());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(box->text().count("Cannot find any Midi Output Devices"), 1);
  EXPECT_TRUE(box->text().contains("could not be opened"));
  EXPECT_FALSE(box->windowTitle().contains(QRegularExpression("[0-9]")));
  struct TStart {
    std::vector<std::string> Notices;
    QString Shown;  // empty: no window
  } starts[] = {
      {{audio, midi}, ""},    // the same devices, the notices in another order
      {{audio}, ""},          // a MIDI output turned up
      {{audio, midi}, "Midi"},  // and went again: news since the last start
  };
  for (const TStart& start : starts) {
    ResetDeviceNotices();
    QApplication::processEvents();
    for (const std::string& n : start.Notices) {
      ShowDeviceNotice(n);
      QApplication::processEvents();
    }
    auto* shown = qobject_cast<QMessageBox*>(DeviceNoticeWindow());
    if (start.Shown.isEmpty()) {
      EXPECT_EQ(shown, nullptr) << start.Notices.size();
    } else {
      ASSERT_NE(shown, nullptr);
      EXPECT_TRUE(shown->text().contains(start.Shown));
      EXPECT_FALSE(shown->text().contains("could not be opened"));
    }
  }
  ResetDeviceNotices();
  QApplication::processEvents();
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// A notice raised while a modal window is up (the sound setup of the first
// start) waits for it to close: its OK is never out of the user's reach.
TEST(DeviceNotice, WaitsForTheModalWindowToClose) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  ResetDeviceNotices();
  QDialog setup;
  bool whileUp = true;
  QTimer::singleShot(0, &setup, [&] {
    ShowDeviceNotice("Cannot find any Midi Output Devices !");
    for (int i = 0; i < 5; ++i) QApplication::processEvents();  // the notice's turn comes
    whileUp = DeviceNoticeWindow() && DeviceNoticeWindow()->isVisible();
    setup.accept();
  });
  setup.exec();
  EXPECT_FALSE(whileUp) << "the notice opened over the modal window";
  EXPECT_TRUE(QTest::qWaitFor([] { return DeviceNoticeWindow() && DeviceNoticeWindow()->isVisible(); }, 5000))
      << "the notice did not follow the modal window";
  ResetDeviceNotices();
  QApplication::processEvents();
}
