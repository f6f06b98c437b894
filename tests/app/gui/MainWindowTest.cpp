/*
 * Starts the whole program on its real main window, with a home folder and headless dialog
 * services per run, and checks menus, settings, the save question and the link to the program's
 * options. Every test keeps the same order: home and dialogs first, then the window in an inner
 * block, InitWholeSystem before anything is read from it, and close() before the block ends.
 * ShutdownSequence and FinalizeUnits follow once the window is destroyed. The home and the dialog
 * services outlive the window, so written files and recorded calls can still be checked at the
 * end.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <filesystem>

#include "../StartedSystem.h"
#include "app/DeltaApplication.h"
#include "app/MenuCommands.h"
#include "app/Project.h"
#include "app/ProjectList.h"
#include "sequencer/Sequencer.h"
#include "app/StartupSequence.h"
#include "base/UiServices.h"
#include "app/gui/MainWindow.h"
#include "app/gui/SplashWindow.h"
#include "views/ControllerLaneModel.h"
#include "views/NotationToolBarModel.h"
#include "engine/AudioLock.h"
#include "synthesis/SampleReaders.h"

TEST(MainWindow, BuildsWithItsMenusAndShutsDownCleanly) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w({"song one.cmc", "two"});
    ASSERT_TRUE(w.InitWholeSystem());
    ASSERT_NE(GlobalApp, nullptr);
    EXPECT_EQ(AAForm_Main, &w);
    EXPECT_EQ(w.CommandLine, "song one.cmc two");
    EXPECT_TRUE(w.Wired);
    EXPECT_EQ(w.LayoutValue, 250);
    EXPECT_EQ(SplashWindow(), nullptr);  // closed once the start-up is done
    QStringList titles;
    for (QAction* a : w.menuBar()->actions()) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"File", "Edit", "Track", "View", "Transport", "Project", "Options", "AudioX", "Window",
                                   "Tools", "Help"}));
    // Commands of subsystems not built yet are there but disabled.
    for (const char* p : {"Edit/Nothing to undo"}) {
      QAction* a = w.FindAction(p);
      ASSERT_NE(a, nullptr) << p;
      EXPECT_FALSE(a->isEnabled()) << p;
    }
    for (const char* p : {"File/Exit", "Help/About...", "Options/Change Audio Work Folder", "Tools/Beat Calculator",
                          "File/New Audio File...", "View/Synth"})
      EXPECT_TRUE(w.FindAction(p)->isEnabled()) << p;
    QMenu* channels = w.FindAction("Options/PC Keyboard Channel")->menu();
    ASSERT_EQ(channels->actions().size(), 16);
    EXPECT_EQ(channels->actions()[15]->text(), "16");
    // The setting counts from zero while the captions count from one: the item at index 15 reads
    // "16", and the one at index 3 stores 3. The same 3 is looked for as CHANNEL=3 in the settings
    // file below.
    channels->actions()[3]->trigger();
    EXPECT_EQ(PCKeyboardChannelSetting(), 3);
    w.show();
    QApplication::processEvents();
    EXPECT_FALSE(w.FindAction("Window")->isVisible());
    EXPECT_EQ(w.height(), 110);
    EXPECT_TRUE(w.close());
  }
  // The window's destructor ran at the end of the block, and the global pointer must not outlive
  // it.
  EXPECT_EQ(AAForm_Main, nullptr);
  ShutdownSequence();
  FinalizeUnits();
  EXPECT_FALSE(AudioLocksExist());
  // The length 2 is given because the expected bytes include a zero, at which a plain C string
  // would end. 0xFA is 250, the LayoutValue seen above, with the low byte first.
  EXPECT_EQ(home.Read("System/Config/envLayout.env"), std::string("\xFA\x00", 2));
  EXPECT_NE(home.Read("System/Zarvo_L.ini").find("CHANNEL=3"), std::string::npos);
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

// The samplers' default quality comes from its setting at start-up; picking
// one in the menu sets it and writes the setting.
TEST(MainWindow, SoundFontQualityFollowsItsSettingAndTheMenu) {
  TProgramHome home;
  // Written before InitWholeSystem, because the start-up reads the setting; later it would have no
  // effect on the first check.
  home.Write("System/Zarvo_L.ini", "[GLOBAL]\nSOUNDFONTINTERPX=5\n");
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    EXPECT_EQ(DefaultQuality.load(), 5);
    QMenu* menu = w.FindAction("Options/Default Soundfont Interp Quality")->menu();
    ASSERT_NE(menu, nullptr);
    // The menu position is one less than the quality: quality 5 is checked at index 4, and index 2
    // sets quality 3.
    EXPECT_TRUE(menu->actions()[4]->isChecked());
    menu->actions()[2]->trigger();  // "Point3"
    EXPECT_EQ(DefaultQuality.load(), 3);
    EXPECT_TRUE(menu->actions()[2]->isChecked());
    EXPECT_FALSE(menu->actions()[4]->isChecked());
    EXPECT_TRUE(w.close());
  }
  ShutdownSequence();
  FinalizeUnits();
  EXPECT_NE(home.Read("System/Zarvo_L.ini").find("SOUNDFONTINTERPX=3"), std::string::npos);
  // DefaultQuality is a global that outlives the window, so the 3 picked here would otherwise
  // carry over to later tests in the same process.
  DefaultQuality = 2;
}

// Closing the main window with an unsaved song asks first: Yes saves it, No
// lets it go, Cancel keeps the window (and the song) open.
TEST(MainWindow, CloseAsksToSaveAChangedSong) {
  struct TCase {
    TUiAnswer Answer;
    bool Closes;
    bool Written;
  };
  for (const TCase& c : {TCase{TUiAnswer::Yes, true, true}, TCase{TUiAnswer::No, true, false},
                         TCase{TUiAnswer::Cancel, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.Answer));
    // A new home for each answer: the file saved in the Yes case can't make the exists() check of
    // the No or Cancel case true.
    TProgramHome home;
    ScopedHeadlessUi ui;
    const std::string song = home.Path + "closing.cmc";
    {
      TAAForm_Main w;
      ASSERT_TRUE(w.InitWholeSystem());
      ASSERT_TRUE(GlobalProjects && GlobalProjects->Count() == 1);
      auto* project = dynamic_cast<TCustomDeltaProject*>(GlobalProjects->Get(0));
      ASSERT_NE(project, nullptr);
      TSequencer& seq = *project->Sequencer();
      // Marks the song as changed without editing it, which is enough to bring up the question on
      // close.
      seq.Modified = 1;
      ui->QueueYesNoCancel(c.Answer);
      ui->QueueText(song);  // the untitled song's name, when it is saved
      w.show();
      EXPECT_EQ(w.close(), c.Closes);
      // Counted before the second close further down, which asks again in the Cancel case.
      EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::YesNoCancel), 1u);
      EXPECT_EQ(std::filesystem::exists(song), c.Written);
      if (!c.Closes) {
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(seq.Modified, 1);
        // Asked again, No lets it close.
        ui->QueueYesNoCancel(TUiAnswer::No);
        EXPECT_TRUE(w.close());
      }
    }
    ShutdownSequence();
    FinalizeUnits();
    EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
  }
}

// The piano roll's precision button and the controller lanes read and write the
// program's option (a byte); the window's end unlinks them.
TEST(MainWindow, ControllerPrecisionIsTheProgramsOption) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TAAForm_Main w;
    ASSERT_TRUE(w.InitWholeSystem());
    ASSERT_NE(GlobalApp, nullptr);
    GlobalApp->Options.CtrlPrecision = 16;
    EXPECT_EQ(notebar::ControllerPrecision(), 16);
    EXPECT_EQ(ControllerDrawPrecision(), 16);
    struct TCase {
      int32_t Stored;
      uint8_t Option;
    };
    // Stored values are held to 1..255 so that they fit the byte: 1000 becomes 255, where a bare
    // cast would give 232 (1000 - 3 * 256), and 0 is raised to 1.
    for (const TCase& c : {TCase{32, 32}, TCase{1000, 255}, TCase{0, 1}}) {
      notebar::StoreControllerPrecision(c.Stored);
      EXPECT_EQ(GlobalApp->Options.CtrlPrecision, c.Option) << c.Stored;
      EXPECT_EQ(ControllerDrawPrecision(), c.Option) << c.Stored;
    }
    EXPECT_TRUE(w.close());
  }
  // The program object outlives the window, so its option can still be changed here to see whether
  // anything reads it.
  EXPECT_NE(GlobalApp, nullptr);
  // EXPECT_NE doesn't stop the test, so the pointer is tested again before it is used.
  if (GlobalApp) {
    GlobalApp->Options.CtrlPrecision = 9;
    // The last precision stored was 1, so a 9 here could only come through a link that is still in
    // place.
    EXPECT_NE(notebar::ControllerPrecision(), 9);
  }
  ShutdownSequence();
  FinalizeUnits();
}
