// The wave editor's options across a start and a close of the program.
#include <gtest/gtest.h>

#include "StartedSystem.h"
#include "audio/WaveEditorOptions.h"
#include "audio/WaveFile.h"
#include "base/IniFile.h"
#include "base/UiServices.h"

TEST(WaveEditorOptionsStartup, StartLoadsTheFileAndCloseSavesIt) {
  TProgramHome home;
  // The values differ from the defaults saved later, so loading and saving can be told apart. 99
  // is above the undo limit's ceiling and arrives as 50.
  home.Write("System/Ondrix.ini", "[Ondrix]\nAUDIOUNDOLIMIT=99\n[WAVEPLAY]\nRECORDMODE=2\n[MOUSE]\nDRAGSELECTION=1\n");
  ScopedHeadlessUi ui;
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    ASSERT_NE(WaveEditorOptions(), nullptr);
    // The file says 1, yet the option is off after a start.
    EXPECT_FALSE(WaveEditorOptions()->Values().DragSelection);
    EXPECT_EQ(WaveEditOptions().AudioUndoLimit, 50);
    EXPECT_EQ(WaveEditOptions().RecordMode, 2);
    EXPECT_EQ(home.Read("Work/Wave/temp/Do not delete these files while Ondrix IS ACTIVE.Txt"),
              "DO NOT DELETE OR EDIT ANYTHING IN THIS DIRECTORY WHILE Ondrix IS ACTIVE\n");
    // Changes memory only; the shutdown at the end of the scope writes the defaults that are read
    // back below.
    WaveEditorOptions()->SetDefaults();
  }
  EXPECT_EQ(WaveEditorOptions(), nullptr);
  TIniFile saved(home.Path + "System/Ondrix.ini");
  EXPECT_TRUE(saved.ReadBool("MOUSE", "DRAGSELECTION", false));
  EXPECT_EQ(saved.ReadInteger("WAVEPLAY", "RECORDMODE", -1), 1);
  EXPECT_EQ(saved.ReadInteger("Ondrix", "AUDIOUNDOLIMIT", -1), 3);
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    // Off again although the file now holds true, while the undo limit of 3 does come from the
    // file.
    EXPECT_FALSE(WaveEditorOptions()->Values().DragSelection);
    EXPECT_EQ(WaveEditOptions().AudioUndoLimit, 3);
  }
}
