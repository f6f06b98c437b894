/*
 * Tests the queue that carries MIDI input from a port's thread to the engine. Push stores a packed
 * message, with its bytes if it is a SysEx, and Drain hands the records to a visitor in the order
 * they came. The tests take it through mixed records, the ring's end, a full ring and two threads
 * at once, and check that what was refused shows up in Dropped.
 */
#include "engine/MidiInputQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "base/RealTime.h"

namespace {

struct TRecord {
  uint32_t Message;
  std::vector<uint8_t> Long;
  bool operator==(const TRecord&) const = default;
};

// Copies the bytes inside the visitor, since they belong to the queue. A null pointer marks a
// short message and becomes an empty vector.
std::vector<TRecord> DrainAll(TMidiInputQueue& q) {
  std::vector<TRecord> out;
  q.Drain([&](uint32_t m, const uint8_t* d, uint32_t n) { out.push_back({m, d ? std::vector<uint8_t>(d, d + n) : std::vector<uint8_t>{}}); });
  return out;
}

TEST(MidiInputQueue, ShortAndSysExKeepTheirOrder) {
  TMidiInputQueue q(1024);
  const std::vector<uint8_t> sysex = {0xF0, 0x7D, 1, 2, 3, 4, 5, 0xF7};
  EXPECT_TRUE(q.Push(0x643C90));
  EXPECT_TRUE(q.Push(0xF0, sysex.data(), static_cast<uint32_t>(sysex.size())));
  EXPECT_TRUE(q.Push(0xF8));
  EXPECT_EQ(DrainAll(q), (std::vector<TRecord>{{0x643C90, {}}, {0xF0, sysex}, {0xF8, {}}}));
  EXPECT_TRUE(DrainAll(q).empty());
  EXPECT_EQ(q.Dropped(), 0u);
}

// Records wrap around the ring's end many times; a full ring drops the new
// record and counts it; a SysEx larger than the ring never fits.
TEST(MidiInputQueue, WrapsDropsWhenFullAndCounts) {
  TMidiInputQueue q(256);
  std::vector<uint8_t> sysex(40, 0x11);
  sysex.front() = 0xF0;
  sysex.back() = 0xF7;
  // A round takes at least 16 + 40 = 56 bytes, so 50 rounds (2800 bytes) pass the end of the
  // 256-byte ring ten times.
  for (int round = 0; round < 50; ++round) {
    ASSERT_TRUE(q.Push(0x90 + static_cast<uint32_t>(round % 16)));
    ASSERT_TRUE(q.Push(0xF0, sysex.data(), static_cast<uint32_t>(sysex.size())));
    const auto got = DrainAll(q);
    ASSERT_EQ(got.size(), 2u) << round;
    EXPECT_EQ(got[0].Message, 0x90u + static_cast<uint32_t>(round % 16));
    EXPECT_EQ(got[1].Long, sysex);
  }
  int accepted = 0;
  while (q.Push(0xFE)) ++accepted;
  // Sixteen records of 16 bytes fill the ring exactly; the seventeenth push ends the loop and is
  // the one counted as dropped.
  EXPECT_EQ(accepted, 256 / 16);
  EXPECT_EQ(q.Dropped(), 1u);
  std::vector<uint8_t> huge(300, 0);
  EXPECT_FALSE(q.Push(0xF0, huge.data(), static_cast<uint32_t>(huge.size())));
  EXPECT_EQ(q.Dropped(), 2u);
  EXPECT_EQ(DrainAll(q).size(), static_cast<size_t>(accepted));
}

// One port's thread pushes while the engine drains: everything arrives in
// order or is counted as dropped; the producer never allocates.
TEST(MidiInputQueue, ProducerAndConsumerOnTwoThreads) {
  TMidiInputQueue q(4096);
  constexpr uint32_t kCount = 200000;
  std::atomic<bool> done{false};
  std::thread port([&] {
    ZARVO_REALTIME_SCOPE();
    uint8_t sysex[5] = {0xF0, 0, 0, 0, 0xF7};
    // The number travels in the upper 24 bits, which hold 200000 easily. It starts at 1 so that
    // the first one is above the initial last = 0.
    for (uint32_t i = 1; i <= kCount; ++i) {
      if (i % 7 == 0) {
        sysex[1] = static_cast<uint8_t>(i & 0x7F);
        q.Push(0xF0 | (i << 8), sysex, sizeof sysex);
      } else {
        q.Push(i << 8 | 0x90);
      }
    }
    done = true;
  });
  uint32_t last = 0, received = 0;
  bool ordered = true, intact = true;
  const auto visit = [&](uint32_t m, const uint8_t* d, uint32_t n) {
    const uint32_t i = m >> 8;
    // A dropped record leaves a gap, so the numbers must rise but need not be consecutive.
    if (i <= last) ordered = false;
    last = i;
    if ((i % 7 == 0) != (d != nullptr)) intact = false;
    if (d && (n != 5 || d[1] != (i & 0x7F) || d[4] != 0xF7)) intact = false;
    ++received;
  };
  while (!done) q.Drain(visit);
  port.join();
  // Picks up what was pushed between the last drain in the loop and the end of the thread; without
  // it the sum below could fall short.
  q.Drain(visit);
  EXPECT_TRUE(ordered);
  EXPECT_TRUE(intact);
  EXPECT_EQ(received + q.Dropped(), kCount);
}

}  // namespace
