// The transport bar's texts, the tempo edit and the main timer's autosave interval.
#include "app/TransportModel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "../sequencer/SeqTestSupport.h"
#include "sequencer/TempoTime.h"
#include "support/WaitFor.h"

namespace {

TEST(TransportModel, SampleRateTexts) {
  struct TCase {
    int32_t Rate;
    const char* Text;
  };
  for (TCase c : {TCase{44100, "64bit 44.1K"}, TCase{48000, "64bit 48.0K"}, TCase{96000, "64bit 96.0K"},
                  TCase{22050, "64bit 22.1K"}, TCase{8000, "64bit 8.0K"}, TCase{192000, "64bit 192.0K"}})
    EXPECT_EQ(SampleRateText(c.Rate), c.Text) << c.Rate;
}

// After 1000 ms of playback at 120 BPM and 120 ticks per quarter the song
// stands on the third beat of bar 1.
TEST(TransportModel, PositionAfterOneSecondAt120Bpm) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  s.RecalcTempoMap();
  h.AddTrack(ttMidi, 1, 0);  // an empty song does not play
  ASSERT_TRUE(s.Play());
  h.Synth.Render(1000, h.Engine);
  const TTransportPosition p = ReadTransportPosition(s);
  s.Stop();
  EXPECT_EQ(p.Ticks, 240);
  EXPECT_EQ(PositionText(p), "001:03:000");
  EXPECT_EQ(PositionTimeText(p), "0:00:01.00");
  EXPECT_DOUBLE_EQ(p.Tempo, 120.0);
}

TEST(TransportModel, PositionTextsAcrossBarsAndHours) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  s.RecalcTempoMap();
  struct TCase {
    int32_t Ticks;
    const char* Position;
    const char* Time;
  };
  // 4/4 at 120 BPM: 480 ticks a bar, 4 ms a tick.
  for (TCase c : {TCase{0, "001:01:000", "0:00:00.00"}, TCase{11 * 480 + 2 * 120 + 5, "012:03:005", "0:00:23.02"},
                  TCase{120 * 2 * 3600, "1801:01:000", "1:00:00.00"}}) {
    s.SetPosition(false, c.Ticks);
    const TTransportPosition p = ReadTransportPosition(s);
    EXPECT_EQ(PositionText(p), c.Position) << c.Ticks;
    EXPECT_EQ(PositionTimeText(p), c.Time) << c.Ticks;
  }
}

// The display reads the position while another thread holds the audio lock
// (the clock, a long edit): the read does not wait for it.
TEST(TransportModel, PositionReadDoesNotWaitForTheAudioLock) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  s.RecalcTempoMap();
  s.SetPosition(false, 2 * 480 + 120);
  std::promise<void> held, release;
  std::thread holder([&, go = release.get_future()] {
    TAudioLockGuard lock;
    held.set_value();
    go.wait();
  });
  held.get_future().wait();
  auto read = std::async(std::launch::async, [&] { return ReadTransportPosition(s); });
  const bool returned = WaitFor([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
  release.set_value();
  holder.join();
  EXPECT_TRUE(returned);
  const TTransportPosition p = read.get();
  EXPECT_EQ(PositionText(p), "003:02:000");
  EXPECT_DOUBLE_EQ(p.Tempo, 120.0);
}

// The edit rewrites the tempo in force at the play position; the map follows.
TEST(TransportModel, TempoEditRewritesTheEventInForceAndTheMap) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.TPQN = 120;
  TEventRecord* later = NewEvent();
  later->Time = 960;
  later->Data1 = 6000;
  later->EventType = kEventTempo;
  s.TempoList->Add(later);
  s.RecalcTempoMap();
  s.SetPosition(false, 480);
  ASSERT_TRUE(SetTempoAtPlayPosition(s, 60.004));
  EXPECT_EQ(s.TempoList->GetEvent(0)->Data1, 6000);
  EXPECT_EQ(s.TempoList->GetEvent(1)->Data1, 6000);
  EXPECT_EQ(TicksToTempoTime(960, s), 8000);  // 8 beats at 60 BPM
  s.SetPosition(false, 1200);
  ASSERT_TRUE(SetTempoAtPlayPosition(s, 90.0));
  EXPECT_EQ(s.TempoList->GetEvent(0)->Data1, 6000);
  EXPECT_EQ(s.TempoList->GetEvent(1)->Data1, 9000);
  EXPECT_EQ(TicksToTempoTime(960 + 360, s), 10000);  // three beats at 90 BPM after it
}

