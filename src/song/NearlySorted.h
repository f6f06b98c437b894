#pragma once
// A stable sort for a song's lists, which come nearly in order: events read
// in file order are out of order only among those at one tick, and note-offs
// made from their notes' lengths only a few places each.

#include <algorithm>
#include <cstddef>
#include <iterator>

// Sorts [first, last) stably by less: by insertion while that stays within a
// few moves per item, then (already-moved items keep their relative order, so
// the result is the same) by merging.
template <class It, class Less>
void StableSortNearlySorted(It first, It last, Less less) {
  const auto n = static_cast<size_t>(last - first);
  size_t budget = 8 * n + 64;
  for (It i = first + (n > 0 ? 1 : 0); i < last; ++i) {
    if (!less(*i, *(i - 1))) continue;
    auto v = std::move(*i);
    It j = i;
    do {
      *j = std::move(*(j - 1));
      --j;
    } while (j > first && less(v, *(j - 1)) && --budget > 0);
    *j = std::move(v);
    if (budget == 0) {
      std::stable_sort(first, last, less);
      return;
    }
  }
}
