#pragma once
// PrefetchRing: asks for the cache lines of the stretch of a ring buffer a
// block is about to read and write. A ring's samples were written a whole
// ring ago; by then the other cards of the callback have pushed them out of
// the core's caches, and a loop that steps several rings one sample at a
// time otherwise waits for each of their lines in turn. Asked for together
// at the block's start, the lines come in side by side. Changes no value.
#include <cstdint>

// count samples from position at (wrapping at size; at < size).
inline void PrefetchRing(const double* ring, uint32_t size, uint32_t at, uint32_t count) {
  if (ring == nullptr || size == 0 || at >= size) return;
  if (count > size) count = size;
  const auto run = [](const double* from, const double* to) {
    constexpr uintptr_t kLine = 64;
    for (uintptr_t a = reinterpret_cast<uintptr_t>(from) & ~(kLine - 1); a < reinterpret_cast<uintptr_t>(to); a += kLine)
      __builtin_prefetch(reinterpret_cast<const void*>(a), 1, 3);
  };
  const uint32_t first = size - at < count ? size - at : count;
  run(ring + at, ring + at + first);
  if (first < count) run(ring, ring + (count - first));
}
