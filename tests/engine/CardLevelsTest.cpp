#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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

// A card that meters its channels is read by channel for as long as its
// blocks publish them; a block of any card under the id without them (its own
// pair alone, or the rack's measure of a card that meters nothing) ends that.
TEST(CardLevels, ChannelPairsLastWhileTheCardsBlocksPublishThem) {
  constexpr int32_t kId = 77;
  float left[kCardLevelChannels] = {}, right[kCardLevelChannels] = {};
  left[2] = 700;
  right[2] = 650.4f;
  enum TStep { kChannels, kOwn, kMeasured };
  static const struct {
    std::vector<TStep> Block;
    bool Read;
  } kCases[] = {
      {{kChannels, kOwn}, true},
      {{kOwn}, false},  // a card without channels made under the id
      {{kChannels, kOwn, kMeasured}, true},  // the own pair stands, the channels too
      {{kMeasured}, false},                  // a card that meters nothing itself
      {{kChannels}, true},                   // ahead of the card's own pair in the same block
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(&c - kCases);
    for (TStep s : c.Block) {
      if (s == kChannels) PublishCardChannelLevels(kId, left, right);
      if (s == kOwn) PublishCardLevels(kId, 800, 800);
      if (s == kMeasured) PublishMeasuredCardLevels(kId, 500, 500);
    }
    float l = -1, r = -1;
    EXPECT_EQ(ReadCardChannelLevels(kId, 2, l, r), c.Read);
    EXPECT_EQ(l, c.Read ? 700 : 0);
    EXPECT_EQ(r, c.Read ? 650 : 0);
    EXPECT_EQ(ReadCardChannelLevels(kId, 3, l, r), c.Read);
    EXPECT_EQ(l, 0);
  }
  float l = -1, r = -1;
  EXPECT_FALSE(ReadCardChannelLevels(kId, kCardLevelChannels, l, r));
  EXPECT_FALSE(ReadCardChannelLevels(kId, -1, l, r));
  EXPECT_FALSE(ReadCardChannelLevels(kId + 1, 2, l, r));
  PublishMeasuredCardLevels(kId, 0, 0);
}

TEST(CardLevels, MeterLevelOfABlock) {
  static const struct {
    double SumOfSquares;
    int32_t Frames;
    float Level;
  } kCases[] = {
      {0.0, 64, 0.0f},
      {16.0, 64, 963.0f},  // half of full scale: 200 log10(2 x 32768)
      {1.0, 64, 843.0f},   // an eighth, 12 dB further down
      {1.0, 0, 0.0f},
      {-1.0, 64, 0.0f},
  };
  for (const auto& c : kCases) EXPECT_EQ(CardMeterLevel(c.SumOfSquares, c.Frames), c.Level) << c.SumOfSquares;
}
