#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestCard.h"
#include "base/DataFolderTree.h"

namespace fs = std::filesystem;

namespace {

// The first card of the process makes the card data folder and its envelope,
// value-map and controller-map folders (ctest runs every test in a process of its own).
TEST(CardFoldersTest, TheFirstCardMakesItsDataFolders) {
  if (TDSPPLuginX::CardsMade() > 0) GTEST_SKIP() << "a card was made earlier in this process";
  const fs::path home = fs::temp_directory_path() / ("zarvo-card-home-" + std::to_string(::getpid()));
  fs::create_directories(home);
  const char* old = std::getenv("ZARVO_HOME");
  const std::string saved = old ? old : "";
  setenv("ZARVO_HOME", home.c_str(), 1);
  DoneDataFolderTreeUnit();
  InitPaths();
  {
    TTestCard card;
    const fs::path data = fs::path(DataFolders().PresetsFolder) / "data";
    EXPECT_TRUE(fs::is_directory(data / "mpenv"));
    EXPECT_TRUE(fs::is_directory(data / "maps"));
    EXPECT_TRUE(fs::is_directory(data / "ccmaps"));
    EXPECT_EQ(fs::path(TDSPPLuginX::ControllerMapFolder()), data / "ccmaps" / "");
  }
  DoneDataFolderTreeUnit();
  if (old) setenv("ZARVO_HOME", saved.c_str(), 1);
  else unsetenv("ZARVO_HOME");
  fs::remove_all(home);
}

}  // namespace
