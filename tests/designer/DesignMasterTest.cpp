/*
 * Drives a TSPMaster through a recording host and a hand-moved clock, checking how it counts locks
 * and edits, times its idle and meter work, passes on controller and host values, and saves and
 * reads designs. The fixture registers the test modules and builds a fresh master for each test. A
 * test then adds modules to the master's list, calls Recompile so that the master knows them,
 * moves the clock with Advance and lets ProcessBlock act on the elapsed time. Nothing waits on
 * real time, so the millisecond limits can be tested exactly.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "base/Streams.h"
#include "base/UiServices.h"
#include "designer/CardSums.h"
#include "designer/CuSignalProcessor.h"
#include "designer/DesignFile.h"
#include "designer/DesignMaster.h"
#include "support/RecordingHost.h"
#include "support/TestModules.h"

using namespace designer_test;

namespace {

// Shared by the tests of this fixture and read by the master through FakeNow. SetUp resets it, so
// no test depends on the time another one left behind.
std::chrono::steady_clock::time_point g_now{};
std::chrono::steady_clock::time_point FakeNow() { return g_now; }
void Advance(int ms) { g_now += std::chrono::milliseconds(ms); }

class DesignMaster : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestModules();
    // The clock is set before the master is built, and one hour above the epoch, so a test can
    // also turn it back without going below zero.
    g_now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    Master = std::make_unique<TSPMaster>(&Host, &FakeNow);
    L = Master->List();
  }
  // The host is declared before the master, which keeps a pointer to it, so the master is
  // destroyed first. L is borrowed from the master and must not be used after the master replaces
  // its list.
  TRecordingHost Host;
  std::unique_ptr<TSPMaster> Master;
  TSPList* L = nullptr;
};

TEST_F(DesignMaster, UpdatesHoldProcessingAndUnlockOnlyWhatTheyLocked) {
  // Locks are compared with the counts at this point, because building the master may already have
  // locked the host.
  const int locks = Host.Locks, unlocks = Host.Unlocks;
  Master->BeginUpdate();
  Master->BeginUpdate();
  Master->EndUpdate();
  EXPECT_TRUE(Master->Held());
  Master->EndUpdate();
  EXPECT_FALSE(Master->Held());
  Master->EndUpdate();  // nothing taken: nothing released
  Master->EndUpdate();
  EXPECT_EQ(Host.Locks - locks, 2);
  EXPECT_EQ(Host.Unlocks - unlocks, 2);
  EXPECT_EQ(Host.Depth, 0);
  // Had the two surplus EndUpdate calls pushed a counter below zero, this single BeginUpdate would
  // not hold processing.
  Master->BeginUpdate();
  EXPECT_TRUE(Master->Held());
  Master->EndUpdate();
}

TEST_F(DesignMaster, EditsCompileOnceAtTheOutermostEnd) {
  const int32_t before = Master->CompileCount();
  Master->BeginEdit();
  Master->BeginEdit();
  Master->EndEdit();
  EXPECT_EQ(Master->CompileCount(), before);
  Master->EndEdit();
  EXPECT_EQ(Master->CompileCount(), before + 1);
  EXPECT_TRUE(Master->Modified);
  EXPECT_EQ(Host.Depth, 0);
}

TEST_F(DesignMaster, TheIdleCheckRunsAtMostEveryFortyOneMilliseconds) {
  auto* reducer = Add<TTestReduction>(*L, kReductionCode);
  Master->Recompile();
  // The idle check walks this list, and Recompile fills it; without the entry the counts below
  // would stay 0 for the wrong reason.
  ASSERT_EQ(Master->IdleModules.size(), 1u);
  Master->ProcessBlock(44);
  EXPECT_EQ(reducer->Checks, 0);
  // 40 ms is one short of the limit; the next single millisecond makes it 41 and releases exactly
  // one check.
  Advance(40);
  Master->ProcessBlock(44);
  EXPECT_EQ(reducer->Checks, 0);
  Advance(1);
  Master->ProcessBlock(44);
  EXPECT_EQ(reducer->Checks, 1);
  g_now -= std::chrono::milliseconds(500);  // a clock that went backwards counts as no time
  Master->ProcessBlock(44);
  EXPECT_EQ(reducer->Checks, 1);
}

TEST_F(DesignMaster, ReductionCountsDoNotGrowWithEveryCompile) {
  Add<TTestReduction>(*L, kReductionCode);
  for (int i = 0; i < 3; ++i) Master->Recompile();
  TSPVoices* voices = L->CurrentVoices();
  // The limit is the number of reporting modules, here one. If compiles added to it, three of them
  // would leave 3, and the single report below could not finish the voice.
  EXPECT_EQ(voices->Voice(0).ReductionLimit, 1);
  Master->NoteOn(60, 100, 0);
  Advance(41);
  Master->ProcessBlock(44);  // one silent report of one module finishes the voice
  EXPECT_EQ(voices->Voice(0).Finished, 1);
}

TEST_F(DesignMaster, AtMostOneMeterPostEvery161Milliseconds) {
  InitPostToGui();
  auto* meter = Add<TTestMeter>(*L, kMeterCode);
  Master->Recompile();
  // 1000 steps of 1 ms hold six whole periods of 161 ms (966 ms). The bounds of 5 and 7 leave room
  // for one post either way.
  for (int ms = 0; ms < 1000; ++ms) {
    Advance(1);
    Master->ProcessBlock(44);
    DeliverPostsToGui();
  }
  EXPECT_GE(Master->MeterPosts, 5);
  EXPECT_LE(Master->MeterPosts, 7);
  EXPECT_EQ(meter->Refreshes, Master->MeterPosts);
  // Without a refresh from the GUI no further post is made.
  const int posts = Master->MeterPosts;
  // Two periods (322 ms) fit into these 400 ms, so the time limit alone would allow a second post.
  // It is held back because the first one has not been delivered.
  for (int ms = 0; ms < 400; ++ms) {
    Advance(1);
    Master->ProcessBlock(44);
  }
  EXPECT_EQ(Master->MeterPosts, posts + 1);
  DeliverPostsToGui();
}

TEST_F(DesignMaster, ControllerAndParameterNumbersReachTheirListeners) {
  auto* cc7 = Add<TTestListener>(*L, kControllerCode);
  auto* ccBad = Add<TTestListener>(*L, kControllerCode);
  auto* rpn5 = Add<TTestListener>(*L, kRpnCode);
  auto* rpnBad = Add<TTestListener>(*L, kRpnCode);
  cc7->Number = 7;
  ccBad->Number = 200;
  rpn5->Number = 5;
  rpnBad->Number = 70000;
  Master->Recompile();
  // Recompile may refresh the listeners itself, so the counters start again from zero here.
  cc7->Refreshes = ccBad->Refreshes = rpn5->Refreshes = rpnBad->Refreshes = 0;
  Master->ControllerChanged(7, 99);
  // A listener exists for number 200, yet it must stay silent, as must the one for RPN 70000.
  // Numbers outside the range are dropped even when a module asks for them.
  Master->ControllerChanged(200, 1);
  Master->ControllerChanged(-1, 1);
  EXPECT_EQ(Master->ControllerValue(7), 99);
  EXPECT_EQ(cc7->Refreshes, 1);
  EXPECT_EQ(ccBad->Refreshes, 0);
  Master->RpnChanged(5, 1234);
  Master->RpnChanged(70000, 1);
  EXPECT_EQ(Master->RpnValue(5), 1234);
  EXPECT_EQ(rpn5->Refreshes, 1);
  EXPECT_EQ(rpnBad->Refreshes, 0);
  Master->NrpnChanged(5, 3);  // no NRPN module: no table
  EXPECT_EQ(Master->NrpnValue(5), -1);
}

TEST_F(DesignMaster, HostValuesNotifyOnChangeAndPitchBendIsClamped) {
  DesignerModules().Register<TStandIn<TTestListener, mcTempo>>();
  DesignerModules().Register<TStandIn<TTestListener, mcPitchBend>>();
  auto* tempo = Add<TTestListener>(*L, mcTempo);
  auto* bend = Add<TTestListener>(*L, mcPitchBend);
  Master->Recompile();
  tempo->Refreshes = bend->Refreshes = 0;
  // 100 is the tempo already in force, so nothing is notified. The two calls that follow each
  // change a value, which gives the count of 2.
  Master->SetTempo(100.0);
  EXPECT_EQ(tempo->Refreshes, 0);
  Master->SetTempo(120.0);
  Master->SetTempoPercent(50.0);
  EXPECT_EQ(tempo->Refreshes, 2);
  Master->SetPitchBend(10000.0);
  EXPECT_EQ(Master->PitchBend, 8191.0);
  Master->SetPitchBend(-9000.0);
  EXPECT_EQ(Master->PitchBend, -8192.0);
  // The clamped value is the same as before, but the listener is still told: three calls, three
  // refreshes.
  Master->SetPitchBend(-9000.0);
  EXPECT_EQ(bend->Refreshes, 3);
}

TEST_F(DesignMaster, QuerySaveAsksOnlyForAModifiedDesign) {
  ScopedHeadlessUi ui;
  EXPECT_TRUE(Master->QuerySave());  // new, untitled, unmodified
  EXPECT_EQ(ui->Count(HeadlessUiServices::TCallKind::YesNoCancel), 0u);
  Master->Modified = true;
  // The answer is queued before the call that asks. Cancel makes QuerySave return false, while No
  // lets the caller go on without saving.
  ui->QueueYesNoCancel(TUiAnswer::Cancel);
  EXPECT_FALSE(Master->QuerySave());
  ui->QueueYesNoCancel(TUiAnswer::No);
  EXPECT_TRUE(Master->QuerySave());
  ASSERT_EQ(ui->Texts(HeadlessUiServices::TCallKind::YesNoCancel).size(), 2u);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::YesNoCancel)[0], "Save changes to Plugin - \"Untitled.scd\" ?");
}

TEST_F(DesignMaster, ReinitialisingTellsTheHost) {
  Host.Messages.clear();
  Master->Reinitialize();
  EXPECT_NE(std::find(Host.Messages.begin(), Host.Messages.end(), kHostPortsChanged), Host.Messages.end());
  EXPECT_NE(std::find(Host.Messages.begin(), Host.Messages.end(), kHostStructureChanged), Host.Messages.end());
}

struct TMappingCase {
  int32_t Kind;
  int32_t Number;
  int32_t ExpectedNumber;
};

TEST_F(DesignMaster, MidiMappingsKeepTheirKind) {
  auto* m = Add<TCuSignalProcessor>(*L, kMultiplyCode);
  // Taken once for all rows. That holds because the loop passes local copies and stores no mapping
  // in the module, so the first free number does not move.
  const int32_t free = L->FirstFreeMidiNumber();
  const TMappingCase cases[] = {{176, 200, free}, {176, 127, 127}, {20, 16383, 16383}, {21, 20000, free},
                                {160, 300, 300},  {208, -1, free},  {224, 1, free},     {99, 128, free}};
  for (const auto& c : cases) {
    int32_t number = c.Number, kind = c.Kind;
    // Both arguments are passed by reference. A number out of range for its kind becomes the free
    // one, as 200 does for kind 176, while 127 stays; the kind is never altered.
    m->ValidateMidiMapping(number, kind);
    EXPECT_EQ(kind, c.Kind);
    EXPECT_EQ(number, c.ExpectedNumber) << c.Kind << " " << c.Number;
  }
}

}  // namespace

// A design read from a stream keeps the plug-in id it was stored with, even an
// empty one, so a save writes back what was read; only a new design gets one.
TEST_F(DesignMaster, AReadDesignKeepsItsStoredPluginIdAndANewOneGetsOne) {
  Master->NewDesign();
  ASSERT_NE(Master->List(), nullptr);
  EXPECT_EQ(Master->List()->PluginId.size(), 4u);
  // An empty id differs from what a new design gets, so an id made up while reading would show in
  // the second save.
  Master->List()->PluginId.clear();
  TMemoryStream first;
  WriteDesign(first, *Master->List());
  // Writing leaves the position at the end; reading has to start from the first byte.
  first.SetPosition(0);
  Master->ReadDesignStream(first, "in song");
  EXPECT_EQ(Master->List()->PluginId, "");
  TMemoryStream second;
  WriteDesign(second, *Master->List());
  EXPECT_EQ(second.Bytes(), first.Bytes());
}
