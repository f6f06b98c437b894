/*
 * Drives the application object and its free helper functions, then checks the options, the log
 * file or the calls that reached the user interface. The tests build a program home first, a
 * headless interface second and the started system after them, so that files written into the home
 * are there when start-up reads them. Answers to questions are queued before the call that asks.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "StartedSystem.h"
#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "base/Paths.h"
#include "base/TraceLog.h"
#include "base/UiServices.h"

using TKind = HeadlessUiServices::TCallKind;

TEST(DeltaApplication, SettersClamp) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  TDeltaApplication& a = *GlobalApp;
  struct {
    int In, Grid;
  } grids[] = {{0, 1}, {101, 100}, {50, 50}};
  // Rows run in order: 0 is raised to 1, 101 is lowered to 100, and 50 is kept and stays set for
  // the checks below.
  for (auto g : grids) {
    a.SetGridSize(g.In);
    EXPECT_EQ(a.Options.GridSize, g.Grid);
  }
  a.SetCPUOverloadPercent(-5);
  EXPECT_EQ(a.Options.CPUOverloadPercent, 0);
  a.SetCPUOverloadRatio(0);
  EXPECT_EQ(a.Options.CPUOverloadRatio, 1);
  ui->QueueText("abc");
  // "abc" is no number, so the 50 from the last row survives.
  a.AskGridSize();
  EXPECT_EQ(a.Options.GridSize, 50);
  ui->QueueText("7");
  a.AskGridSize();
  EXPECT_EQ(a.Options.GridSize, 7);
  int32_t colours[11];
  a.SetDesignerColorPreset1();
  a.GetWindowColors(colours);
  EXPECT_EQ(colours[0], 0x949E61);
  // The sign tells the two sources apart: the preset's 0x949E61 is positive as an int32_t, a
  // system colour is negative.
  a.SetUseSystemColors(true);
  a.GetWindowColors(colours);
  EXPECT_LT(colours[0], 0);  // a system colour
}

TEST(DeltaApplication, TraceLogKeepsAtMost1001LinesInTheFile) {
  TProgramHome home;
  // Written before the system starts, which reads it. The block size of 4 comes out as 1.
  home.Write("System/Zarvo_L.ini", "[DEBUG]\nDEBUGLOG=1\n[AUDIOX]\nAudioBlockSize=4\n");
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  EXPECT_EQ(GlobalApp->Options.AudioBlockSize, 1);
  for (int i = 0; i < 1100; ++i) GlobalApp->Log("LINE " + std::to_string(i));
  std::string text = home.Read("Zarvo Log.txt");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1001);
  EXPECT_EQ(TraceLogLines().size(), 1000u);
  EXPECT_NE(text.find("LINE 1099\n"), std::string::npos);
}

TEST(DeltaApplication, TraceLogOffWritesNothing) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  GlobalApp->Log("X");
  EXPECT_FALSE(home.Exists("Zarvo Log.txt"));
}

TEST(DeltaApplication, PluginMenuTreeListsLibrariesByFolder) {
  TProgramHome home;
  home.Write("Plugins/Synths/b.so", "");
  home.Write("Plugins/Synths/a.so", "");
  home.Write("Plugins/Empty/readme.txt", "");
  home.Write("Plugins/top.so", "");
  home.Write("Plugins/notes.txt", "");
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  // Only the program's own folder: a new one also lists the system's VST folders.
  ASSERT_NE(GlobalPaths(), nullptr);
  *GlobalPaths()->GetList(pkVst) = {home.Path + "Plugins"};
  // Folders come before loose files and names are sorted without their extension. "Empty" holds no
  // library and is left out.
  auto tree = GlobalApp->BuildPluginFileTree();
  ASSERT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree[0].Caption, "Synths");
  ASSERT_EQ(tree[0].Children.size(), 2u);
  EXPECT_EQ(tree[0].Children[0].Caption, "a");
  EXPECT_EQ(tree[0].Children[0].Marker, 3);
  EXPECT_EQ(tree[0].Children[0].Path, home.Path + "Plugins/Synths/a.so");
  EXPECT_EQ(tree[1].Caption, "top");
}

TEST(AppGlobals, LinksCodecsAndOnceOnlySetUp) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  OpenWebLink("example.org");
  OpenWebLink("HTTP://Example.org");
  OpenWebLink("https://example.org");
  // A blank address gives the error box and no link.
  OpenMailLink("   ");
  OpenMailLink("me@example.org");
  EXPECT_EQ(ui->Texts(TKind::Url), (std::vector<std::string>{"http://example.org", "HTTP://Example.org",
                                                             "https://example.org", "mailto:me@example.org"}));
  EXPECT_EQ(ui->Texts(TKind::Error), std::vector<std::string>{"Bad e-mail address ."});
  EXPECT_EQ(CheckCodecLibraries(), 7);
  EXPECT_EQ(ui->Count(TKind::Info), 0u);
  SetCodecLibraryProbe([] { return 1; });
  EXPECT_EQ(CheckCodecLibraries(), 1);
  // Takes the test's probe out again so that it does not outlive this test.
  SetCodecLibraryProbe(nullptr);
  auto info = ui->Texts(TKind::Info);
  ASSERT_EQ(info.size(), 1u);
  EXPECT_NE(info[0].find("The files needed are \r\nVorbis.dll - For en/decoding OGG\r\nLame_Enc.dll - For encoding MP3\r\n"),
            std::string::npos);
  TStartedSystem sys;
  // The started system has already run the set-up, so a second call is turned away with -99.
  EXPECT_EQ(InitApplicationGlobals(), -99);
}
