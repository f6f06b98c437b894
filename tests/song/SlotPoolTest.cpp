#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "song/SlotPool.h"

namespace {

std::vector<uintptr_t> TakeMany(TSlotPool& pool, size_t n) {
  std::vector<uintptr_t> v;
  for (size_t i = 0; i < n; ++i) v.push_back(reinterpret_cast<uintptr_t>(pool.Take()));
  return v;
}

uintptr_t SlabOf(uintptr_t p) { return p & ~(TSlotPool::kSlab - 1); }

// How a run of slots walks memory: the places where the next slot lies below
// the one before in the same slab, and how often the run moves to another slab.
struct TWalk {
  size_t Descents = 0, SlabChanges = 0;
};
TWalk Walk(const std::vector<uintptr_t>& v) {
  TWalk w;
  for (size_t i = 1; i < v.size(); ++i) {
    if (SlabOf(v[i]) != SlabOf(v[i - 1]))
      ++w.SlabChanges;
    else if (v[i] < v[i - 1])
      ++w.Descents;
  }
  return w;
}

}  // namespace

// Slots given back in a scattered order come out again slab by slab in rising
// addresses, and the pool does not grow to give them.
TEST(SlotPool, ScatteredFreesAreTakenAgainInAddressOrder) {
  TSlotPool pool(72);
  const size_t n = pool.SlotsPerSlab() * 5 / 2;
  std::vector<uintptr_t> first = TakeMany(pool, n);
  const size_t slabs = pool.SlabCount();
  EXPECT_EQ(slabs, 3u);
  EXPECT_EQ(Walk(first).Descents, 0u);
  EXPECT_EQ(Walk(first).SlabChanges, 2u);
  // Half one by one in a scattered order, half in a batch as a list freed whole gives them.
  std::vector<uintptr_t> order = first;
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  const size_t half = n / 2;
  for (size_t i = 0; i < half; ++i) pool.Give(reinterpret_cast<void*>(order[i]));
  std::sort(order.begin() + static_cast<std::ptrdiff_t>(half), order.end());
  {
    TSlotPool::TGiveBatch batch(pool);
    for (size_t i = half; i < n; ++i) batch.Give(reinterpret_cast<void*>(order[i]));
  }
  std::vector<uintptr_t> again = TakeMany(pool, n);
  // The rest of the last slab, then the sweep begins again at the first.
  EXPECT_EQ(Walk(again).Descents, 0u);
  EXPECT_EQ(Walk(again).SlabChanges, 2u);
  EXPECT_EQ(pool.SlabCount(), slabs);
  std::set<uintptr_t> distinct(again.begin(), again.end());
  EXPECT_EQ(distinct.size(), n);
  for (uintptr_t p : again) {
    EXPECT_EQ(p % 8, 0u);
    EXPECT_LE(p % TSlotPool::kSlab + pool.SlotSize(), TSlotPool::kSlab);
  }
  TSlotPool::ReturnThreadSlots();
}

// A slot is never handed out twice while taken, whichever thread gives it
// back; slots given back by another thread, or held by one that ended, are
// used again.
TEST(SlotPool, ThreadsShareThePoolWithoutHandingOutASlotTwice) {
  TSlotPool pool(40);
  const size_t each = pool.SlotsPerSlab();
  std::vector<std::vector<uintptr_t>> taken(4);
  {
    std::vector<std::thread> threads;
    for (size_t t = 0; t < taken.size(); ++t)
      threads.emplace_back([&, t] {
        taken[t] = TakeMany(pool, each);
        // Half go back at once and are taken again.
        for (size_t i = 0; i < each; i += 2) pool.Give(reinterpret_cast<void*>(taken[t][i]));
        for (size_t i = 0; i < each; i += 2) taken[t][i] = reinterpret_cast<uintptr_t>(pool.Take());
        // The others give back what they hold as they end.
        if (t % 2 == 0) TSlotPool::ReturnThreadSlots();
      });
    for (std::thread& t : threads) t.join();
  }
  std::set<uintptr_t> all;
  for (const auto& v : taken) all.insert(v.begin(), v.end());
  EXPECT_EQ(all.size(), taken.size() * each);
  // Everything given back here, on another thread, is free again: every slot
  // of every slab is taken without a new slab.
  const size_t slabs = pool.SlabCount();
  for (uintptr_t p : all) pool.Give(reinterpret_cast<void*>(p));
  const size_t capacity = slabs * pool.SlotsPerSlab();
  std::vector<uintptr_t> again = TakeMany(pool, capacity);
  EXPECT_EQ(pool.SlabCount(), slabs);
  EXPECT_EQ(std::set<uintptr_t>(again.begin(), again.end()).size(), capacity);
  TSlotPool::ReturnThreadSlots();
}
