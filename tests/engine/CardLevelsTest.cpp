#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/CardLevels.h"

TEST(CardLevels, EachCardKeepsItsOwnPairAndAReaderNeverSeesHalfAnUpdate) {
  PublishCardLevels(3, 900, 800);
  PublishCardLevels(4, 10, 20);
  float l = 0, r = 0;
  ReadCardLevels(3, l, r);
  EXPECT_EQ(l, 900);
  EXPECT_EQ(r, 800);
  ReadCardLevels(4, l, r);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(r, 20);
  ReadCardLevels(12345, l, r);
  EXPECT_EQ(l, 0);
  // A writer publishing equal pairs while the reader reads.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; !stop.load(); i = (i + 1) % 1000) PublishCardLevels(5, float(i), float(i));
  });
  int mismatches = 0;
  for (int i = 0; i < 100000; ++i) {
    ReadCardLevels(5, l, r);
    mismatches += l != r;
  }
  stop = true;
  writer.join();
  EXPECT_EQ(mismatches, 0);
  PublishCardLevels(3, 0, 0);
  PublishCardLevels(4, 0, 0);
  PublishCardLevels(5, 0, 0);
}
