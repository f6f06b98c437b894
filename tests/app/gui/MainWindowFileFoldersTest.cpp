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
