/*
 * Maps one huge page more than the rounded size, so that a start on a huge page's boundary fits
 * inside the mapping, and unmaps from the raw base, not from the aligned start that callers get.
 */
#include "base/ReservedBytes.h"

#include <sys/mman.h>

#include <new>

TReservedBytes::TReservedBytes(size_t most) {
  // One huge page more, to start on a huge page's boundary.
  Size_ = (most + kHugePage - 1) / kHugePage * kHugePage;
  Mapped_ = Size_ + kHugePage;
  void* p = ::mmap(nullptr, Mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  Base_ = static_cast<uint8_t*>(p);
  const auto at = reinterpret_cast<uintptr_t>(Base_);
  Data_ = Base_ + ((at + kHugePage - 1) / kHugePage * kHugePage - at);
#ifdef MADV_HUGEPAGE
  ::madvise(Data_, Size_, MADV_HUGEPAGE);
#endif
}

TReservedBytes::~TReservedBytes() { ::munmap(Base_, Mapped_); }

size_t TReservedBytes::GiveBack(size_t from, size_t to) {
  // Rounds inward: with 2 MB pages, 3 MB to 9 MB gives back 4 to 8 MB and answers 8 MB.
  const size_t first = (from + kHugePage - 1) / kHugePage * kHugePage;
  const size_t last = to / kHugePage * kHugePage;
  if (last <= first) return from;
  ::madvise(Data_ + first, last - first, MADV_DONTNEED);
  return last;
}
