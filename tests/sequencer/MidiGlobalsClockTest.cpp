// The MIDI globals (velocity scale, transpose, drum exclusion, time adjust) are
// changed on the GUI thread while the playing clock's dispatch reads them on
// its own: each store waits for the audio lock. Built with -fsanitize=thread
// (scripts/tsan) an unguarded store also shows as a data race.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "SeqTestSupport.h"
#include "engine/AudioLock.h"
#include "sequencer/MidiGlobals.h"

TEST(MidiGlobalsClock, GlobalsChangeWhileTheClockDispatches) {
  TSongHarness song;
  TSequencer& seq = *song.Seq;
  TSequencerTrack* track = song.AddTrack(ttMidi, 1, 0);
  TSequencerTrack* drums = song.AddTrack(ttMidi, 1, 9);
  drums->SetDrumTrack(1);
  std::initializer_list<TSongHarness::TNote> notes = {{0, 60, 100, 20},   {30, 62, 100, 20},  {60, 64, 100, 20},
                                                      {90, 65, 100, 20},  {120, 67, 100, 20}, {150, 69, 100, 20},
                                                      {180, 71, 100, 20}, {210, 72, 100, 20}};
  song.AddClip(track, 0, notes);
  song.AddClip(drums, 0, notes);
  seq.LoopStart = 0;
  seq.LoopEnd = 240;
  seq.SetLoopOn(true);
  ASSERT_TRUE(song.Play());

  std::atomic<bool> stop{false};
  std::atomic<int> ticks{0};
  std::thread clock([&] {
    // As the engine's timer does: the tick runs only when the lock is free.
    while (!stop.load()) {
      if (!TryEnterAudioLock()) continue;
      seq.TimerTick(2.0);
      LeaveAudioLock();
      ticks.fetch_add(1);
    }
  });
  for (int i = 0; i < 3000; ++i) {
    seq.SetVelocityScale(static_cast<int16_t>(1 + i % 100));
    seq.SetGlobalTranspose(static_cast<int16_t>(i % 73 - 36));
    SetExcludeDrumTracks(seq, (i & 1) != 0);
    SetMidiTimeAdjust(seq, static_cast<float>(i % 50 - 25));
    if (i % 100 == 0) {
      const int before = ticks.load();
      while (ticks.load() < before + 2) std::this_thread::yield();
    }
  }
  stop = true;
  clock.join();
  seq.Stop();
  DeliverPostsToGui();

  EXPECT_FALSE(song.Engine.WithStatus(0x90).empty());
  EXPECT_FLOAT_EQ(seq.MidiTickOffset, static_cast<float>(2999 % 50 - 25));
  EXPECT_EQ(seq.GlobalTranspose, 2999 % 73 - 36);
}

namespace {
// The scheduler's state letter of a thread of this process ('S': asleep, here on the lock).
char ThreadState(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : '?';
}
}  // namespace

// While another thread holds the audio lock (as the clock does during a tick),
// a store of a global waits for it instead of changing the value under the dispatch.
TEST(MidiGlobalsClock, EachStoreWaitsForTheAudioLock) {
  struct TCase {
    const char* Name;
    std::function<void(TSequencer&)> Set;
    std::function<bool(const TSequencer&)> Done;
  };
  const TCase cases[] = {
      {"velocity scale", [](TSequencer& s) { s.SetVelocityScale(50); },
       [](const TSequencer& s) { return s.VelocityScale == 50 && s.VelocityScaleFactor == 0.5; }},
      {"transpose", [](TSequencer& s) { s.SetGlobalTranspose(7); },
       [](const TSequencer& s) { return s.GlobalTranspose == 7; }},
      {"exclude drums", [](TSequencer& s) { SetExcludeDrumTracks(s, false); },
       [](const TSequencer& s) { return s.ExcludeDrumTracks == 0; }},
      {"time adjust", [](TSequencer& s) { SetMidiTimeAdjust(s, 33.0f); },
       [](const TSequencer& s) { return s.MidiTickOffset == 33.0f; }},
  };
  for (const TCase& c : cases) {
    TSongHarness song;
    TSequencer& seq = *song.Seq;
    SetExcludeDrumTracks(seq, true);
    std::atomic<pid_t> tid{0};
    std::atomic<bool> returned{false};
    EnterAudioLock();
    std::thread gui([&] {
      tid = ::gettid();
      c.Set(seq);
      returned = true;
    });
    while (tid.load() == 0) std::this_thread::yield();
    // Either the store went through or the thread sleeps on the lock.
    while (!returned.load() && ThreadState(tid.load()) != 'S') std::this_thread::yield();
    const bool storedUnderTheLock = returned.load();
    LeaveAudioLock();
    gui.join();
    EXPECT_FALSE(storedUnderTheLock) << c.Name;
    EXPECT_TRUE(c.Done(seq)) << c.Name;
  }
}
