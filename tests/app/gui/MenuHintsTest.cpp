// Hints of the main window's menu items: hovering an item shows its hint near
// the pointer after the show delay; an item without a hint hides it; a quick
// sweep shows only the last item's hint. The splash, progress and export
// windows run the kit's animated controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include "../StartedSystem.h"
#include "app/gui/ExportProgressWindow.h"
#include "app/gui/MainWindow.h"
#include "app/gui/ProgressWindow.h"
#include "app/gui/SplashWindow.h"
#include "base/UiServices.h"
#include "ui/gui/AnimControls.h"
#include "ui/gui/MenuHintWindow.h"

namespace {
// The pointer on an item of an open menu, as the window system moves it.
void HoverItem(QMenu* menu, QAction* a) {
  const QPoint local = menu->actionGeometry(a).center();
  QCursor::setPos(menu->mapToGlobal(local));
  QTest::mouseMove(menu, local);
  QApplication::processEvents();
}
}  // namespace

TEST(MainWindowMenuHints, HoverShowsHintsAtThePointerAndHidesThem) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  // The started units go before the program folder does: left running they
  // keep its paths, and the next test's settings would be written there.
  struct TShutDown {
    ~TShutDown() {
      ShutdownSequence();
      FinalizeUnits();
    }
  } shutDown;
  TAAForm_Main w;
  ASSERT_TRUE(w.InitWholeSystem());
  w.show();
  QApplication::processEvents();
  auto* hint = w.findChild<TMenuHintWindow*>("MenuHintWindow");
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->ShowTimer()->interval(), TMenuHintWindow::kShowDelayMs);
  EXPECT_EQ(hint->HideTimer()->interval(), TMenuHintWindow::kHideDelayMs);

  QMenu* file = w.FindMenu("File");
  ASSERT_NE(file, nullptr);
  std::vector<QAction*> items;
  for (QAction* a : file->actions())
    if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !a->menu()) items.push_back(a);
  ASSERT_GE(items.size(), 3u);
  items[0]->setStatusTip("First hint");
  items[1]->setStatusTip("Second hint");
  items[2]->setStatusTip(QString());
  QCursor::setPos(0, 0);  // a menu ignores moves close to where it opened
  file->popup(QPoint(50, 50));
  QApplication::processEvents();

  HoverItem(file, items[0]);
  EXPECT_EQ(hint->CurrentItem(), items[0]);
  EXPECT_TRUE(hint->ShowTimer()->isActive());
  EXPECT_FALSE(hint->isVisible());  // not before the show delay
  hint->ShowMenuHint();             // the show delay is over
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->HintText(), "First hint");
  EXPECT_EQ(hint->geometry().topLeft(), QCursor::pos() + QPoint(16, 16));

  HoverItem(file, items[2]);  // no hint: hidden at once, nothing pending
  EXPECT_FALSE(hint->isVisible());
  EXPECT_FALSE(hint->ShowTimer()->isActive());
  EXPECT_FALSE(hint->HideTimer()->isActive());

  // A quick sweep: only the last item's hint is pending.
  HoverItem(file, items[0]);
  HoverItem(file, items[1]);
  EXPECT_EQ(hint->CurrentItem(), items[1]);
  hint->ShowMenuHint();
  EXPECT_EQ(hint->HintText(), "Second hint");
  EXPECT_FALSE(hint->ShowTimer()->isActive());  // shown once per hover
  EXPECT_TRUE(hint->HideTimer()->isActive());
  hint->HideMenuHint();  // the hide delay is over
  EXPECT_FALSE(hint->isVisible());

  HoverItem(file, items[0]);
  file->close();  // closing the menus drops the pending hint
  QApplication::processEvents();
  EXPECT_FALSE(hint->ShowTimer()->isActive());
  EXPECT_TRUE(w.close());
}

TEST(MainWindowKitControls, SplashLedsRunAndProgressBarsAreTheKits) {
  ShowSplash();
  ASSERT_NE(SplashWindow(), nullptr);
  auto* leds = SplashWindow()->findChild<TSquaresAnim*>();
  ASSERT_NE(leds, nullptr);
  const int before = leds->Counter();
  SplashWindow()->grab();
  EXPECT_EQ(leds->Counter(), (before + 1) % leds->NumLeds());  // the light moves on every frame
  CloseSplash();

  CreateSharedProgressWindow();
  TdsProgress* p = ProgressWindow();
  auto* bar = p->findChild<TAnimProgress*>();
  ASSERT_NE(bar, nullptr);
  p->ShowState(50, "Export", "Rendering", "", 0);
  EXPECT_EQ(bar->Position(), 50);
  EXPECT_NEAR(bar->DoneWidth(), bar->width() / 2, 1);
  p->UpdateState(100, "done");
  EXPECT_EQ(bar->DoneWidth(), bar->width());  // reaches the end
  p->HideState();
  FreeSharedProgressWindow();

  TAForm_ExportProgress e("PCM");
  EXPECT_NE(e.findChild<TAnimProgress*>("ProgressBar1"), nullptr);
}

TEST(MainWindowKitControls, TheExportGivesTheFocusBack) {
  QWidget song;
  song.show();
  song.activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::activeWindow(), &song);
  {
    TAForm_ExportProgress e("PCM");
    e.show();
    e.activateWindow();
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &e);
  }
  QApplication::processEvents();
  EXPECT_EQ(QApplication::activeWindow(), &song);
}
