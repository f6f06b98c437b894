/*
 * Feeds MIDI events to a test card through MidiIn and checks what its parameters, state and hook
 * records show. On an active card MidiIn only queues; the next block drains the queue in order and
 * routes controllers through the card's map to parameters, internal functions or the unmapped
 * hook. An inactive card handles an event inside MidiIn itself. The queue is filled from one
 * thread and emptied by another, while edits of the map are made under the audio lock.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "TestCard.h"
#include "base/RealTime.h"

namespace {

TEST(CardMidiTest, NoteFromAnotherThreadReachesNoteOnAtTheNextBlock) {
  TTestCard card(kCategoryInstrument);
  // Joining before the checks means the event is already queued, so an empty Notes shows that
  // MidiIn itself plays nothing.
  std::thread producer([&] { card.MidiIn(Ev(144, 60, 100, 3)); });
  producer.join();
  EXPECT_TRUE(card.Notes.empty());  // queued, not played
  RunBlock(card);
  ASSERT_EQ(card.Notes.size(), 1u);
  EXPECT_EQ(card.Notes[0].Status, 144);
  EXPECT_EQ(card.Notes[0].Data1, 60);
  EXPECT_EQ(card.QueuedEvents(), 0);
}

// A note-on (144) with velocity 0 arrives as a note-off (128). The key 61 and the channel 5, which
// travels in a field of its own, must survive the change.
TEST(CardMidiTest, VelocityZeroIsANoteOff) {
  TTestCard card(kCategoryInstrument);
  card.MidiIn(Ev(144, 61, 0, 5));
  RunBlock(card);
  ASSERT_EQ(card.Notes.size(), 1u);
  EXPECT_EQ(card.Notes[0].Status, 128);
  EXPECT_EQ(card.Notes[0].Data1, 61);
  EXPECT_EQ(card.Notes[0].Data2, 0);
  EXPECT_EQ(card.Notes[0].Channel, 5);
}

// The age of the queue is measured from the last flush, stamped at 1000. At 21000 the difference
// is 20000, which is not above the limit, so the third event joins the first two. At 21001 the old
// events are thrown away before the new one is stored, which leaves a count of 1.
TEST(CardMidiTest, AStaleQueueStartsAgainAfterTwentySeconds) {
  TTestCard card(kCategoryInstrument);
  gFakeNowMs = 1000;
  card.Clock = FakeClockMs;
  RunBlock(card);  // stamps the flush at 1000
  card.MidiIn(Ev(144, 60, 90));
  card.MidiIn(Ev(144, 62, 90));
  gFakeNowMs = 1000 + 20000;  // exactly 20 s: still kept
  card.MidiIn(Ev(144, 64, 90));
  EXPECT_EQ(card.QueuedEvents(), 3);
  gFakeNowMs = 1000 + 20001;
  card.MidiIn(Ev(144, 65, 90));
  EXPECT_EQ(card.QueuedEvents(), 1);
  // A clock that reads earlier than the stamp does not count.
  gFakeNowMs = 0;
  card.MidiIn(Ev(144, 66, 90));
  EXPECT_EQ(card.QueuedEvents(), 2);
  RunBlock(card);
  ASSERT_EQ(card.Notes.size(), 2u);
  EXPECT_EQ(card.Notes[0].Data1, 65);
}

TEST(CardMidiTest, TwoTargetsOnOneControllerApplyInOrder) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    // Clearing the slot first leaves just these two targets on controller 20, whatever the card's
    // own map had there.
    card.ControllerMap().ClearMappings(176, 20);
    card.ControllerMap().AddMapping(176, kTargetParameter, TTestCard::kCutoff, 20);
    card.ControllerMap().AddMapping(176, kTargetParameter, TTestCard::kVoices, 20);
  }
  card.CtrlCalls.clear();
  card.MidiIn(Ev(176, 20, 127));
  RunBlock(card);
  EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), 127);
  // The same 127 is scaled to the range of each target: 127 for the cutoff, 16 for the voices.
  EXPECT_EQ(card.GetParamInt(TTestCard::kVoices), 16);
  const auto cut = std::find(card.CtrlCalls.begin(), card.CtrlCalls.end(), TTestCard::kCutoff);
  const auto voices = std::find(card.CtrlCalls.begin(), card.CtrlCalls.end(), TTestCard::kVoices);
  ASSERT_NE(cut, card.CtrlCalls.end());
  EXPECT_LT(cut, voices);
}

TEST(CardMidiTest, EmptyListGoesToTheUnmappedHookAndNoListIsDropped) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    card.ControllerMap().ClearMappings(176, 30);
    card.ControllerMap().AddMapping(176, kTargetParameter, TTestCard::kCutoff, 30);
    // Deleting the last target leaves controller 30 with a slot whose list is empty, while
    // ClearMappings leaves controller 31 with no slot. The first goes to the unmapped hook, the
    // second is dropped.
    card.ControllerMap().DeleteMapping(176, 30, 0);
    card.ControllerMap().ClearMappings(176, 31);
  }
  card.MidiIn(Ev(176, 30, 5));
  card.MidiIn(Ev(176, 31, 5));  // no slot
  RunBlock(card);
  ASSERT_EQ(card.Unmapped.size(), 1u);
  EXPECT_EQ(card.Unmapped[0].Data1, 30);
}

TEST(CardMidiTest, PressureValuesComeFromTheirFields) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    card.ControllerMap().ClearMappings(208, 0);
    card.ControllerMap().AddMapping(208, kTargetParameter, TTestCard::kCutoff, 0);
  }
  // Reading data2 here would give a cutoff of 0 instead of 127. For key pressure the fields swap
  // roles: data1 picks the entry and 127 in data2 becomes 1.0.
  card.MidiIn(Ev(208, 127, 0));  // channel pressure: value in data1
  card.MidiIn(Ev(160, 40, 127));  // key pressure: key 40, value in data2
  RunBlock(card);
  EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), 127);
  EXPECT_DOUBLE_EQ(card.KeyPressureValues[40], 1.0);
  ASSERT_EQ(card.PressedKeys.size(), 1u);
  EXPECT_EQ(card.PressedKeys[0], 40);
}

TEST(CardMidiTest, PassThroughOnlyReportsModeAndBend) {
  TTestCard card;
  card.PassThroughOption = true;
  // Setting PassThroughOption alone changes nothing yet; PassThrough follows when the routing is
  // worked out again.
  card.ResetControllerMap();  // detect routing takes the option
  ASSERT_TRUE(card.PassThrough);
  {
    TAudioLockGuard lock;
    card.ControllerMap().AddMapping(176, kTargetInternal, 126, 126);
    card.ControllerMap().AddMapping(176, kTargetInternal, 127, 127);
  }
  // The voices are set and a block is run before the records are cleared, so Changed holds only
  // what the four messages below report.
  card.SetParamValue(TTestCard::kVoices, 8);
  RunBlock(card);
  card.ClearRecords();
  card.MidiIn(Ev(176, 126, 127));
  card.MidiIn(Ev(176, 127, 127));
  card.MidiIn(Ev(224, 0, 4000));
  card.MidiIn(Ev(20, 0, 256));  // RPN 0: bend range
  RunBlock(card);
  EXPECT_EQ(card.GetParamInt(TTestCard::kVoices), 8);
  EXPECT_EQ(card.PitchBendUpdates, 0);
  // The messages are reported as functions 126, 127, 130 and 131, yet the voices stay at 8 and no
  // bend is computed.
  for (int f : {126, 127, 130, 131})
    EXPECT_NE(std::find(card.Changed.begin(), card.Changed.end(), f), card.Changed.end()) << f;
}

TEST(CardMidiTest, MonoAndPolyModeDriveThePolyphonyParameter) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    card.ControllerMap().AddMapping(176, kTargetInternal, 126, 126);
    card.ControllerMap().AddMapping(176, kTargetInternal, 127, 127);
  }
  card.SetParamValue(TTestCard::kVoices, 8);
  // Mono mode must remember the polyphony it replaces: 8 becomes 1, and the later poly message
  // brings back 8. A block runs after each message because the queue is only applied there.
  card.MidiIn(Ev(176, 126, 127));
  RunBlock(card);
  EXPECT_EQ(card.GetParamInt(TTestCard::kVoices), 1);
  card.MidiIn(Ev(176, 127, 127));
  RunBlock(card);
  EXPECT_EQ(card.GetParamInt(TTestCard::kVoices), 8);
}

TEST(CardMidiTest, BalanceFullyRight) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    card.ControllerMap().AddMapping(176, kTargetInternal, 8, 8);
  }
  card.MidiIn(Ev(176, 8, 127));
  RunBlock(card);
  // At the far right the left side is lowered to 0.75, not silenced, and the right side is raised
  // to 2.0.
  EXPECT_DOUBLE_EQ(card.BalanceLeft, 0.75);
  EXPECT_DOUBLE_EQ(card.BalanceRight, 2.0);
}

TEST(CardMidiTest, AMutedCardTakesControllersAndProgramsButNoNotes) {
  TTestCard card(kCategoryInstrument);
  card.ProgramCount = 4;
  card.SetProgramCount(true);
  {
    TAudioLockGuard lock;
    card.ControllerMap().AddMapping(176, kTargetParameter, TTestCard::kCutoff, 21);
  }
  // Parameter 2 at full makes the card inactive, which the next line makes sure of before the
  // direct path is tested.
  card.SetParamNormalized(2, 1.0);
  ASSERT_FALSE(card.Active);
  card.MidiIn(Ev(176, 21, 0));
  EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), 0);  // at once, without a block
  // Ev carries the program number in its third argument, data2, with data1 left at 0.
  card.MidiIn(Ev(192, 0, 3));
  EXPECT_EQ(card.CurrentProgram, 3);
  card.MidiIn(Ev(144, 60, 100));
  RunBlock(card);
  EXPECT_TRUE(card.Notes.empty());
  EXPECT_EQ(card.QueuedEvents(), 0);
  // The direct path of an inactive card runs under the audio lock too.
  EXPECT_TRUE(card.LockHeldInDispatch);
}

TEST(CardMidiTest, Controller118SelectsTheProgramItsValueNames) {
  TTestCard card;
  card.ProgramCount = 16;
  card.SetProgramCount(true);
  card.MidiIn(Ev(176, 118, 5));  // through the default map's alias
  RunBlock(card);
  EXPECT_EQ(card.CurrentProgram, 5);
  card.MidiIn(Ev(176, 118, 100));  // beyond the table: nothing
  RunBlock(card);
  EXPECT_EQ(card.CurrentProgram, 5);
  {
    TAudioLockGuard lock;
    TParamCtrlMap& map = card.ControllerMap();
    // Clearing, adding and deleting leaves a slot with an empty list, so the event reaches the
    // unmapped path, which still selects program 7. After ClearMappings alone there would be no
    // slot and the event would be dropped.
    map.ClearMappings(176, 118);
    map.AddMapping(176, kTargetParameter, TTestCard::kCutoff, 118);
    map.DeleteMapping(176, 118, 0);  // an empty list: unmapped
  }
  card.MidiIn(Ev(176, 118, 7));
  RunBlock(card);
  EXPECT_EQ(card.CurrentProgram, 7);
}

TEST(CardMidiTest, ANewProgramSoundsFromTheNextBlock) {
  TTestCard card;
  card.ProgramCount = 2;
  card.SetProgramCount(true);
  card.SetProgramParamValue(1, TTestCard::kCutoff, 10);
  card.MidiIn(Ev(192, 0, 1));
  // Cleared while the program change is still queued, so a cutoff call found later must come from
  // the block that applies it.
  card.CtrlCalls.clear();
  RunBlock(card);
  EXPECT_EQ(card.CurrentProgram, 1);
  EXPECT_EQ(card.GetParamInt(TTestCard::kCutoff), 10);
  EXPECT_NE(std::find(card.CtrlCalls.begin(), card.CtrlCalls.end(), TTestCard::kCutoff), card.CtrlCalls.end());
}

// A loaded map may name any function, port or wire: nothing outside the tables is written.
TEST(CardMidiTest, MapTargetsOutsideTheTablesAreIgnored) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    TParamCtrlMap& map = card.ControllerMap();
    // Controller 40 ends up with bad targets only: function, parameter and input numbers out of
    // range, and a target kind of 77.
    map.ClearMappings(176, 40);
    map.AddMapping(176, kTargetInternal, 134, 40);
    map.AddMapping(176, kTargetInternal, 100000, 40);
    map.AddMapping(176, kTargetParameter, 500, 40);
    map.AddMappingEx(176, kTargetInput, 0, 7, 40);
    map.AddMappingEx(176, kTargetInput, 9, 0, 40);
    map.AddMapping(176, 77, 3, 40);
  }
  RunBlock(card);
  // This is a copy, so it keeps the values from before the event for the comparison.
  const auto before = card.MidiState;
  card.MidiIn(Ev(176, 40, 100));
  RunBlock(card);
  EXPECT_EQ(card.MidiState.ControllerValues, before.ControllerValues);
}

TEST(CardMidiTest, AFullQueueDropsAndCounts) {
  TTestCard card(kCategoryInstrument);
  // No block runs in the loop, so nothing leaves the queue and exactly the 10 events above its
  // capacity are counted as dropped.
  for (int i = 0; i < kCardMidiQueueCapacity + 10; ++i) card.MidiIn(Ev(144, 60, 1));
  EXPECT_EQ(card.QueuedEvents(), kCardMidiQueueCapacity);
  EXPECT_EQ(card.DroppedEvents(), 10u);
}

TEST(CardMidiTest, TenThousandEventsThroughATwoTargetMapAllocateNothing) {
  TTestCard card;
  {
    TAudioLockGuard lock;
    card.ControllerMap().AddMapping(176, kTargetParameter, TTestCard::kCutoff, 20);
    card.ControllerMap().AddMapping(176, kTargetInternal, 74, 20);
  }
  RunBlock(card);
  // The card's records grow with every call, so their room is reserved before counting starts;
  // otherwise the test's own logging would allocate.
  card.ReserveRecords(40000);
  card.ClearRecords();
  // The test holds the lock itself because it calls Process directly instead of through RunBlock.
  TAudioLockGuard lock;
  ZARVO_REALTIME_SCOPE();
  const uint64_t before = ThreadAllocationCount();
  for (int block = 0; block < 100; ++block) {
    for (int i = 0; i < 100; ++i) card.MidiIn(Ev(176, 20, static_cast<int16_t>((block + i) % 128)));
    card.Process();
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  // 100 blocks of 100 events give 10000 cutoff calls, so events for one controller within a block
  // are not merged.
  EXPECT_EQ(std::count(card.CtrlCalls.begin(), card.CtrlCalls.end(), TTestCard::kCutoff), 10000);
}

}  // namespace

namespace {

// A producer thread queues while the audio thread runs blocks: every event
// arrives, in order.
TEST(CardMidiTest, EventsFromAnotherThreadArriveInOrderWhileBlocksRun) {
  TTestCard card(kCategoryInstrument);
  constexpr int kEvents = 3000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int i = 0; i < kEvents; ++i)
      card.MidiIn(Ev(144, static_cast<int16_t>(i % 128), static_cast<int16_t>(1 + i % 127),
                     static_cast<int16_t>(i / 127)));
    done = true;
  });
  while (!done) RunBlock(card);
  // The producer sets done after its last MidiIn, so the loop can end with events still queued;
  // one more block after the join collects them.
  producer.join();
  RunBlock(card);
  ASSERT_EQ(card.Notes.size(), static_cast<size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) {
    // Data2 and Channel together encode the position: event 300 has 1 + 300 % 127 = 47 and channel
    // 300 / 127 = 2. Data2 starts at 1 because a velocity of 0 would turn the note-on into a
    // note-off.
    ASSERT_EQ(card.Notes[i].Data2, 1 + i % 127) << i;
    ASSERT_EQ(card.Notes[i].Channel, i / 127) << i;
  }
}

}  // namespace
