// The engine's threads against the GUI thread: MIDI ports closing under the
// timer, MIDI sent from either kind of thread, MIDI input while the GUI holds
// the audio lock. Run under scripts/tsan these harnesses also prove the
// absence of the races they stage.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "EngineTestSupport.h"
#include "base/MidiStatus.h"
#include "base/RealTime.h"
#include "base/UiServices.h"
#include "engine/EngineClient.h"
#include "engine/MidiDevices.h"
#include "engine/MidiInputQueue.h"
#include "support/RealTimeBlock.h"

namespace {

// A MIDI driver whose output "port" is a heap object opened and closed with
// the output, as RtMidi's is; input arrives through a queue like a port's.
class TPortMidiDriver : public TSPMidiDriver {
 public:
  using TSPMidiDriver::TSPMidiDriver;
  void StartOutput() override {
    Port = std::make_unique<std::vector<uint32_t>>();
    Port->reserve(1 << 16);  // sending must not allocate on the timer thread
    OutputRunning = true;
  }
  void StopOutput() override {
    Port.reset();  // what closing an RtMidi port does
    OutputRunning = false;
  }
  void StartInput() override { InputRunning = true; }
  void StopInput() override { InputRunning = false; }
  void AttachDevices() override {
    OutputTable = TDeviceInfoTable{};
    OutputTable.Entries.push_back({"Port", 1, 0, 0, Port ? uintptr_t{1} : uintptr_t{0}});
    OutputTable.Count = 1;
    InputTable = TDeviceInfoTable{};
    InputTable.Entries.push_back({"In", 1, 0, 0, 1});
    InputTable.Count = 1;
    TablesValid = true;
  }
  int32_t SendShortMessage(uintptr_t handle, uint32_t message) override {
    if (handle == 0) return 6;
    if (!Port) return 6;
    if (Port->size() < Port->capacity()) Port->push_back(message);
    Sends.fetch_add(1, std::memory_order_relaxed);
    return 0;
  }
  void DrainInput() override {
    Input.Drain([&](uint32_t message, const uint8_t*, uint32_t) {
      TSPMidiInRecord r;
      r.TableIndex = 0;
      r.Message = message;
      DeliverInput(&r);
    });
  }
  std::unique_ptr<std::vector<uint32_t>> Port;
  std::atomic<uint64_t> Sends{0};
  TMidiInputQueue Input;
};

class EngineThreadsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPostToGui();
    SetMidiDriverFactory([](TSPSoundEngine* e) { return TCustomSPDriver::CreateDriver<TPortMidiDriver>(e); });
    RegisterEngineClient(Client, nullptr);
  }
  void TearDown() override {
    UnregisterEngineClient(Client);
    SetMidiDriverFactory(nullptr);
    DeliverPostsToGui();
  }
  TPortMidiDriver& Midi() { return *static_cast<TPortMidiDriver*>(SoundEngine->MidiDriver.get()); }

  TTempSystemFolder Folder;
  ScopedHeadlessUi Ui;
  TSoundEngineClient Client;
};

// Sends a note on every tick, as the sequencer's clock does.
void SendOnTick(void* arg) {
  auto* client = static_cast<TSoundEngineClient*>(static_cast<TSPCallbackArg*>(arg)->Context);
  client->SendMidi(0, midi::PackShort(midi::kNoteOn, 60, 100));
}

// Pausing closes the MIDI outputs while the timer sends on them; resuming
// opens them again. The timer must never reach a port being closed or opened.
TEST_F(EngineThreadsTest, PauseAndResumeWhileTheTimerSends) {
  const int32_t id = Client.AddTimerCallback(&SendOnTick, &Client);
  ASSERT_TRUE(SoundEngine->Timer->Running);
  ASSERT_TRUE(WaitFor([&] { return Midi().Sends.load() > 0; }));
  for (int i = 0; i < 40; ++i) {
    const uint64_t before = Midi().Sends.load();
    Client.PauseEngine();
    EXPECT_EQ(Midi().Port, nullptr);
    Client.ResumeEngine();
    ASSERT_NE(Midi().Port, nullptr);
    // A tick after the resume finds its port open.
    ASSERT_TRUE(WaitFor([&] { return Midi().Sends.load() > before; }));
  }
  Client.RemoveTimerCallback(id);
}

// Destroying the MIDI driver while the timer sends.
TEST_F(EngineThreadsTest, MidiDriverRecreatedWhileTheTimerSends) {
  const int32_t id = Client.AddTimerCallback(&SendOnTick, &Client);
  for (int i = 0; i < 20; ++i) {
    SoundEngine->CreateMidiDriver();
    SoundEngine->UpdateDriverStates();
    const uint64_t before = Midi().Sends.load();
    ASSERT_TRUE(WaitFor([&] { return Midi().Sends.load() > before; }));
  }
  Client.RemoveTimerCallback(id);
}

