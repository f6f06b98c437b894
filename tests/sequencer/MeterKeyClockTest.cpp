// The meter/key dialogs change the list the clock's thread reads on every tick,
// idle or playing. Their changes are made under the audio lock: built with
// -fsanitize=thread (scripts/tsan) a fault shows as a data race, under
// AddressSanitizer as a use of freed memory.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "SeqTestSupport.h"
#include "engine/AudioLock.h"
#include "sequencer/SongListEdits.h"
#include "song/MeterKeys.h"

namespace {

void EditWhileTheClockRuns(bool playing) {
  TSongHarness song;
  TSequencer& seq = *song.Seq;
  TMeterKeys& list = *seq.MeterKeys;
  if (playing) {
    song.AddClip(song.AddTrack(TTrackType{}, 1, 0), 0, {{0, 60, 100, 48}, {480, 62, 100, 48}});
    ASSERT_TRUE(seq.Play());
  }
  // Every change the dialogs make reaches the list's change handler: it must come under the lock.
  int unlockedChanges = 0;
  auto previous = list.OnChange;
  list.OnChange = [&](TCustomSequencerList* l) {
    if (!AudioLockHeldByThisThread()) ++unlockedChanges;
    if (previous) previous(l);
  };
  std::atomic<bool> stop{false};
  std::atomic<int> ticks{0};
  std::thread clock([&] {
    // As the engine's timer does: the tick runs only when the lock is free.
    while (!stop.load()) {
      if (!TryEnterAudioLock()) continue;
      seq.TimerTick(1.0);
      LeaveAudioLock();
      ticks.fetch_add(1);
    }
  });
  for (int round = 0; round < 1000; ++round) {
    TMeterKeyListEdit dialog(list);
    TMeterKeyEdit one(list);
    one.Load(1 + round % 3);
    one.Beats = 2 + round % 5;  // modifies bar 1, or adds bar 2 or 3
    if (one.Apply()) dialog.Edited();
    one.Load(4);
    one.Key = round % 7 - 3;
    one.BeatValue = 8;
    if (one.Apply()) dialog.Edited();
    while (dialog.Count() > 1) ASSERT_TRUE(dialog.Delete(dialog.Count() - 1));
    if (round % 2) dialog.Restore();  // Cancel
  }
  const int before = ticks.load();
  while (ticks.load() < before + 5) std::this_thread::yield();
  stop = true;
  clock.join();
  list.OnChange = previous;
  EXPECT_EQ(unlockedChanges, 0) << "the meter/key list changed outside the audio lock";
  if (playing) seq.Stop();
  DeliverPostsToGui();
  EXPECT_GE(list.Count(), 1);
}

}  // namespace

TEST(MeterKeyClock, DialogEditsWhileTheIdleClockTicks) { EditWhileTheClockRuns(false); }

TEST(MeterKeyClock, DialogEditsWhileTheSongPlays) { EditWhileTheClockRuns(true); }
