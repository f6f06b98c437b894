/*
 * Follows a help request from its number to a topic, from the topic to a page file and from there
 * to a viewer. The topic table, the viewer factory, the component's use count and the shipped
 * folders are shared by the whole process, so tests clean up after themselves. Lookup tests need
 * only the table, which they fill and clear; tests that show pages use THelpHome, which sets up
 * the rest and undoes it. A headless interface beside it records error boxes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "../base/ProgramHome.h"
#include "app/HelpTopics.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"
#include "cards/universal/UniversalSynth.h"

namespace {

// Stands in for the help window and notes the file of each page shown. The list belongs to the
// caller and must outlive the viewer, because only a pointer is kept.
struct TRecordingViewer : THelpViewer {
  std::vector<std::string>* Shown;
  explicit TRecordingViewer(std::vector<std::string>* shown) : Shown(shown) {}
  void ShowPage(const std::string& fileName, const std::string&) override { Shown->push_back(fileName); }
};

// A program folder whose help pages exist (in another letter case than asked).
struct THelpHome {
  TProgramHome Home;
  std::vector<std::string> Shown;
  // Counts how often the factory ran, to show that one viewer serves many requests.
  int Made = 0;
  explicit THelpHome(bool shipped = false) {
    // Without the shipped folders only the two pages written below can be found, which makes a
    // missing page possible.
    if (!shipped) SetShippedHelpFolders({});
    Home.Write("help/HTML/projectinfo.HTM", "<h1>Project information</h1>");
    Home.Write("help/HTML/contents.htm", "<h1>Contents</h1>");
    InitPaths();
    RegisterHelpTopics();
    AcquireHelpComponent();
    // The factory captures this object's address, so the destructor has to take it out again
    // before the object goes.
    SetHelpViewerFactory([this] {
      ++Made;
      return std::make_unique<TRecordingViewer>(&Shown);
    });
  }
  // The uses are released first, however many a test left, so the viewer is freed while Shown
  // still exists. Only then are the factory and the shared tables reset.
  ~THelpHome() {
    while (HelpComponentUseCount() > 0) ReleaseHelpComponent();
    SetHelpViewerFactory(nullptr);
    ClearHelpTopics();
    DoneDataFolderTreeUnit();
    ResetShippedHelpFolders();
  }
};

std::string FileStem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

}  // namespace

TEST(HelpTopics, TableHoldsEveryTopicUnderItsNumber) {
  // Emptied first, so that the count covers this one registration and nothing left by another
  // test.
  ClearHelpTopics();
  RegisterHelpTopics();
  EXPECT_EQ(HelpTopicCount(), 448u);
  const struct {
    int Context;
    const char* Topic;
  } cases[] = {{1000, "Contents"},        {1013, "ProjectInfo"},       {1042, "Colors"},
               {1304, "AudioCompressionManager"}, {1326, "PluginIMonoNoise"}, {1354, "SetupDevicesOptions"},
               {4087, "ReUseSynthConfig"}, {4137, "EditArranging"},     {1009, ""},
               {1035, ""},                {4011, ""},                  {999, ""},
               // The designer dialogs' help buttons name these two.
               {1074, "PluginBPlugInfo"}, {1077, "PluginBSPProperties"}};
  // An empty topic means that no topic has that number, as with 1009 or 999.
  for (const auto& c : cases) EXPECT_EQ(FindHelpTopic(c.Context), c.Topic) << c.Context;
  // Lookup takes the first pair with the number.
  RegisterHelpTopic("Later", 1013);
  EXPECT_EQ(FindHelpTopic(1013), "ProjectInfo");
  ClearHelpTopics();
}

TEST(HelpTopics, RequestsResolveToATopicOrTheContents) {
  ClearHelpTopics();
  RegisterHelpTopics();
  const struct {
    int Command, Data;
    bool Handled;
    const char* Topic;
  } cases[] = {{1, 1013, true, "ProjectInfo"}, {1, 1009, true, "Contents"}, {1, 500, true, "Contents"},
               {0, 0, true, "Contents"},       {0, 7, false, ""},           {2, 1013, false, ""}};
  // Command 1 looks up the number and falls back to the contents when it is unknown. Command 0 is
  // handled only with data 0, and command 2 not at all, even with the known number 1013.
  for (const auto& c : cases) {
    THelpRequest r = ResolveHelpRequest(c.Command, c.Data);
    EXPECT_EQ(r.Handled, c.Handled) << c.Command << "/" << c.Data;
    EXPECT_EQ(r.Topic, c.Topic) << c.Command << "/" << c.Data;
  }
  ClearHelpTopics();
}

TEST(HelpTopics, PagesAreFoundInAnyLetterCaseAndTheViewerIsMadeOnce) {
  THelpHome h;
  ScopedHeadlessUi ui;
  // Acquiring the component makes no viewer; the first page shown does.
  EXPECT_EQ(HelpViewer(), nullptr);
  EXPECT_TRUE(ShowHelpContext(1013));
  ASSERT_EQ(h.Shown.size(), 1u);
  // The topic is spelled ProjectInfo, but the path handed to the viewer is the one on disk.
  EXPECT_EQ(h.Shown[0], h.Home.Path + "help/HTML/projectinfo.HTM");
  // Neither number has a topic, so both open the contents. With the call below that makes four
  // pages.
  for (int context : {1009, 500}) EXPECT_TRUE(ShowHelpContext(context));
  EXPECT_TRUE(ApplicationHelp(0, 0));
  ASSERT_EQ(h.Shown.size(), 4u);
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(h.Shown[i], h.Home.Path + "help/HTML/contents.htm");
  EXPECT_EQ(h.Made, 1);
  EXPECT_FALSE(ApplicationHelp(5, 0));  // not a help command
  EXPECT_EQ(ui->Calls().size(), 0u) << (ui->Calls().empty() ? "" : ui->Calls()[0].Text);
  // The last release frees the viewer; without the component help does nothing.
  ReleaseHelpComponent();
  EXPECT_EQ(HelpViewer(), nullptr);
  EXPECT_FALSE(ShowHelpContext(1013));
  EXPECT_EQ(h.Shown.size(), 4u);
}

TEST(HelpTopics, MissingPageShowsTheContentsElseABoxNamingIt) {
  THelpHome h;
  ScopedHeadlessUi ui;
  EXPECT_TRUE(ShowHelpContext(1042));  // "Colors" has no page here: the contents stand in
  ASSERT_EQ(h.Shown.size(), 1u);
  EXPECT_EQ(h.Shown[0], h.Home.Path + "help/HTML/contents.htm");
  EXPECT_EQ(ui->Calls().size(), 0u);
  ReleaseHelpComponent();  // a fresh component: no viewer yet
  AcquireHelpComponent();
  h.Shown.clear();
  std::filesystem::remove(h.Home.Path + "help/HTML/contents.htm");
  // Still true, although no page could be shown: the request was dealt with by the error box.
  EXPECT_TRUE(ShowHelpContext(1042));
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  // The box names the page that was asked for, not the missing contents, and spells the folder
  // help/html although the one on disk is help/HTML.
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Error)[0],
            "The help page " + h.Home.Path + "help/html/Colors.htm was not found.");
  EXPECT_TRUE(h.Shown.empty());
  EXPECT_EQ(HelpViewer(), nullptr);  // nothing to show: no window yet
  std::filesystem::remove_all(h.Home.Path + "help");
  ui->Clear();
  EXPECT_TRUE(ShowHelpContext(1013));
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
  std::string text = ui->Texts(HeadlessUiServices::TCallKind::Error)[0];
  EXPECT_NE(text.find(h.Home.Path + "help/html/"), std::string::npos) << text;
  EXPECT_NE(text.find("ProjectInfo"), std::string::npos) << text;
}

// Topics the program's windows and dialogs open (help buttons and help menus).
TEST(HelpTopics, ShippedPagesCoverEveryWindowTopicAndTheRestOpenTheContents) {
  THelpHome h(true);  // an empty program folder: only the shipped pages
  // The constructor has just written two pages here, which would otherwise be found as well.
  std::filesystem::remove_all(h.Home.Path + "help");
  ScopedHeadlessUi ui;
  const std::string contents = FindHelpPage(h.Home.Path, "Contents");
  ASSERT_FALSE(contents.empty()) << "no shipped help pages found";
  EXPECT_EQ(FileStem(contents), "Contents");
  EXPECT_NE(contents.find("resources/help/html/"), std::string::npos) << contents;  // from the build tree
  const int windowContexts[] = {1002, 1003, 1082, 4030, 4137, 4136, 1016, 4116, 1031, 1333, 1027, 1063, 1017, 1020,
                                1019, 1033, 1060, 1058, 1028, 1026, 1042, 1309, 1354, 1300, 1297, 4039};
  for (int context : windowContexts) {
    const std::string topic = FindHelpTopic(context);
    ASSERT_FALSE(topic.empty()) << context;
    const std::string page = FindHelpPage(h.Home.Path, topic);
    // The comparison respects letter case, so a shipped page must be spelled exactly like its
    // topic.
    EXPECT_EQ(FileStem(page), topic) << context;
  }
  // Every registered topic and an unknown one open a page that exists; without one of its own, the contents.
  for (int context = 999; context < 4200; ++context) {
    const std::string topic = FindHelpTopic(context);
    // Numbers without a topic are skipped, except 999, which stands for all unknown ones.
    if (topic.empty() && context != 999) continue;
    h.Shown.clear();
    EXPECT_TRUE(ShowHelpContext(context));
    ASSERT_EQ(h.Shown.size(), 1u) << context;
    EXPECT_TRUE(std::filesystem::is_regular_file(h.Shown[0])) << h.Shown[0];
    if (FindHelpPage(h.Home.Path, topic).empty()) {
      EXPECT_EQ(h.Shown[0], contents) << context;
    }
  }
  EXPECT_EQ(ui->Calls().size(), 0u) << (ui->Calls().empty() ? "" : ui->Calls()[0].Text);
  // The contents link every shipped page, and every link leads to a page.
  std::ifstream in(contents);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  std::set<std::string> linked;
  // Collects the name between the opening quote and ".htm". For href="Colors.htm" found at 0, the
  // end is at 12, so 12 - 0 - 6 = 6 letters are taken from position 6: Colors.
  for (size_t at = text.find("href=\""); at != std::string::npos; at = text.find("href=\"", at + 1)) {
    const size_t end = text.find(".htm\"", at);
    if (end != std::string::npos) linked.insert(text.substr(at + 6, end - at - 6));
  }
  const std::string folder = std::filesystem::path(contents).parent_path().string();
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string stem = FileStem(e.path().string());
    // The contents page need not link to itself.
    if (stem != "Contents") {
      EXPECT_TRUE(linked.count(stem)) << stem << " is not in the contents";
    }
  }
  // The other direction: a link whose page was renamed or removed fails here.
  for (const std::string& name : linked) EXPECT_FALSE(FindHelpPage(h.Home.Path, name).empty()) << name;
}

// The universal card's help context is the topic of its help page.
TEST(HelpTopics, TheUniversalCardsContextNamesItsTopic) {
  RegisterHelpTopics();
  // The number is read from the card itself, so changing it there without the topic table fails
  // here.
  EXPECT_EQ(FindHelpTopic(TPAMSynth2::kIdentity.HelpContext), "PluginIUniversal");
  ClearHelpTopics();
}
