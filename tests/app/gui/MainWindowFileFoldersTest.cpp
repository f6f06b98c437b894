// Where the song's file dialogs start in the running program: File > Open and
// Save As start in the program folder's Projects folder, and then in the
// folder a song was last opened from or saved to, kept in the settings.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "sampler/SamplerEngine.h"
#include "views/gui/SamplerWindow.h"

namespace {

namespace fs = std::filesystem;

// Answers the file dialogs as the headless services do, and keeps where each started.
class TFolderUi : public HeadlessUiServices {
 public:
  std::vector<std::string> Started;
  bool OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    Started.push_back(fileName);
    return HeadlessUiServices::OpenFileDialog(title, filter, fileName);
  }
  bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    Started.push_back(fileName);
    return HeadlessUiServices::SaveFileDialog(title, filter, fileName);
  }
};

// The folder a dialog started in (its start is a folder with "/" or a file in it).
fs::path FolderOf(const std::string& start) { return fs::path(start).parent_path().lexically_normal(); }

using MainWindowFileFolders = mainwindowtest::TMainWindowTestOf<TFolderUi>;

}  // namespace

TEST_F(MainWindowFileFolders, OpenAndSaveAsStartInTheProjectsFolderThenInTheLastOneUsed) {
  const fs::path projects = fs::path(DataFolders().ProjectsFolder).lexically_normal();
  const fs::path songs = fs::path(Home.Path + "My Songs").lexically_normal();
  fs::create_directories(songs);

  QtUi.QueueText((songs / "first.cmc").string());
  Trigger("File/Save As ...");
  ASSERT_EQ(QtUi.Started.size(), 1u);
  EXPECT_EQ(FolderOf(QtUi.Started[0]), projects) << QtUi.Started[0];
  ASSERT_TRUE(fs::exists(songs / "first.cmc"));

  QtUi.QueueText("");  // cancelled
  Trigger("File/Save As ...");
  ASSERT_EQ(QtUi.Started.size(), 2u);
  EXPECT_EQ(FolderOf(QtUi.Started[1]), songs) << QtUi.Started[1];

  QtUi.QueueText((songs / "first.cmc").string());
  Trigger("File/Open");
  ASSERT_EQ(QtUi.Started.size(), 3u);
  EXPECT_EQ(FolderOf(QtUi.Started[2]), songs) << QtUi.Started[2];
  EXPECT_EQ(fs::path(ReadGlobalString("PATHS", "PROJECTS", "")).lexically_normal(), songs);
}

// A fresh program folder: Open starts in its Projects folder, not where the program was started from.
TEST_F(MainWindowFileFolders, OpenStartsInTheProjectsFolderOfAFreshProgramFolder) {
  QtUi.QueueText("");
  Trigger("File/Open");
  ASSERT_EQ(QtUi.Started.size(), 1u);
  EXPECT_EQ(FolderOf(QtUi.Started[0]), fs::path(DataFolders().ProjectsFolder).lexically_normal())
      << QtUi.Started[0];
}

// Load SoundFont starts in the program folder's bank folder; Save Bank As of a
// new bank there too, then in the folder a bank was last saved to.
TEST_F(MainWindowFileFolders, BankDialogsStartInTheBankFolderThenInTheLastOneUsed) {
  const fs::path bankFolder = fs::path(DataFolders().SamplerBanksFolder).lexically_normal();
  QtUi.QueueText("");
  Trigger("File/Load SoundFont");
  ASSERT_EQ(QtUi.Started.size(), 1u);
  EXPECT_EQ(FolderOf(QtUi.Started[0]), bankFolder) << QtUi.Started[0];

  auto* show = static_cast<TQuickButton*>(mainwindowtest::TransportButton(*Window, "btnEditSampler"));
  ASSERT_NE(show, nullptr);
  show->Click();
  QApplication::processEvents();
  TSamplerWindow* sampler = FindSamplerWindow(dynamic_cast<TSamplerEngine*>(Seq->SamplerEngine));
  ASSERT_NE(sampler, nullptr);
  auto item = [&](const char* text) -> QAction* {
    for (QAction* a : sampler->findChildren<QAction*>())
      if (a->text() == text) return a;
    return nullptr;
  };
  QAction* newBank = item("MusicFont (.mf2)");
  QAction* saveAs = sampler->findChild<QAction*>("SaveBankAs1");
  ASSERT_TRUE(newBank && saveAs);

  const fs::path banks = fs::path(Home.Path + "My Banks").lexically_normal();
  fs::create_directories(banks);
  newBank->trigger();
  QApplication::processEvents();
  ASSERT_TRUE(saveAs->isEnabled());
  QtUi.QueueText((banks / "first.mf2").string());
  saveAs->trigger();
  QApplication::processEvents();
  ASSERT_EQ(QtUi.Started.size(), 2u);
  EXPECT_EQ(FolderOf(QtUi.Started[1]), bankFolder) << QtUi.Started[1];
  ASSERT_TRUE(fs::exists(banks / "first.mf2"));

  newBank->trigger();
  QApplication::processEvents();
  QtUi.QueueText("");
  saveAs->trigger();
  QApplication::processEvents();
  ASSERT_EQ(QtUi.Started.size(), 3u);
  EXPECT_EQ(FolderOf(QtUi.Started[2]), banks) << QtUi.Started[2];
}