// The GUI thread's all-notes-off while a tick holds the lock: it waits for
// the tick and is sent, never dropped.
TEST_F(EngineThreadsTest, GuiSendWaitsForTheTickAndArrives) {
  SoundEngine->UpdateDriverStates();
  ASSERT_NE(Midi().Port, nullptr);
  std::atomic<bool> held{false}, release{false};
  std::thread tick([&] {
    const TRealTimeBlock tickBlock("timer tick");  // a tick in progress (entered before the GUI sends)
    EXPECT_TRUE(tickBlock.Held());
    held = true;
    while (!release) std::this_thread::yield();
  });
  while (!held) std::this_thread::yield();
  // Released once this thread waits for the lock (or, wrongly, went on).
  std::thread releaser([&, gui = ThisThreadId()] {
    WaitUntilBlocked(gui);
    release = true;
  });
  const uint32_t allNotesOff = midi::PackShort(midi::kControlChange, midi::kCcAllNotesOff, 0);
  Client.SendMidi(0, allNotesOff);
  tick.join();
  releaser.join();
  ASSERT_EQ(Midi().Port->size(), 1u);
  EXPECT_EQ(Midi().Port->front(), allNotesOff);
  EXPECT_EQ(SoundEngine->MidiOutDropped.load(), 0u);
}

// A real-time sender never waits: with the lock taken elsewhere its message
// is dropped and counted.
TEST_F(EngineThreadsTest, RealTimeSendWithTheLockBusyIsDroppedAndCounted) {
  SoundEngine->UpdateDriverStates();
  TAudioLockGuard lock;  // the GUI edits
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    Client.SendMidi(0, midi::PackShort(midi::kNoteOn, 60, 1));
  });
  audio.join();
  EXPECT_EQ(SoundEngine->MidiOutDropped.load(), 1u);
  EXPECT_TRUE(Midi().Port->empty());
}

struct TMidiSeen {
  std::atomic<int> Calls{0};
  std::atomic<uint32_t> Last{0};
};

void RecordMidi(void* arg) {
  auto* a = static_cast<TSPCallbackArg*>(arg);
  auto* seen = static_cast<TMidiSeen*>(a->Context);
  seen->Last = static_cast<TSPMidiInRecord*>(a->Value)->Message;
  ++seen->Calls;
}

// Input that arrives while the GUI holds the audio lock is queued by the port
// (which returns at once) and reaches the destinations at the next tick.
TEST_F(EngineThreadsTest, InputWhileTheGuiHoldsTheLockArrivesAtTheNextTick) {
  TMidiSeen seen;
  const int32_t id = Client.AddMidiDestination(&RecordMidi, &seen);
  // MIDI input alone keeps the timer running: its tick drains the ports.
  ASSERT_TRUE(SoundEngine->Timer->Running);
  const uint32_t note = midi::PackShort(midi::kNoteOn, 64, 90);
  {
    TAudioLockGuard lock;
    std::thread port([&] {
      ZARVO_REALTIME_SCOPE();  // the port's callback: queue and return
      EXPECT_TRUE(Midi().Input.Push(note));
    });
    port.join();
    const uint64_t ticks = SoundEngine->Timer->TickCount();
    ASSERT_TRUE(WaitFor([&] { return SoundEngine->Timer->TickCount() > ticks + 2; }));  // ticks find the lock busy
    EXPECT_EQ(seen.Calls.load(), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return seen.Calls.load() == 1; }));
  EXPECT_EQ(seen.Last.load(), note);
  EXPECT_EQ(SoundEngine->MidiInDropped.load(), 0u);
  Client.RemoveMidiDestination(id);
  EXPECT_FALSE(SoundEngine->Timer->Running);
}

// A tick with no timer callback and no input queued since the last drain
// leaves the audio lock alone; queued input makes the next tick take it.
TEST_F(EngineThreadsTest, TicksWithNothingToDoLeaveTheLockAlone) {
  TMidiSeen seen;
  const int32_t id = Client.AddMidiDestination(&RecordMidi, &seen);
  ASSERT_TRUE(SoundEngine->Timer->Running);
  ASSERT_EQ(SoundEngine->TimerCallbacks.Count(), 0);
  const uint32_t note = midi::PackShort(midi::kNoteOn, 62, 80);
  {
    TAudioLockGuard lock;
    const uint64_t busy = SoundEngine->TimerCallbacks.BusyCount.load();
    const uint64_t ticks = SoundEngine->Timer->TickCount();
    ASSERT_TRUE(WaitFor([&] { return SoundEngine->Timer->TickCount() > ticks + 3; }));
    EXPECT_EQ(SoundEngine->TimerCallbacks.BusyCount.load(), busy);  // no tick tried the lock
    std::thread port([&] {
      ZARVO_REALTIME_SCOPE();
      EXPECT_TRUE(Midi().Input.Push(note));
    });
    port.join();
    ASSERT_TRUE(WaitFor([&] { return SoundEngine->TimerCallbacks.BusyCount.load() > busy; }));
    EXPECT_EQ(seen.Calls.load(), 0);
  }
  ASSERT_TRUE(WaitFor([&] { return seen.Calls.load() == 1; }));
  EXPECT_EQ(seen.Last.load(), note);
  Client.RemoveMidiDestination(id);
}

}  // namespace
