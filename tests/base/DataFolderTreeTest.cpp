/*
 * Checks how the program's root folder is chosen from the environment, how the data folders are
 * created below it, and how a media file known by a stale path is found again. The paths are
 * shared by the whole process: InitPaths fills them once and then returns false until
 * DoneDataFolderTreeUnit clears them. A test that fills them therefore clears them at its end.
 */
#include <gtest/gtest.h>

#include "ProgramHome.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"

TEST(DataFolderTree, ProgramFolderComesFromTheEnvironment) {
  const char* oldHome = getenv("HOME");
  // Copied at once, because the setenv calls below may invalidate the pointer from getenv.
  std::string savedHome = oldHome ? oldHome : "";
  // ZARVO_HOME wins over the other two variables and would hide them.
  unsetenv("ZARVO_HOME");
  setenv("XDG_DATA_HOME", "/data/x", 1);
  EXPECT_EQ(ProgramFolderFromEnvironment(), "/data/x/zarvo/");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(ProgramFolderFromEnvironment(), "/home/u/.local/share/zarvo/");
  setenv("ZARVO_HOME", "/opt/z", 1);
  EXPECT_EQ(ProgramFolderFromEnvironment(), "/opt/z/");
  setenv("ZARVO_HOME", "rel/z", 1);
  EXPECT_EQ(ProgramFolderFromEnvironment(), std::filesystem::current_path().string() + "/rel/z/");
  unsetenv("ZARVO_HOME");
  if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

TEST(DataFolderTree, InitPathsRunsOnceAndTheTreeComesParentsFirst) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  ForceMediaFolders();  // no data root yet
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"function ForceQARNMediaDirs\r\rForceDirectories - path string is empty"});
  EXPECT_TRUE(InitPaths());
  EXPECT_FALSE(InitPaths());
  const TDataFolders& f = DataFolders();
  EXPECT_EQ(f.ProgramFolder, home.Path);
  EXPECT_EQ(f.ConfigFolder, home.Path + "System/Config/");
  EXPECT_EQ(f.FactoryGmBank, home.Path + "SamplerBanks/ZarvoGM1.sf2");
  EXPECT_TRUE(home.Exists("System/Config"));
  EXPECT_TRUE(home.Exists("SynthConfig"));
  ForceMediaFolders();
  for (const char* d : {"Synth/Designs/Instr/Physical Models", "Waves/Drums/Cymbals", "SeqPresets/SeqTheme", "Work"})
    EXPECT_TRUE(home.Exists(d)) << d;
  DoneDataFolderTreeUnit();
  EXPECT_TRUE(DataFolders().SystemFolder.empty());
  EXPECT_TRUE(InitPaths());
  DoneDataFolderTreeUnit();
}

TEST(DataFolderTree, FindMediaFileUsesTheMissingFileSearch) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  InitPaths();
  home.Write("Waves/Drums/Kick/kick01.wav", "x");
  std::string found;
  // The old folder is ignored and case does not matter: KICK01.wav is found as kick01.wav below
  // Waves.
  EXPECT_TRUE(FindMediaFile("C:\\Samples\\KICK01.wav", found));
  EXPECT_EQ(found, home.Path + "Waves/Drums/Kick/kick01.wav");
  EXPECT_FALSE(FindMediaFile("C:\\Samples\\none.wav", found));  // the user declines to look
  DoneDataFolderTreeUnit();
}
