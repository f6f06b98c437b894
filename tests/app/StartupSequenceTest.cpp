/*
 * Checks the program's start-up and shutdown tables, then runs real headless starts against a
 * program folder made for the test. Those tests declare the folder first, the headless user
 * interface next and the started system last. Destruction runs the other way, so the shutdown
 * still finds its folder and can still report. The inner scopes matter too: leaving one runs the
 * shutdown, and the lines after it look at what that shutdown saved, freed or logged. Globals such
 * as GlobalApp are shared by the whole process, so a test must leave them shut down for the next
 * one.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "StartedSystem.h"
#include "app/AppGlobals.h"
#include "app/DeltaApplication.h"
#include "base/GlobalSettings.h"
#include "base/Paths.h"
#include "plugin/PluginScan.h"
#include "base/ProcessMutex.h"
#include "app/ProjectList.h"
#include "sequencer/Sequencer.h"
#include "app/StartupSequence.h"
#include "audio/WaveFile.h"
#include "audio/unitMidiTrackStream.h"
#include "dsp/DSPCurves.h"
#include "engine/DSPBase.h"
#include "ui/SkinThemes.h"
#include "ui/xsMusic.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "base/DataFolderTree.h"
#include "base/TraceLog.h"

using TKind = HeadlessUiServices::TCallKind;

TEST(StartupSequence, TableHoldsThe34StepsInOrder) {
  const auto& steps = StartupSteps();
  ASSERT_EQ(steps.size(), 34u);
  // Number counts from 1 while the index counts from 0, so steps[9] must carry Number 10. The log
  // lines print this number.
  for (size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i].Number, static_cast<int>(i) + 1);
  EXPECT_STREQ(steps[0].Name, "InitFastListUnit");
  EXPECT_STREQ(steps[9].Name, "InitApplicationGlobals");
  EXPECT_STREQ(steps[33].Name, "InitSamplerEngine");
  EXPECT_STREQ(LateShutdownSteps().back().Name, "FreeAudioLocks");
}

// Every step runs its unit's routine, or says why Linux has nothing for it to do.
TEST(StartupSequence, EveryStepRunsOrSaysWhyItHasNothingToDo) {
  for (const auto* list : {&StartupSteps(), &EarlyShutdownSteps(), &LateShutdownSteps()})
    for (const auto& s : *list)
      if (!s.Run) {
        // This has to be an ASSERT: the next line builds a std::string from the pointer, which is
        // undefined for null.
        ASSERT_NE(s.NotNeeded, nullptr) << s.Name;
        // rfind with start 0 can match at the beginning only, so this is a prefix test.
        EXPECT_EQ(std::string(s.NotNeeded).rfind("not needed here: ", 0), 0u) << s.Name;
      }
  // The loop above would also accept this step with a mere reason text; here it must have a
  // routine.
  for (const char* unit : {"RegisterMidiTrackClipboardFormat"}) {
    const auto& steps = StartupSteps();
    auto it = std::find_if(steps.begin(), steps.end(), [&](const TStartupStep& s) { return std::string(s.Name) == unit; });
    ASSERT_NE(it, steps.end());
    EXPECT_NE(it->Run, nullptr) << unit;
  }
}

TEST(StartupSequence, AFreshStartTakesTheTrackClipboardFormatAndLogsEachIdleStep) {
  TProgramHome home;
  // Written before the start, since the log has to be on from the first step.
  home.Write("System/Zarvo_L.ini", "[DEBUG]\nDEBUGLOG=1\n");
  ScopedHeadlessUi ui;
  std::vector<std::string> lines;
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    EXPECT_NE(MidiTrackClipboardFormat(), 0);
    // The shutdown is done by hand here instead of by the destructor, because the log lines have
    // to be fetched after ShutdownSequence has logged the late steps and before FinalizeUnits.
    ShutdownAll();
    ShutdownSequence();
    lines = TraceLogLines();
    FinalizeUnits();
    // Keeps the destructor of sys from shutting down a second time.
    sys.Started = false;
  }
  size_t slots = 0, idle = 0;
  for (const std::string& l : lines) {
    // Counts table slots by how a line begins. A slot with nothing to do still logs its line, so
    // it counts here and again as idle below.
    if (l.rfind("STARTUP ", 0) == 0 || l.rfind("SHUTDOWN EARLY ", 0) == 0 || l.rfind("SHUTDOWN LATE ", 0) == 0) ++slots;
    if (l.find(" (not needed here)") != std::string::npos) ++idle;
  }
  // 34 start-up, 5 early and 10 late shutdown steps make 49 slots; 7 of them are idle.
  EXPECT_EQ(slots, 34u + 5u + 10u);
  EXPECT_EQ(idle, 7u);
  EXPECT_EQ(ui->Count(TKind::Error), 0u);
}

TEST(StartupSequence, FirstStartBuildsTheProgramFolderAndOptionsSurviveARestart) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    ASSERT_TRUE(GlobalApp);
    EXPECT_TRUE(AudioLocksExist());
    for (const char* f : {"System/Config", "Work/Wave/temp", "Work/Wave/offline", "Synth/Designs/FX/Reverb",
                          "SeqPresets/Chords", "SamplerBanks", "Templates", "SynthConfig"})
      EXPECT_TRUE(home.Exists(f)) << f;
    EXPECT_EQ(home.Read("System/3.03"), "5170629018736604-lpqzamcv-tag817");
    EXPECT_EQ(home.Read("System/session.prev"), "SESSION0");
    EXPECT_NE(home.Read("System/Zarvo_L.ini").find("PROJECTPATH=" + home.Path + "Projects"), std::string::npos);
    EXPECT_TRUE(home.Exists("System/Config/envVstPath.pth"));
    // A fresh folder has no marker yet: that is no failure to report.
    EXPECT_EQ(ui->Count(TKind::Info), 0u);
    EXPECT_EQ(ui->Count(TKind::Error), 0u);
    EXPECT_FALSE(GlobalApp->LastSessionClosed);
    // The wave editor's work files stay in the user's own folder.
    EXPECT_EQ(WaveFileFolders().TempFolder, home.Path + "Work/Wave/temp/");
    EXPECT_EQ(WaveFileFolders().ClipboardFile, home.Path + "Work/Wave/clipbfile.wav");
    // A new folder looks for VST plug-ins where Linux keeps them, then in its own folder.
    EXPECT_TRUE(GlobalApp->FirstStart);
    std::vector<std::string> system;
    // The system list's entries end in one character more than the stored ones, so it is cut off
    // before comparing.
    for (const std::string& f : VstPathList()) system.push_back(f.substr(0, f.size() - 1));
    ASSERT_NE(GlobalPaths(), nullptr);
    const std::vector<std::string>& vst = *GlobalPaths()->GetList(pkVst);
    // std::equal below reads system.size() entries from vst without knowing where vst ends, so a
    // shorter list must stop the test here. Extra entries after the system folders are allowed.
    ASSERT_GE(vst.size(), system.size());
    EXPECT_TRUE(std::equal(system.begin(), system.end(), vst.begin()));
    // Changed in memory only. The shutdown at the end of this scope writes both values, and the
    // second start has to read them back from the file.
    GlobalApp->Options.NumUndos = 77;
    GlobalApp->Options.WaveXZoomValue = 2.5f;
  }
  EXPECT_FALSE(AudioLocksExist());
  EXPECT_EQ(GlobalApp, nullptr);
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    EXPECT_EQ(GlobalApp->Options.NumUndos, 77);
    EXPECT_EQ(GlobalApp->Options.WaveXZoomValue, 2.5f);
    EXPECT_FALSE(GlobalApp->LastSessionClosed);
    EXPECT_FALSE(GlobalApp->FirstStart);
    // The same ui object has served both starts, so this covers the first one as well.
    EXPECT_EQ(ui->Count(TKind::Info), 0u);
  }
}

TEST(StartupSequence, GarbageSettingsStartWithDefaultsAndAWarning) {
  TProgramHome home;
  std::string garbage =
      "\x7f\x45\x4c\x46 binary junk\n[SEQ]\nNumUndos=abc\nWaveXZoomValue=wide\nCTRLPRECISION=300\nno equals sign\n"
      "[APP\nfForceDirs=0\n";
  home.Write("System/Zarvo_L.ini", garbage);
  ScopedHeadlessUi ui;
  TStartedSystem sys;
  ASSERT_TRUE(sys.Started);
  // "abc" and "wide" are not numbers, so both options keep their defaults, 50 and 1.0.
  // CTRLPRECISION=300 does parse and is taken as 300 - 256 = 44.
  EXPECT_EQ(GlobalApp->Options.NumUndos, 50);
  EXPECT_EQ(GlobalApp->Options.WaveXZoomValue, 1.0f);
  EXPECT_EQ(GlobalApp->Options.CtrlPrecision, 44);  // 300 cut to 8 bits
  EXPECT_TRUE(GlobalApp->Options.ForceDirs);        // under the broken header
  auto infos = ui->Texts(TKind::Info);
  ASSERT_EQ(infos.size(), 1u);
  EXPECT_EQ(infos[0], SettingsWarningText(home.Path + "System/Zarvo_L.ini", 4, true));
  // The damaged file is kept byte for byte under a second name, because the shutdown saves the
  // options over the original.
  EXPECT_EQ(home.Read("System/Zarvo_L.ini.bad"), garbage);
}

TEST(StartupSequence, TraceLogShowsStartupAndShutdownInOrder) {
  TProgramHome home;
  home.Write("System/Zarvo_L.ini", "[DEBUG]\nDEBUGLOG=1\n");
  ScopedHeadlessUi ui;
  {
    TStartedSystem sys;
    ASSERT_NE(GlobalProjects, nullptr);
    ASSERT_EQ(GlobalProjects->Count(), 1);
    EXPECT_NE(CurrentSequencer, nullptr);
  }
  EXPECT_EQ(GlobalProjects, nullptr);
  // Read after the scope has ended, so that the shutdown lines are in the file too.
  std::string log = home.Read("Zarvo Log.txt");
  std::vector<std::string> want;
  for (const auto& s : StartupSteps())
    want.push_back("STARTUP " + std::to_string(s.Number) + " : " + s.Name);
  for (const char* s : {"ENGINE CLIENT registered", "PROJECT created (1)", "SHUTDOWN 1 : ShutdownEarlyUnits",
                        "SHUTDOWN 2 : FreeProjects", "PROJECTS freed", "SHUTDOWN 3 : SaveOptions",
                        "SHUTDOWN 6 : UnregisterEngineClient", "ENGINE CLIENT unregistered",
                        "SHUTDOWN 6 : DoneSamplerEngine",
                        "SHUTDOWN 8 : AudioPathMutex(False)", "SHUTDOWN 9 : CloseInstanceMutex",
                        "SHUTDOWN 10 : ShutdownSequence", "SHUTDOWN LATE 10 : FreeAudioLocks"})
    want.push_back(s);
  // Each search begins where the last match ended. That proves the order and not just the presence
  // of the lines, while other lines may stand in between.
  size_t pos = 0;
  for (const auto& w : want) {
    size_t at = log.find(w, pos);
    ASSERT_NE(at, std::string::npos) << w << "\n" << log;
    pos = at + w.size();
  }
  // The search above also matches a line that goes on with the idle note, so step 5 needs this
  // check to show that it ran its routine.
  EXPECT_EQ(log.find("STARTUP 5 : InitMidiHelpers (not needed here)"), std::string::npos);
}

// Tables are built by their start-up steps, never later on the audio thread.
TEST(StartupSequence, UnitTablesAreReadyRightAfterStartup) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  // An earlier start in this process may have left the tables built. Freeing them first makes sure
  // that the start below is what builds them.
  FreeSharedDspTables();
  FreeChordTable();
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    EXPECT_TRUE(SharedDspTablesReady());
    EXPECT_FALSE(ChordTable.empty());
    ASSERT_NE(AudioRateContext, nullptr);
    EXPECT_EQ(AudioRateContext->SamplesPerMs, 44);
    ASSERT_NE(ControlRateContext, nullptr);
    EXPECT_EQ(ControlRateContext->ControlRate, 10000);
    ASSERT_NE(Themes.get(), nullptr);
    EXPECT_EQ(Themes->Count(), 5);
  }
  EXPECT_FALSE(SharedDspTablesReady());
  EXPECT_TRUE(ChordTable.empty());
  EXPECT_EQ(Themes.get(), nullptr);
}

TEST(StartupSequence, SecondInstanceIsRefusedAndTouchesNothing) {
  TProgramHome home;
  int go[2], result[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(result), 0);
  // Forked before the first start, so the child inherits none of its locks or globals. The pipe
  // "go" holds the child back until the first instance runs; "result" brings its report home.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The second start: waits until the first runs, then tries to start.
    char c;
    // The child leaves through _exit, which skips the destructors and exit handlers it copied from
    // the parent. Codes 3 and 4 tell a failed wait from a failed report.
    if (read(go[0], &c, 1) != 1) _exit(3);
    HeadlessUiServices ui;
    InstallUiServices(&ui);
    bool started = InitWholeSystemHeadless();
    std::string report = (started ? "started|" : "refused|");
    for (const auto& t : ui.Texts(TKind::Error)) report += t + "|";
    // The total of all user interface calls: 1 means the error message was shown and nothing else.
    report += std::to_string(ui.Calls().size());
    ssize_t n = write(result[1], report.data(), report.size());
    _exit(n > 0 ? 0 : 4);
  }
  ScopedHeadlessUi ui;
  TStartedSystem first;
  ASSERT_TRUE(first.Started);
  home.Write("Work/Wave/temp/take1.wav", "first instance's recording");
  // Taken when the first instance is up and its recording is written, so a difference found later
  // comes from the second start.
  auto before = home.Snapshot();
  ASSERT_EQ(write(go[1], "g", 1), 1);
  int status = 0;
  // Waiting before reading cannot block, since the short report fits into the pipe's buffer.
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Zero-filled and read one byte short, so the text is terminated whatever its length.
  char buf[512] = {};
  ssize_t n = read(result[0], buf, sizeof buf - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buf), "refused|ZarvoNew is already running - You can't start it twice !|1");
  EXPECT_EQ(home.Snapshot(), before);
  for (int fd : {go[0], go[1], result[0], result[1]}) close(fd);
}

TEST(StartupSequence, TempFolderIsEmptiedOnlyWhenItIsOursAndNoOneElseRuns) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  // Another process of this program folder holds the audio path: keep its temp files.
  home.Write("Work/Wave/temp/busy.wav", "x");
  {
    // The lock is held by this same process, but through an object of its own, which the start
    // must count as another user of the folder.
    TSharedProcessLock other;
    other.Join(kAudioPathMutexName, nullptr);
    { TStartedSystem sys; }
    EXPECT_TRUE(home.Exists("Work/Wave/temp/busy.wav"));
  }
  { TStartedSystem sys; }
  EXPECT_FALSE(home.Exists("Work/Wave/temp/busy.wav"));

  // A temp folder that is a link to somewhere else is never emptied.
  char tmpl[] = "/tmp/zarvo-elsewhere-XXXXXX";
  // mkdtemp writes the final name into its argument, hence the writable array.
  std::string elsewhere = mkdtemp(tmpl);
  std::ofstream(elsewhere + "/precious.txt") << "keep";
  // The real folder has to go first: creating the link throws if the name is taken.
  std::filesystem::remove_all(home.Path + "Work/Wave/temp");
  std::filesystem::create_directory_symlink(elsewhere, home.Path + "Work/Wave/temp");
  { TStartedSystem sys; }
  EXPECT_TRUE(std::filesystem::exists(elsewhere + "/precious.txt"));
  std::filesystem::remove_all(elsewhere);
}

TEST(StartupSequence, BatchRunSharesTheFolderAndWritesNoSettings) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  { TStartedSystem sys; }
  std::string settings = home.Read("System/Zarvo_L.ini");
  // The flag outlives the started system. It is set before the start and cleared after the scope,
  // because the shutdown, where options are saved, must still see it.
  SetBatchRun(true);
  {
    TStartedSystem sys;
    ASSERT_TRUE(sys.Started);
    EXPECT_FALSE(InstanceMutexHeld());
    // A normal shutdown would save this 3, as the restart test shows for 77; after a batch run the
    // file must be unchanged.
    GlobalApp->Options.NumUndos = 3;
  }
  SetBatchRun(false);
  EXPECT_EQ(home.Read("System/Zarvo_L.ini"), settings);
}

// A take a crash left in the temp folder moves to the recordings folder with
// its sizes set, and the user hears about it once; an empty take is dropped.
TEST(StartupSequence, TakesLeftByACrashAreRecoveredOnce) {
  TProgramHome home;
  ScopedHeadlessUi ui;
  std::string take = "RIFF";
  // Both size fields stay zero, as in a file whose recording was never finished.
  take.append(4, '\0');
  take += "WAVEfmt ";
  const unsigned char fmt[] = {16, 0, 0, 0, 1, 0, 2, 0, 0x44, 0xAC, 0, 0, 0x10, 0xB1, 2, 0, 4, 0, 16, 0};
  take.append(reinterpret_cast<const char*>(fmt), sizeof fmt);
  take += "data";
  take.append(4, '\0');
  // Copied before the samples are added, so this take is a header with no sound.
  const std::string header = take;
  take.append(4000, '\x11');
  home.Write("Work/Wave/temp/RecordTake1.wav", take);
  home.Write("Work/Wave/temp/RecordTake2.wav", header);
  { TStartedSystem sys; }
  EXPECT_TRUE(home.Exists("Work/Wave/Recordings/RecordTake1.wav"));
  EXPECT_FALSE(home.Exists("Work/Wave/Recordings/RecordTake2.wav"));
  EXPECT_FALSE(home.Exists("Work/Wave/temp/RecordTake1.wav"));
  std::ifstream in(home.Path + "Work/Wave/Recordings/RecordTake1.wav", std::ios::binary);
  std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Recovery fills in the sizes and neither adds nor cuts bytes: 44 of header and 4000 of samples.
  // The check also keeps the memcpy below inside the data.
  ASSERT_EQ(back.size(), take.size());
  uint32_t dataSize = 0;
  // The data size sits at byte 40: 4 + 4 + 8 + 20 + 4 bytes come before it.
  std::memcpy(&dataSize, back.data() + 40, 4);
  EXPECT_EQ(dataSize, 4000u);
  const auto infos = ui->Texts(TKind::Info);
  EXPECT_EQ(std::count_if(infos.begin(), infos.end(),
                          [](const std::string& t) { return t.find("recovered") != std::string::npos; }),
            1);
  { TStartedSystem sys; }
  const auto again = ui->Texts(TKind::Info);
  // The texts of both starts are in this list, so a count that is still 1 means the second start
  // said nothing.
  EXPECT_EQ(std::count_if(again.begin(), again.end(),
                          [](const std::string& t) { return t.find("recovered") != std::string::npos; }),
            1);
}
