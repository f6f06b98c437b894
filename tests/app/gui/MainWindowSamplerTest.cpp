// The sampler window reached from the running program: View › Sampler and the
// transport's Sampler button open the song's one window, on its own or inside
// the shared workspace window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QPointer>

#include "MainWindowTestSupport.h"
#include "app/DeltaApplication.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "app/gui/MainWindow.h"
#include "app/gui/QtDialogRegistry.h"
#include "app/gui/QtUiServices.h"
#include "sequencer/Sequencer.h"
#include "ui/gui/QuickButtons.h"
#include "sampler/SamplerEngine.h"
#include "views/gui/SamplerWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

class MainWindowSampler : public mainwindowtest::TMainWindowTest {};

}  // namespace

TEST_F(MainWindowSampler, ViewMenuAndTransportButtonOpenTheSongsOneSamplerWindow) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  ASSERT_NE(engine, nullptr);
  GlobalApp->Options.MDIMainWindows = false;
  Trigger("View/Sampler");
  QPointer<TSamplerWindow> w = FindSamplerWindow(engine);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->isWindow());
  EXPECT_EQ(w->parentWidget(), Window.get());
  EXPECT_TRUE(engine->EditorVisible);
  // The song has no bank yet: the notice with its open button.
  EXPECT_TRUE(w->findChild<QPushButton*>("QuickButton2")->isVisible());
  w->close();
  EXPECT_FALSE(engine->EditorVisible);
  TQuickButton* button = Window->findChild<TQuickButton*>("btnEditSampler");
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isEnabled());
  button->Click();
  QApplication::processEvents();
  EXPECT_EQ(FindSamplerWindow(engine), w.data());
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(Window->findChildren<TSamplerWindow*>().size(), 1);
}

TEST_F(MainWindowSampler, WithSharedWindowsTheSamplerOpensInTheWorkspaceAndStays) {
  auto* engine = dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine);
  ASSERT_NE(engine, nullptr);
  GlobalApp->Options.MDIMainWindows = true;
  Trigger("View/Sampler");
  QPointer<TSamplerWindow> w = FindSamplerWindow(engine);
  ASSERT_NE(w, nullptr);
  auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(sub->mdiArea(), Window->ChildArea());
  EXPECT_TRUE(Window->ChildArea()->isVisible());
  w->close();
  QApplication::processEvents();
  EXPECT_TRUE(w->isVisible());
  // With the option turned off later, the window made in the workspace is shown there.
  GlobalApp->Options.MDIMainWindows = false;
  sub->showMinimized();
  Trigger("View/Sampler");
  EXPECT_EQ(FindSamplerWindow(engine), w.data());
  EXPECT_EQ(w->parentWidget(), sub);
  EXPECT_FALSE(sub->isMinimized());
}
