// The rack edited on the GUI thread while a real audio thread renders it, as
// the driver does (try-lock, render, leave): cards added and deleted, the GM
// bank swapped between two SoundFonts, the rack reloaded from a .dsc file.
// Its worth is under ThreadSanitizer and AddressSanitizer (scripts/tsan).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "cards/support/GMCardFixture.h"
#include "cards/instruments/InstrSamplerCard1.h"
#include "engine/AudioLock.h"
#include "support/FileFaults.h"

namespace {

constexpr const char* kSmallSoundFont = ZARVO_TEST_DATA "/fuzz/soundfont-modulators-attenuation-sum.sf2";

class RackStressTest : public GMCardTest {
 protected:
  void TearDown() override {
    StopAudio();
    GMCardTest::TearDown();
    DeliverPostsToGui();
  }
  void StartAudio() {
    Audio_ = std::thread([this] {
      const int32_t values = 2 * (Rack->RateContext().SampleRate / 1000);
      std::vector<float> slice(static_cast<size_t>(values));
      while (!Stop_.load()) {
        if (!TryEnterAudioLock()) {
          Busy_.fetch_add(1);
          std::this_thread::yield();
          continue;
        }
        Rack->RenderAudio(slice.data(), values);
        LeaveAudioLock();
        Blocks_.fetch_add(1);
      }
    });
  }
  void StopAudio() {
    Stop_ = true;
    if (Audio_.joinable()) Audio_.join();
  }
  // Returns once the audio thread has rendered n more blocks after the step just made.
  void AwaitBlocks(long n) {
    const long target = Blocks_.load() + n;
    while (Blocks_.load() < target) std::this_thread::yield();
  }
  // Notes on every channel the GM card and the sampler card listen to, sent as MIDI input is (under the lock).
  void PlayNotes(int32_t card, int16_t key) {
    TAudioLockGuard lock;
    if (TDSPPLuginX* c = Rack->CardObject(card))
      for (int16_t ch : {0, 9}) c->MidiIn(TSynthCardEventData{static_cast<int16_t>(0x90 | ch), key, 100, ch});
  }

  std::thread Audio_;
  std::atomic<bool> Stop_{false};
  std::atomic<long> Blocks_{0}, Busy_{0};
};

TEST_F(RackStressTest, GuiEditsWhileTheAudioThreadRenders) {
  AddGM();
  const int32_t sampler = Add(kSamplerCardModuleId);
  Wire(sampler, MasterId());
  filefaults::TScratchDir dir;
  const std::string dsc = dir / "rack.dsc";
  ASSERT_TRUE(Rack->SaveConfigFile(dsc));

  StartAudio();
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    PlayNotes(GMId, static_cast<int16_t>(48 + round));
    PlayNotes(sampler, static_cast<int16_t>(60 + round % 12));
    AwaitBlocks(2);

    const int32_t extra = Add(round % 2 ? kSamplerCardModuleId : kTestInstrumentId);
    Wire(extra, MasterId());
    PlayNotes(extra, 64);
    AwaitBlocks(2);
    ASSERT_TRUE(Rack->DeleteCard(extra));
    AwaitBlocks(2);

    // The GM bank: one SoundFont, then the other, read with the audio lock free.
    ASSERT_EQ(Engine->Banks.OpenBank(round % 2 ? kTimGM : kSmallSoundFont, 0, false), 0)
        << Engine->Banks.LastError;
    AwaitBlocks(2);

    if (round % 4 == 3) {
      ASSERT_TRUE(Rack->LoadConfigFile(dsc));
      ASSERT_EQ(Rack->CardCount(), 3);  // master, GM card, sampler card
      AwaitBlocks(2);
    }
    DeliverPostsToGui();
  }
  StopAudio();
  EXPECT_GT(Blocks_.load(), 24 * 8);
  EXPECT_EQ(Ui->Count(HeadlessUiServices::TCallKind::Error), 0u);
}

}  // namespace
