#include <gtest/gtest.h>

#include "../base/ProgramHome.h"
#include "app/HelpTopics.h"
#include "base/DataFolderTree.h"
#include "base/UiServices.h"

namespace {

struct TRecordingViewer : THelpViewer {
  std::vector<std::string>* Shown;
  explicit TRecordingViewer(std::vector<std::string>* shown) : Shown(shown) {}
  void ShowPage(const std::string& fileName, const std::string&) override { Shown->push_back(fileName); }
};

// A program folder whose help pages exist (in another letter case than asked).
struct THelpHome {
  TProgramHome Home;
  std::vector<std::string> Shown;
  int Made = 0;
  THelpHome() {
    Home.Write("help/HTML/projectinfo.HTM", "<h1>Project information</h1>");
    Home.Write("help/HTML/contents.htm", "<h1>Contents</h1>");
    InitPaths();
    RegisterHelpTopics();
    AcquireHelpComponent();
    SetHelpViewerFactory([this] {
      ++Made;
      return std::make_unique<TRecordingViewer>(&Shown);
    });
  }
  ~THelpHome() {
    while (HelpComponentUseCount() > 0) ReleaseHelpComponent();
    SetHelpViewerFactory(nullptr);
    ClearHelpTopics();
    DoneDataFolderTreeUnit();
  }
};

}  // namespace

TEST(HelpTopics, TableHoldsEveryTopicUnderItsNumber) {
  ClearHelpTopics();
  RegisterHelpTopics();
  EXPECT_EQ(HelpTopicCount(), 448u);
  const struct {
    int Context;
    const char* Topic;
  } cases[] = {{1000, "Contents"},        {1013, "ProjectInfo"},       {1042, "Colors"},
               {1304, "AudioCompressionManager"}, {1326, "PluginIMonoNoise"}, {1354, "SetupDevicesOptions"},
               {4087, "ReUseSynthConfig"}, {4137, "EditArranging"},     {1009, ""},
               {1035, ""},                {4011, ""},                  {999, ""}};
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
  EXPECT_EQ(HelpViewer(), nullptr);
  EXPECT_TRUE(ShowHelpContext(1013));
  ASSERT_EQ(h.Shown.size(), 1u);
  EXPECT_EQ(h.Shown[0], h.Home.Path + "help/HTML/projectinfo.HTM");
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

TEST(HelpTopics, MissingPageOrFolderShowsABoxNamingIt) {
  THelpHome h;
  ScopedHeadlessUi ui;
  EXPECT_TRUE(ShowHelpContext(1042));  // "Colors" has no page here
  ASSERT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 1u);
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
