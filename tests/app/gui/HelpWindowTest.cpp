/*
 * Checks how a help context number or F1 leads to a page in the single help window, and what is
 * shown when the page is missing. Each test sets up the paths, the topics, the window factory and
 * the help component in that order, asks for pages, and then compares the window's file and text.
 * This setup is global, so each test undoes it at its end.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>
#include <filesystem>

#include "../../base/ProgramHome.h"
#include "app/HelpTopics.h"
#include "app/gui/HelpKey.h"
#include "app/gui/HelpWindow.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "ui/gui/HelpContextProperty.h"

TEST(HelpWindow, ContextsOpenTheirPagesInOneWindow) {
  TProgramHome home;
  home.Write("help/html/ProjectInfo.htm", "<html><body><h1>Project information</h1></body></html>");
  home.Write("help/html/Contents.htm", "<html><body><h1>Table of contents</h1></body></html>");
  // With no shipped folders, the two pages written above are all there is, so a page missing from
  // home is really missing.
  SetShippedHelpFolders({});
  InitPaths();
  RegisterHelpTopics();
  InstallHelpWindow();
  AcquireHelpComponent();
  ScopedHeadlessUi ui;
  EXPECT_EQ(HelpWindow(), nullptr);  // made at the first request
  EXPECT_TRUE(ShowHelpContext(1013));
  THelpWindow* w = HelpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->isVisible());
  EXPECT_TRUE(w->PageFile().endsWith("/help/html/ProjectInfo.htm"));
  EXPECT_TRUE(w->Browser()->toPlainText().contains("Project information"));
  for (int context : {1009, 500}) {
    EXPECT_TRUE(ShowHelpContext(context));
    EXPECT_EQ(HelpWindow(), w);
    EXPECT_TRUE(w->PageFile().endsWith("/help/html/Contents.htm")) << context;
    EXPECT_TRUE(w->Browser()->toPlainText().contains("Table of contents")) << context;
  }
  EXPECT_EQ(ui->Calls().size(), 0u);
  // A missing page shows the contents; without them too it says so and leaves the window as it was.
  EXPECT_TRUE(ShowHelpContext(1013));
  EXPECT_TRUE(ShowHelpContext(1042));
  EXPECT_TRUE(w->PageFile().endsWith("/help/html/Contents.htm"));
  EXPECT_EQ(ui->Calls().size(), 0u);
  EXPECT_TRUE(ShowHelpContext(1013));
  std::filesystem::remove(home.Path + "help/html/Contents.htm");
  // True although no page could be shown: the request was handled, by an error message. That
  // message names the page asked for, not the contents page tried after it.
  EXPECT_TRUE(ShowHelpContext(1042));
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  EXPECT_NE(ui->Texts(HeadlessUiServices::TCallKind::Error)[0].find("help/html/Colors.htm"), std::string::npos);
  EXPECT_TRUE(w->PageFile().endsWith("/help/html/ProjectInfo.htm"));
  ReleaseHelpComponent();
  QApplication::processEvents();
  EXPECT_EQ(HelpWindow(), nullptr);
  SetHelpViewerFactory(nullptr);
  ClearHelpTopics();
  DoneDataFolderTreeUnit();
  ResetShippedHelpFolders();
}

TEST(HelpWindow, ShippedPagesShowAndLinkBackToTheContents) {
  TProgramHome home;  // no help folder of its own
  InitPaths();
  RegisterHelpTopics();
  InstallHelpWindow();
  AcquireHelpComponent();
  ScopedHeadlessUi ui;
  EXPECT_TRUE(ShowHelpContext(1017));
  THelpWindow* w = HelpWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->PageFile().endsWith("/EditQuantize.htm")) << w->PageFile().toStdString();
  EXPECT_TRUE(w->Browser()->toPlainText().contains("Quantize Strength"));
  // A relative address, resolved against the page now showing, just as a link in that page would
  // be; it works if both pages lie in the same folder.
  w->Browser()->setSource(QUrl("Contents.htm"));
  EXPECT_TRUE(w->Browser()->toPlainText().contains("Zarvo Help"));
  EXPECT_TRUE(w->Browser()->toPlainText().contains("Quantize"));
  EXPECT_EQ(ui->Calls().size(), 0u);
  ReleaseHelpComponent();
  QApplication::processEvents();
  SetHelpViewerFactory(nullptr);
  ClearHelpTopics();
  DoneDataFolderTreeUnit();
}

// F1 opens the page of the window the focus is in, else the contents.
TEST(HelpWindow, F1OpensThePageOfTheWindowWithTheFocus) {
  TProgramHome home;
  InitPaths();
  RegisterHelpTopics();
  InstallHelpWindow();
  AcquireHelpComponent();
  ScopedHeadlessUi ui;
  QObject owner;
  InstallHelpKey(&owner);
  // F1 typed into a field of a window with that help context (0: none).
  auto pressF1 = [](int context) {
    QWidget window;
    // The context is set on the window, not on the field that gets the key, so the lookup has to
    // climb from the focus to its parents.
    if (context) SetHelpContext(&window, context);
    auto* edit = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    edit->setFocus();
    // Showing, activation and focus take effect through events, which must run before the key is
    // sent.
    QApplication::processEvents();
    QTest::keyClick(edit, Qt::Key_F1);
    return HelpWindow() ? HelpWindow()->PageFile().toStdString() : std::string();
  };
  const std::string page = pressF1(1017);
  EXPECT_TRUE(page.ends_with("/EditQuantize.htm")) << page;
  // The help window still shows the page for 1017, so ending at the contents proves that F1
  // without a context changes the page too.
  const std::string contents = pressF1(0);
  EXPECT_TRUE(contents.ends_with("/Contents.htm")) << contents;
  EXPECT_EQ(ui->Calls().size(), 0u);
  ReleaseHelpComponent();
  QApplication::processEvents();
  SetHelpViewerFactory(nullptr);
  ClearHelpTopics();
  DoneDataFolderTreeUnit();
}
