/*
 * Checks the shared progress window, the found-files dialog, the splash and about windows, and the
 * hand-off of posts to the GUI thread. The progress tests install a QtUiServices and then work
 * through free functions on one shared window; both are global state, so each test takes them down
 * again. Where a test runs an event loop, whatever ends that loop is set up before exec(), which
 * blocks until then.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <thread>

#include "base/UiServices.h"
#include "app/gui/FoundFilesDialog.h"
#include "app/gui/GuiHandOff.h"
#include "app/gui/ProgressWindow.h"
#include "app/gui/QtUiServices.h"
#include "app/gui/SplashWindow.h"
#include "engine/AudioLock.h"

TEST(ProgressWindow, NestedStatesRestoreTheOuterTexts) {
  QtUiServices qt;
  InstallUiServices(&qt);
  ShowProgress(0, "Waiting - ESC to cancel", "Press play on the master", "...", 0);
  TdsProgress* p = ProgressWindow();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->windowTitle(), "Waiting - ESC to cancel");
  EXPECT_EQ(p->TaskText(), "Press play on the master");
  EXPECT_EQ(p->StatusText(), "...");
  // A second ShowProgress before any HideProgress nests: the same window p shows the inner state
  // while the outer one is put aside.
  ShowProgress(30, "Inner", "Inner task", "", 1000);
  EXPECT_EQ(p->StatusText(), "30 %");
  EXPECT_EQ(p->BarPosition(), 30);
  // Ends the inner operation: the outer state comes back in full, the bar going from 30 to 0,
  // although the window is hidden.
  HideProgress();
  EXPECT_EQ(p->windowTitle(), "Waiting - ESC to cancel");
  EXPECT_EQ(p->TaskText(), "Press play on the master");
  EXPECT_EQ(p->StatusText(), "...");
  EXPECT_EQ(p->BarPosition(), 0);
  EXPECT_EQ(p->RefreshInterval(), 0);
  EXPECT_FALSE(p->isVisible());  // until the outer operation's next update
  SetProgressText(60, "more");
  EXPECT_TRUE(p->isVisible());
  HideProgress();
  HideProgress();  // with an empty stack: only hides
  EXPECT_EQ(p->SavedStateCount(), 0);
  EXPECT_FALSE(ProgressCancelled());
  QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
  QApplication::sendEvent(p, &f4);
  EXPECT_FALSE(ProgressCancelled());
  // sendEvent delivers before it returns, so the flag can be read at once. Escape counts even
  // though the window is hidden by now.
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(p, &esc);
  EXPECT_TRUE(ProgressCancelled());
  FreeSharedProgressWindow();
  EXPECT_FALSE(ProgressCancelled());
  // qt is a local, so its pointer is uninstalled before it goes out of scope.
  InstallUiServices(nullptr);
}

// Texts longer than the window's designed width widen it: they show whole.
TEST(ProgressWindow, LongTextsShowWhole) {
  QtUiServices qt;
  InstallUiServices(&qt);
  ShowProgress(0, "Export To Audio File", "Exporting Audio - Please Hold", "", 0);
  TdsProgress* p = ProgressWindow();
  ASSERT_NE(p, nullptr);
  const QString status = "Rendering track 12 of 16 into /home/someone/Music/Exports/a-rather-long-song-name.ogg";
  SetProgressText(40, status.toStdString());
  // Lets the layout take up the new text before the labels are measured.
  QApplication::processEvents();
  for (QLabel* l : p->findChildren<QLabel*>()) {
    EXPECT_LE(l->fontMetrics().horizontalAdvance(l->text()), l->contentsRect().width()) << l->text().toStdString();
    EXPECT_GE(l->height(), l->fontMetrics().height()) << l->text().toStdString();
  }
  HideProgress();
  FreeSharedProgressWindow();
  InstallUiServices(nullptr);
}

TEST(FoundFilesDialog, OkWithoutSelectionKeepsTheDialogOpen) {
  ScopedHeadlessUi ui;
  TAForm_FoundFiles d({"/a/kick.wav", "/b/kick.wav"});
  EXPECT_EQ(d.windowTitle(), "Found Files - Please Select Correct File");
  d.show();
  d.Button1Click();
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"Nothing selected"});
  EXPECT_TRUE(d.isVisible());
  // Rows count from 0, so row 1 is the second path; the file names are equal, and the folder tells
  // them apart.
  d.List()->setCurrentRow(1);
  EXPECT_EQ(d.GetSelectedFile(), "/b/kick.wav");
  d.Button1Click();
  EXPECT_EQ(d.result(), QDialog::Accepted);
}

TEST(SplashAndAbout, SplashShowsAndCloses) {
  ShowSplash();
  ASSERT_NE(SplashWindow(), nullptr);
  EXPECT_EQ(SplashWindow()->windowTitle(), "Zarvo");
  EXPECT_EQ(SplashWindow()->TitleLabel()->text(), "ZARVO");
  CloseSplash();
  EXPECT_EQ(SplashWindow(), nullptr);
  CloseSplash();  // again: nothing to do

  TModalForm_AboutZarvo box;
  EXPECT_EQ(box.windowTitle(), "About Zarvo");
  EXPECT_EQ(box.Pages()->currentIndex(), 0);
  // exec() blocks, so these checks are queued first and run inside its loop; the click on OK at
  // their end lets it return.
  QTimer::singleShot(0, [&] {
    EXPECT_EQ(box.NameLabel()->text(), "Zarvo 3.03.09 ");
    box.Pages()->setCurrentIndex(1);
    EXPECT_EQ(box.OkButton()->parentWidget(), box.Pages()->widget(1));
    box.OkButton()->click();
  });
  EXPECT_EQ(box.exec(), 2);
}

TEST(GuiHandOff, WorkerPostRunsOnTheGuiThreadThroughTheEventLoop) {
  InitPostToGui();
  TGuiPostPump pump;
  ASSERT_TRUE(pump.Active());
  struct TReceiver {
    std::thread::id Thread;
    int Got = 0;
    void OnPost(const TPostBackRecord* r) {
      Thread = std::this_thread::get_id();
      Got = r->MessageId;
      QApplication::exit(0);
    }
  } receiver, cancelled;
  auto handler = MakePostHandler<TReceiver, &TReceiver::OnPost>(&receiver);
  auto other = MakePostHandler<TReceiver, &TReceiver::OnPost>(&cancelled);
  PostToGui(other, 1, nullptr, 0, 0);
  // Withdrawn before any loop runs, so the post must never arrive and cancelled.Got stays 0.
  CancelPostsOf(other);
  std::thread worker([&] { PostToGui(handler, 42, nullptr, 0, 0); });
  worker.join();
  // A guard, not a timing check; it goes with the test, so it cannot end a later test's loops.
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QApplication::exit(1); });
  guard.start(5000);
  // OnPost ends the loop with 0, the guard with 1 after 5000 ms, so a lost post fails here instead
  // of hanging.
  EXPECT_EQ(QApplication::exec(), 0);
  EXPECT_EQ(receiver.Got, 42);
  EXPECT_EQ(receiver.Thread, std::this_thread::get_id());
  EXPECT_EQ(cancelled.Got, 0);
}
