// The window list, tools and help menus of the main window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <memory>

#include "../../base/ProgramHome.h"
#include "app/HelpTopics.h"
#include "app/StartupSequence.h"
#include "app/gui/HelpWindow.h"
#include "app/gui/MainWindow.h"
#include "base/UiServices.h"

namespace {

// Picks out the entries that stand for open windows: their action data is a number above 1. An
// action without data gives 0 from toInt() and is left out, which keeps fixed items such as Close
// out of the counts.
QList<QAction*> WindowItems(QMenu* menu) {
  QList<QAction*> items;
  for (QAction* a : menu->actions())
    if (a->data().toInt() > 1) items << a;
  return items;
}

// Starts the program anew for each test and takes it down in order: the window is closed and
// destroyed first, then the shutdown sequence runs, then the units are finalized. Home and Ui are
// members, so they last until after TearDown.
class MainWindowTools : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = std::make_unique<TAAForm_Main>();
    ASSERT_TRUE(W().InitWholeSystem());
  }
  void TearDown() override {
    W().close();
    Window.reset();
    ShutdownSequence();
    FinalizeUnits();
  }
  TProgramHome Home;
  ScopedHeadlessUi Ui;
  std::unique_ptr<TAAForm_Main> Window;
  // Valid from SetUp until TearDown resets Window; it dereferences the pointer without a check.
  TAAForm_Main& W() { return *Window; }
};

}  // namespace

TEST_F(MainWindowTools, TheWindowListListsTheOpenWindowsAndActivatesThem) {
  QMenu* menu = W().FindMenu("Window");
  ASSERT_NE(menu, nullptr);
  // No child window: the list is empty and Close does nothing.
  W().BuildWindowList(menu);
  EXPECT_TRUE(WindowItems(menu).isEmpty());
  W().FindAction("Window/Close")->trigger();
  QMdiArea* area = W().ChildArea();
  for (const char* title : {"Song 1", "Synth", "Sampler"}) {
    // The area takes ownership of the sub-window, which in turn owns the label, so nothing is
    // deleted by hand here.
    QMdiSubWindow* sub = area->addSubWindow(new QLabel(title));
    sub->setWindowTitle(title);
    sub->show();
  }
  area->show();
  // Two rounds show that a rebuild replaces the old entries: appending would give 6 items in the
  // second round, not 3.
  for (int round = 0; round < 2; ++round) {
    W().BuildWindowList(menu);
    const QList<QAction*> items = WindowItems(menu);
    ASSERT_EQ(items.size(), 3) << "round " << round;
    EXPECT_EQ(items[0]->text(), "Song 1");
    EXPECT_EQ(items[2]->text(), "Sampler");
    EXPECT_EQ(items[1]->statusTip(), "Open this window");
    // The transport bar's window menu holds the same items.
    EXPECT_EQ(WindowItems(W().WindowsPopup()).size(), 3);
  }
  W().BuildWindowList(menu);
  // Items follow the order in which the windows were opened, so index 1 is "Synth" and index 0 is
  // "Song 1".
  WindowItems(menu)[1]->trigger();
  ASSERT_NE(area->activeSubWindow(), nullptr);
  EXPECT_EQ(area->activeSubWindow()->windowTitle(), "Synth");
  WindowItems(menu)[0]->trigger();
  EXPECT_EQ(area->activeSubWindow()->windowTitle(), "Song 1");
  // A window closed since the list was built is skipped.
  QAction* stale = WindowItems(menu)[2];
  // subWindowList() is in creation order by default, so index 2 is "Sampler", the window the stale
  // action was made for. The action has to be fetched before this, while the list still holds it.
  delete area->subWindowList()[2];
  stale->trigger();
  EXPECT_EQ(area->activeSubWindow()->windowTitle(), "Song 1");
  // Closes the active window, "Song 1". Of the three windows one was deleted above and one goes
  // here, which leaves "Synth" alone.
  W().FindAction("Window/Close")->trigger();
  EXPECT_EQ(area->subWindowList().size(), 1);
  W().BuildWindowList(menu);
  EXPECT_EQ(WindowItems(menu).size(), 1);
}

TEST_F(MainWindowTools, HelpItemsOpenTheirTopicsAndTheLinks) {
  Home.Write("help/html/Contents.htm", "<html><body>Contents</body></html>");
  Home.Write("help/html/Sequencer.htm", "<html><body>Sequencer</body></html>");
  // The page name is looked up by topic number, and the page is written under whatever name comes
  // back, so the test doesn't depend on the name itself. It must exist before the menu item is
  // triggered.
  const std::string topic = FindHelpTopic(1002);
  ASSERT_FALSE(topic.empty());
  Home.Write("help/html/" + topic + ".htm", "<html><body>" + topic + "</body></html>");
  W().FindAction("Help/Sequencer")->trigger();
  ASSERT_NE(HelpWindow(), nullptr);
  EXPECT_TRUE(HelpWindow()->PageFile().endsWith("/help/html/" + QString::fromStdString(topic) + ".htm"));
  W().FindAction("Help/Contents")->trigger();
  EXPECT_TRUE(HelpWindow()->PageFile().endsWith("/help/html/Contents.htm"));
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  // A topic without its page in the program folder shows the page the program ships.
  W().FindAction("Help/Mouse And Keyboard")->trigger();
  // No page for topic 4030 was written to the home folder, so the path must end in the resources
  // folder instead, and the error count below must still be 0.
  EXPECT_TRUE(HelpWindow()->PageFile().endsWith("/resources/help/html/" + QString::fromStdString(FindHelpTopic(4030)) +
                                                ".htm"))
      << HelpWindow()->PageFile().toStdString();
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  EXPECT_TRUE(W().FindAction("Help/PC Keyboard Map")->isEnabled());  // the key map dialog (MainWindowKeyboardTest)
  W().FindAction("Help/Contact")->trigger();
  W().FindAction("Help/Homepage")->trigger();
  const auto urls = Ui->Texts(HeadlessUiServices::TCallKind::Url);
  // An ASSERT, since both entries are indexed next. They stand in the order of the clicks:
  // Contact, then Homepage.
  ASSERT_EQ(urls.size(), 2u);
  // rfind with position 0 can match only at the very start, so a result of 0 means the address
  // begins with this prefix; otherwise it is npos.
  EXPECT_EQ(urls[0].rfind("mailto:", 0), 0u);
  EXPECT_EQ(urls[1].rfind("https://", 0), 0u);
}

TEST_F(MainWindowTools, TheWaveEditorItemAsksForAFileAndLooksForNoProgram) {
  // Cancelling the chooser opens nothing and shows no box (the window itself: MainWindowWaveEditorTest).
  W().FindAction("Tools/Ondrix")->trigger();
  const auto opens = Ui->Texts(HeadlessUiServices::TCallKind::OpenFile);
  // Exactly one entry: the item asked for a file once and did not ask again after the cancel.
  ASSERT_EQ(opens.size(), 1u);
  EXPECT_TRUE(Ui->Texts(HeadlessUiServices::TCallKind::Info).empty());
  // The keyboard window (MainWindowKeyboardTest).
  for (const char* p : {"Tools/Virtual MIDI Keyboard"}) {
    ASSERT_NE(W().FindAction(p), nullptr) << p;
    EXPECT_TRUE(W().FindAction(p)->isEnabled()) << p;
  }
  EXPECT_TRUE(W().FindAction("Tools/Reset PC Keyboard Transpose")->isEnabled());
}
