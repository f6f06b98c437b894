/*
 * Drives the wave-file manager with test doubles whose playing and recording flags are set by
 * hand, so mixing, timer state and notifications can be checked without real files. One test then
 * changes the list from the main thread while a second thread mixes under the audio lock, and the
 * last one switches the global instance on and off.
 */
#include "audio/WaveFilesManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/AudioLock.h"

namespace {

// MixPlayback adds a fixed value to the block, so the sum tells which doubles were mixed: 0.25 +
// 0.5 gives 0.75 without the third.
class TWaveDouble final : public IManagedWave {
 public:
  explicit TWaveDouble(float value) : Value(value) {}
  bool Playing() const override { return IsPlaying; }
  bool Recording() const override { return IsRecording; }
  void MixPlayback(float* block, int32_t n) override {
    if (!IsPlaying) return;
    for (int32_t i = 0; i < n; ++i) block[i] += Value;
  }
  void NotifyObservers(uint32_t message) override {
    if (message == WM_WAVE_POSITION) ++Notified;
  }
  float Value;
  bool IsPlaying = false;
  bool IsRecording = false;
  int Notified = 0;
};

// Declared before the manager in a test, so the locks are freed only after the manager is
// destroyed.
struct TAudioLocks {
  TAudioLocks() { InitAudioLocks(); }
  ~TAudioLocks() { FreeAudioLocks(); }
};

}  // namespace

TEST(WaveFilesManager, MixesPlayingFilesAndDrivesTheTimer) {
  TWaveFilesManager m(nullptr);
  TWaveDouble a(0.25f), b(0.5f), c(1.0f);
  m.Register(&a);
  // A second Register of the same wave must not add an entry; the count below stays 3.
  m.Register(&a);
  m.Register(&b);
  m.Register(&c);
  EXPECT_EQ(m.Count(), 3);
  float block[8];
  std::fill(std::begin(block), std::end(block), 9.0f);
  m.FillAudio(block, 8);
  EXPECT_EQ(block[0], 9.0f);  // none playing: untouched
  EXPECT_FALSE(m.TimerEnabled());

  a.IsPlaying = b.IsPlaying = true;
  // The flags are plain fields, so the manager learns of a change only through this call.
  m.FileChanged(&a);
  EXPECT_TRUE(m.TimerEnabled());
  // The block still holds 9.0 here. A result of 0.75, not 9.75, shows that old contents are
  // replaced.
  m.FillAudio(block, 8);
  for (float v : block) EXPECT_FLOAT_EQ(v, 0.75f);
  m.TimerTick();
  EXPECT_EQ(a.Notified, 1);
  EXPECT_EQ(c.Notified, 0);

  a.IsPlaying = b.IsPlaying = false;
  c.IsRecording = true;
  m.FileChanged(&c);
  EXPECT_TRUE(m.TimerEnabled());
  EXPECT_FALSE(m.AnyFilePlaying());
  m.TimerTick();
  EXPECT_EQ(c.Notified, 1);
  c.IsRecording = false;
  // No FileChanged follows the cleared flag, so Unregister itself has to stop the timer.
  m.Unregister(&c);
  EXPECT_FALSE(m.TimerEnabled());
  EXPECT_EQ(m.Count(), 2);
  m.Clear();  // forgets, frees nothing: the doubles live on the stack
  EXPECT_EQ(m.Count(), 0);
}

// The GUI registers and unregisters while the audio thread mixes: clean under the sanitizers.
TEST(WaveFilesManager, ListChangesDuringFillAudioAreSafe) {
  TAudioLocks locks;
  TWaveFilesManager m(nullptr);
  std::vector<std::unique_ptr<TWaveDouble>> waves;
  for (int i = 0; i < 200; ++i) {
    waves.push_back(std::make_unique<TWaveDouble>(0.001f));
    waves.back()->IsPlaying = true;
  }
  // Stays registered throughout, so the list is never empty while the thread mixes.
  TWaveDouble anchor(0.0f);
  anchor.IsPlaying = true;
  m.Register(&anchor);
  std::atomic<bool> run{true};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    float block[64];
    while (run) {
      // A failed try goes round again without counting a block.
      if (!TryEnterAudioLock()) continue;
      m.FillAudio(block, 64);
      LeaveAudioLock();
      blocks++;
    }
  });
  for (int round = 0; round < 20; ++round) {
    for (auto& w : waves) m.Register(w.get());
    for (auto& w : waves) m.Unregister(w.get());
  }
  while (blocks < 10) std::this_thread::yield();
  // Ends the loop only after ten mixed blocks; the join must come before the captured locals go
  // away.
  run = false;
  audio.join();
  EXPECT_EQ(m.Count(), 1);
}

TEST(WaveFilesManager, GlobalInstance) {
  EXPECT_EQ(WaveFilesManager, nullptr);
  SetWaveFilesManager(true);
  ASSERT_NE(WaveFilesManager, nullptr);
  TWaveFilesManager* first = WaveFilesManager;
  SetWaveFilesManager(true);
  EXPECT_EQ(WaveFilesManager, first);
  SetWaveFilesManager(false);
  EXPECT_EQ(WaveFilesManager, nullptr);
}
