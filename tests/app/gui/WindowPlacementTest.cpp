#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScreen>
#include <QWidget>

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
// the same situation at the next start shows nothing, a changed one shows again.
TEST(DeviceNotice, OneNonModalNoticePerChangedSituation) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  ResetDeviceNotices();
  ShowDeviceNotice("Cannot find any Midi Output Devices !");
  ShowDeviceNotice("The audio device \"default\" could not be opened.");
  ShowDeviceNotice("Cannot find any Midi Output Devices !");
  QApplication::processEvents();
  auto* box = qobject_cast<QMessageBox*>(DeviceNoticeWindow());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->isVisible());
  EXPECT_EQ(box->windowModality(), Qt::NonModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  EXPECT_EQ(box->text().count("Cannot find any Midi Output Devices"), 1);
  EXPECT_TRUE(box->text().contains("could not be opened"));
  EXPECT_FALSE(box->windowTitle().contains(QRegularExpression("[0-9]")));
  ResetDeviceNotices();
  QApplication::processEvents();

  // The next start meets the same devices.
  ShowDeviceNotice("Cannot find any Midi Output Devices !");
  ShowDeviceNotice("The audio device \"default\" could not be opened.");
  QApplication::processEvents();
  EXPECT_EQ(DeviceNoticeWindow(), nullptr);
  ResetDeviceNotices();

  // A MIDI output turned up: the situation changed.
  ShowDeviceNotice("The audio device \"default\" could not be opened.");
  QApplication::processEvents();
  ASSERT_NE(DeviceNoticeWindow(), nullptr);
  EXPECT_TRUE(DeviceNoticeWindow()->isVisible());
  ResetDeviceNotices();
  QApplication::processEvents();
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}
