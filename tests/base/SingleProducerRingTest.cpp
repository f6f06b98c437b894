/*
 * Checks a four-slot queue between one writer and one reader, first on one thread, then across
 * two, and which MIDI status bytes count as live input. A writer fills the slot Reserve gives and
 * only then calls Publish; Reserve gives null when the queue is full.
 */
#include "base/SingleProducerRing.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base/MidiStatus.h"

namespace {

void Push(TSingleProducerRing<int, 4>& ring, int v) {
  if (int* slot = ring.Reserve()) {
    *slot = v;
    ring.Publish();
  }
}

TEST(SingleProducerRing, KeepsOrderCountsWhatAFullQueueDropsAndWrapsAround) {
  TSingleProducerRing<int, 4> ring;
  // All four slots are usable: 1 to 4 fit, while 5 and 6 are dropped and counted.
  for (int v = 1; v <= 6; ++v) Push(ring, v);
  EXPECT_EQ(ring.Dropped(), 2u);
  int out = 0;
  std::vector<int> got;
  while (ring.Pop(out)) got.push_back(out);
  EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4}));
  // Past the end of the array the slots come round again.
  for (int v = 7; v <= 9; ++v) Push(ring, v);
  got.clear();
  while (ring.Pop(out)) got.push_back(out);
  EXPECT_EQ(got, (std::vector<int>{7, 8, 9}));
  EXPECT_EQ(ring.Dropped(), 2u);
}

TEST(SingleProducerRing, AConsumerOnAnotherThreadSeesEveryItemInOrder) {
  TSingleProducerRing<int, 4> ring;
  constexpr int kCount = 20000;
  std::thread producer([&] {
    // v advances only when a slot was free, so a full queue means another try and no number is
    // skipped.
    for (int v = 0; v < kCount;) {
      if (int* slot = ring.Reserve()) {
        *slot = v++;
        ring.Publish();
      }
    }
  });
  int expected = 0, out = 0;
  while (expected < kCount) {
    if (ring.Pop(out)) {
      ASSERT_EQ(out, expected++);
    }
  }
  producer.join();
}

TEST(MidiStatus, LiveInputTakesChannelMessagesAndTheTransportOnly) {
  struct TRow {
    uint8_t Status;
    bool Live;
  } rows[] = {{0x7F, false}, {0x80, true}, {0x9F, true},  {0xE0, true},  {0xF0, false}, {0xF1, false},
              {0xF2, true},  {0xF3, false}, {0xF7, false}, {0xF8, true}, {0xFA, true},  {0xFB, true},
              {0xFC, true},  {0xFE, false}, {0xFF, false}};
  for (const TRow& r : rows) EXPECT_EQ(midi::IsLiveInputStatus(r.Status), r.Live) << int(r.Status);
}

}  // namespace
