/*
 * Checks the search path lists: loading and saving them, adding and deleting folders, and finding
 * a file through them. The fixture builds a fresh home and a headless user interface before
 * InitPaths runs, and TearDown ends the folder tree while that home still exists. Answers are
 * queued before the call that asks for them.
 */
#include <gtest/gtest.h>

#include "ProgramHome.h"
#include "base/GlobalSettings.h"
#include "base/Paths.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"

using TKind = HeadlessUiServices::TCallKind;

namespace {
struct TPathsFixture : ::testing::Test {
  TProgramHome Home;
  ScopedHeadlessUi Ui;
  void SetUp() override { InitPaths(); }
  void TearDown() override { DoneDataFolderTreeUnit(); }
};
}  // namespace

TEST_F(TPathsFixture, LoadAllReportsMissingFilesAndDropsVanishedFolders) {
  TPaths p;
  EXPECT_EQ(p.LoadAll(), 255);
  Home.Write("Waves/x", "");
  Home.Write("System/Config/envWavePath.pth", Home.Path + "Waves\n" + Home.Path + "Gone\nC:\\Windows\\Place\n");
  // The result has a bit for a list file that was missing. With no files it is 255; the wave list
  // now exists, so its 64 is gone.
  EXPECT_EQ(p.LoadAll(), 255 - 64);
  EXPECT_EQ(*p.GetList(pkAudioFile), std::vector<std::string>{Home.Path + "Waves"});
  // Loading drops vanished folders only from the list in memory. The file keeps them until
  // SaveAll.
  EXPECT_NE(Home.Read("System/Config/envWavePath.pth").find("Gone"), std::string::npos);
  p.SaveAll();
  EXPECT_EQ(Home.Read("System/Config/envWavePath.pth"), Home.Path + "Waves\n");
  EXPECT_EQ(Home.Read("System/Config/envVstPath.pth"), "");
  EXPECT_EQ(TPaths::KindName(9), "Unknown");
  EXPECT_EQ(p.GetList(9), nullptr);
}

TEST_F(TPathsFixture, AddAndDeletePaths) {
  TPaths p;
  Home.Write("Plugins/x", "");
  Ui->QueueText(Home.Path + "Plugins");
  EXPECT_TRUE(p.AddPath(pkVst));
  // Differs from the first folder only in case, so it is refused as a duplicate and the list stays
  // at one entry.
  Ui->QueueText(Home.Path + "PLUGINS");
  EXPECT_TRUE(p.AddPath(pkVst));
  EXPECT_EQ(Ui->Texts(TKind::Error),
            std::vector<std::string>{"That directory is already being used as a file search path ."});
  EXPECT_EQ(p.GetList(pkVst)->size(), 1u);
  EXPECT_FALSE(p.DeletePath(pkVst, -1));
  EXPECT_FALSE(p.DeletePath(pkVst, 1));
  EXPECT_TRUE(p.DeletePath(pkVst, 0));
}

TEST_F(TPathsFixture, FindFileInPathsAsksForEachHit) {
  TPaths p;
  Home.Write("A/kick.wav", "1");
  Home.Write("B/Kick.wav", "2");
  p.GetList(pkAudioFile)->push_back(Home.Path + "A");
  p.GetList(pkAudioFile)->push_back(Home.Path + "B");
  std::string name = "C:\\old\\kick.wav";
  EXPECT_FALSE(p.FindFileInPaths(pkAudioFile, name));
  EXPECT_EQ(name, "C:\\old\\kick.wav");
  // Nothing was queued, so both hits were offered and declined, and the name stayed as it was.
  EXPECT_EQ(Ui->Count(TKind::Confirm), 2u);
  Ui->QueueYesNo(false);
  Ui->QueueYesNo(true);
  EXPECT_TRUE(p.FindFileInPaths(pkAudioFile, name));
  EXPECT_EQ(name, Home.Path + "B/Kick.wav");
  EXPECT_EQ(Ui->Texts(TKind::Confirm).back(),
            "Found file \"" + Home.Path + "B/Kick.wav\" ,  would you like to use it ?");
}

TEST(PathsQueries, TickCountStaysBelowTheWrap) {
  EXPECT_LT(GetTickCountWrapped(), 2147483647);
  EXPECT_GE(GetTickCountWrapped(), 0);
}
