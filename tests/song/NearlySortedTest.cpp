#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "song/NearlySorted.h"

namespace {

// Key and the item's first place: equal keys must keep their places' order.
using TItem = std::pair<int, int>;

std::vector<TItem> Items(const std::vector<int>& keys) {
  std::vector<TItem> v;
  for (size_t i = 0; i < keys.size(); ++i) v.push_back({keys[i], static_cast<int>(i)});
  return v;
}

}  // namespace

// Nearly sorted, sorted, reversed (beyond the insertion budget) and all equal:
// each comes out as the library's stable sort leaves it.
TEST(NearlySorted, SortsLikeTheStableSortWhateverTheDisorder) {
  uint32_t seed = 7;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>(seed >> 8);
  };
  std::vector<std::vector<int>> tables;
  std::vector<int> near, sorted, reversed, equal, random;
  for (int i = 0; i < 20000; ++i) {
    near.push_back(i / 2 + next() % 4);  // a place or two out, many ties
    sorted.push_back(i);
    reversed.push_back(-i);
    equal.push_back(5);
    random.push_back(next() % 1000);
  }
  tables = {near, sorted, reversed, equal, random, {}, {1}, {2, 1}};
  auto byKey = [](const TItem& a, const TItem& b) { return a.first < b.first; };
  for (const auto& keys : tables) {
    SCOPED_TRACE(keys.size());
    std::vector<TItem> want = Items(keys), got = want;
    std::stable_sort(want.begin(), want.end(), byKey);
    StableSortNearlySorted(got.begin(), got.end(), byKey);
    EXPECT_EQ(got, want);
  }
}