// The clock reads the tempo list and map under the audio lock: the edit may
// not touch them while another thread holds it.
TEST(TransportModel, TempoEditWaitsForTheAudioLock) {
  TSongHarness h;
  TSequencer& s = *h.Seq;
  s.RecalcTempoMap();
  std::promise<void> held, release;
  std::thread clock([&, go = release.get_future()] {
    TAudioLockGuard lock;
    held.set_value();
    go.wait();
  });
  held.get_future().wait();
  std::atomic<pid_t> editor{0};
  auto edit = std::async(std::launch::async, [&] {
    editor = ThisThreadId();
    return SetTempoAtPlayPosition(s, 140.0);
  });
  // The edit waits on the lock (or, wrongly, has finished).
  EXPECT_TRUE(WaitFor([&] { return editor.load() != 0; }) && WaitUntilBlocked(editor.load()));
  EXPECT_EQ(edit.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  EXPECT_EQ(s.TempoList->GetEvent(0)->Data1, 12000);
  release.set_value();
  clock.join();
  EXPECT_TRUE(edit.get());
  EXPECT_EQ(s.TempoList->GetEvent(0)->Data1, 14000);
}

// Five minutes of stopped time save once at the first tick past them; time
// gathered while playing saves at the first stopped tick.
TEST(AutosaveClock, FiresAfterTheIntervalOnlyWhileStopped) {
  const uint32_t interval = 5 * 60000;
  TAutosaveClock c;
  c.Start(1000);
  std::vector<uint32_t> fired;
  for (uint32_t t = 1500; t <= 1000 + 2 * interval + 1000; t += 500)
    if (c.Tick(t, interval, false)) fired.push_back(t - 1000);
  // Exactly 300000 is not more than the interval; the next tick is.
  EXPECT_EQ(fired, (std::vector<uint32_t>{300500, 601000}));

  TAutosaveClock p;
  p.Start(0);
  EXPECT_FALSE(p.Tick(200000, interval, false));
  EXPECT_FALSE(p.Tick(400000, interval, true));  // due, but playing
  EXPECT_EQ(p.Elapsed(), 400000u);
  EXPECT_TRUE(p.Tick(400500, interval, false));
  EXPECT_EQ(p.Elapsed(), 0u);

  TAutosaveClock w;  // the millisecond counter wraps
  w.Start(0xFFFFFF00u);
  EXPECT_FALSE(w.Tick(0x100u, interval, false));
  EXPECT_EQ(w.Elapsed(), 0x200u);
}

TEST(AutosaveClock, TheQuestionsNoSkipsTheSaveAndStartsANewInterval) {
  struct TCase {
    bool Prompt, Answer;
    int Saves;
  };
  for (TCase c : {TCase{false, false, 1}, TCase{true, true, 1}, TCase{true, false, 0}}) {
    SCOPED_TRACE(testing::Message() << c.Prompt << c.Answer);
    TAutosaveClock clock;
    clock.Start(0);
    bool busy = false;
    int asked = 0, saves = 0;
    TAutosaveStep step;
    step.Enabled = true;
    step.Minutes = 5;
    step.Prompt = c.Prompt;
    step.PowerSafe = true;
    step.AskProceed = [&] {
      ++asked;
      EXPECT_TRUE(busy);  // a timer tick inside the question's event loop does nothing
      EXPECT_FALSE(RunAutosaveTick(clock, busy, step, 300600, false));
      return c.Answer;
    };
    step.Save = [&](bool powerSafe) {
      EXPECT_TRUE(powerSafe);
      ++saves;
    };
    EXPECT_FALSE(RunAutosaveTick(clock, busy, step, 300000, false));
    EXPECT_EQ(RunAutosaveTick(clock, busy, step, 300500, false), c.Saves == 1);
    EXPECT_EQ(saves, c.Saves);
    EXPECT_EQ(asked, c.Prompt ? 1 : 0);
    EXPECT_FALSE(busy);
    EXPECT_EQ(clock.Elapsed(), 0u);  // a new interval either way
    EXPECT_FALSE(RunAutosaveTick(clock, busy, step, 600500, false));
  }
}

TEST(AutosaveClock, OffDoesNothing) {
  TAutosaveClock clock;
  clock.Start(0);
  bool busy = false;
  TAutosaveStep step;
  int saves = 0;
  step.Save = [&](bool) { ++saves; };
  EXPECT_FALSE(RunAutosaveTick(clock, busy, step, 10 * 60000, false));
  EXPECT_EQ(saves, 0);
}

}  // namespace
