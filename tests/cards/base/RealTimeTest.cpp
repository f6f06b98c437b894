// While another thread changes polyphony, programs, FX Reset, filter types
// and waves under the audio lock, the audio thread renders without a single
// allocation.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/RealTime.h"
#include "cards/support/CardTestSupport.h"
#include "cards/support/MonoCardSupport.h"
#include "cards/registry/CardRegistry.h"

namespace {

TEST(InstrumentRealTimeTest, RenderingAllocatesNothingWhileTheGuiChangesEverything) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context, 8, true);
  SetSlot(card, kSlotFxPower, 1);
  for (int s : {12, 35, 74, 99, 124, 153, 205}) SetSlot(card, s, 1);
  SetSlot(card, kSlotFxModOn, 1);
  SetParam(card, card.SlotIndex(kSlotRouteFirst), 1);
  SetParam(card, card.SlotIndex(kSlotRouteFirst) + 1, 3);
  DeliverPostsToGui();

  std::atomic<bool> stop{false};
  std::atomic<uint64_t> audioAllocations{0};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    uint32_t x = 7;
    while (!stop.load()) {
      TAudioLockGuard lock;
      x = x * 1664525u + 1013904223u;
      card.MidiIn(TSynthCardEventData{static_cast<int16_t>((x >> 9) & 1 ? 0x90 : 0x80),
                                      static_cast<int16_t>(40 + (x >> 12) % 40), 100, 0});
      const uint64_t before = ThreadAllocationCount();
      card.Process();
      audioAllocations += ThreadAllocationCount() - before;
      ++blocks;
    }
  });
  // The GUI thread's changes, each under the lock as the framework brackets them.
  for (int round = 0; round < 40; ++round) {
    card.SetPolyphony(2 + round % 7);
    SetSlot(card, kSlotFxReset, 50);
    SetSlot(card, 299, round % 40);                   // output filter type
    SetSlot(card, 44, (round * 3) % 50);              // a distortion filter type
    SetSlot(card, 236, (round * 5) % 128);            // an FX LFO wave
    SetSlot(card, 88, (round * 7) % 128);             // a phaser LFO wave
    {
      TAudioLockGuard lock;
      card.SetProgram(round % 3);  // applied by the next block
    }
    SetParam(card, TTestInstrument::kVoices, 1 + round % 9);  // seen on the audio thread: posted
    DeliverPostsToGui();
    const int seen = blocks.load();
    while (blocks.load() == seen) std::this_thread::yield();  // a block renders the change
  }
  stop = true;
  audio.join();
  EXPECT_GT(blocks.load(), 20);
  EXPECT_EQ(audioAllocations.load(), 0u);
}

// The universal card's switches, sources and filter types automated on the
// audio thread while chords play: whatever must be built is posted to the
// GUI thread, which builds it aside and swaps it in under the lock.
TEST(InstrumentRealTimeTest, TheUniversalCardsAutomationAllocatesNothingOnTheAudioThread) {
  InitCardTestServices();
  TCardRate rate(44100);
  std::unique_ptr<TDSPPLuginX> card = FindRegisteredCard("PAMSynth2")->Make(&rate.Context);
  for (int key : {48, 55, 60, 64}) monotest::Note(*card, key, 100);
  // Index and value range of each automated parameter: oscillator 2's
  // enabled switch, oscillator 1's and 2's source, oscillator 1's filter 1
  // switch and type, Flt3 on and type, the FFT filter, distortion, FM.
  struct TAuto {
    int32_t Index, Count;
  };
  const TAuto autos[] = {{176 + 759, 2}, {358, 11}, {358 + 759, 11}, {263, 2}, {264, 40}, {55, 2},
                         {56, 40},       {85, 2},   {151, 2},         {152, 5}, {6265, 2}, {6286, 1000}};
  std::atomic<bool> stop{false};
  std::atomic<uint64_t> audioAllocations{0};
  std::atomic<int> blocks{0};
  std::thread audio([&] {
    uint32_t x = 11;
    while (!stop.load()) {
      TAudioLockGuard lock;
      ZARVO_REALTIME_SCOPE();
      const uint64_t before = ThreadAllocationCount();
      for (int k = 0; k < 3; ++k) {
        x = x * 1664525u + 1013904223u;
        const TAuto& a = autos[(x >> 8) % std::size(autos)];
        card->SetParamValue(a.Index, static_cast<double>((x >> 16) % static_cast<uint32_t>(a.Count)));
      }
      card->Process();
      audioAllocations += ThreadAllocationCount() - before;
      ++blocks;
    }
  });
  // The GUI thread builds what the audio thread asked for.
  while (blocks.load() < 400) {
    DeliverPostsToGui();
    std::this_thread::yield();
  }
  stop = true;
  audio.join();
  DeliverPostsToGui();
  EXPECT_EQ(audioAllocations.load(), 0u);
}

}  // namespace
