/*
 * Backs a stream with one block of memory whose address stays fixed while the size changes.
 * Capacities up to kHeapLimit get a zeroed heap block; larger ones get a range of inaccessible
 * pages that SetSize opens as the stream grows and gives back as it shrinks. Write calls SetSize
 * when it runs past the end, so both paths share the capacity check there. Heap_ records the kind
 * of block held, because each kind has its own way of being freed. Only Rereserve, which acts at
 * size 0, swaps a live block for another.
 */
#include "audio/unitVirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

size_t PageSize() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

size_t RoundUpToPage(size_t n) {
  size_t p = PageSize();
  return (n + p - 1) / p * p;
}

}  // namespace

TVirtualMemoryStream::TVirtualMemoryStream(uint32_t capacity, uint32_t initialSize) {
  Reserve(capacity);
  if (initialSize > 0) {
    // A granularity of 1 makes the first size exactly initialSize instead of a rounded-up step.
    uint32_t g = Granularity;
    Granularity = 1;
    try {
      SetSize(initialSize);
    } catch (...) {
      // The destructor does not run for an object whose constructor throws, so the block is freed
      // here.
      Release();
      throw;
    }
    Granularity = g;
  }
}

TVirtualMemoryStream::~TVirtualMemoryStream() { Release(); }

void TVirtualMemoryStream::Reserve(uint32_t capacity) {
  Capacity_ = capacity;
  Committed_ = 0;
  Size_ = 0;
  if (capacity <= kHeapLimit) {
    // Small streams take a fixed heap block: it never moves either, and does
    // not spend one of the process's limited memory mappings.
    Heap_ = true;
    Reserved_ = capacity == 0 ? 1 : capacity;
    Memory_ = static_cast<uint8_t*>(std::calloc(Reserved_, 1));
    if (!Memory_) {
      Reserved_ = 0;
      throw EVirtualMemory("Cannot reserve memory for " + std::to_string(capacity) + " bytes");
    }
    Committed_ = Reserved_;
    return;
  }
  Heap_ = false;
  Reserved_ = RoundUpToPage(capacity == 0 ? 1 : capacity);
  // PROT_NONE takes address space only; touching a page before SetSize opens it faults. With
  // 4096-byte pages, a capacity of 300000 reserves 74 pages, 303104 bytes.
  void* p = mmap(nullptr, Reserved_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    Memory_ = nullptr;
    Reserved_ = 0;
    throw EVirtualMemory("Cannot reserve address space for " + std::to_string(capacity) + " bytes");
  }
  Memory_ = static_cast<uint8_t*>(p);
  Committed_ = 0;
  Size_ = 0;
}

void TVirtualMemoryStream::Release() {
  if (Memory_ && Heap_)
    std::free(Memory_);
  else if (Memory_)
    munmap(Memory_, Reserved_);
  Memory_ = nullptr;
  Reserved_ = Committed_ = 0;
  Size_ = 0;
}

void TVirtualMemoryStream::Rereserve(uint32_t capacity) {
  if (Size_ != 0 || capacity <= Capacity_) return;
  // Reserve overwrites these fields, so they are kept to free the old block once the new one
  // exists. Nothing is copied, which is why the size must be 0.
  uint8_t* old = Memory_;
  size_t oldLen = Reserved_;
  bool oldHeap = Heap_;
  uint32_t oldCapacity = Capacity_;
  try {
    Reserve(capacity);
  } catch (...) {
    Memory_ = old;  // the old reservation stays
    Reserved_ = Committed_ = oldLen;
    Heap_ = oldHeap;
    Capacity_ = oldCapacity;
    throw;
  }
  if (oldHeap)
    std::free(old);
  else
    munmap(old, oldLen);
}

void TVirtualMemoryStream::SetSize(int64_t newSize) {
  if (newSize == Size_) return;
  if (newSize < 0 || newSize > static_cast<int64_t>(Capacity_)) throw EVirtualMemory("Size exceeds capacity");
  if (newSize > Size_) {
    int64_t step = newSize - Size_;
    if (step < Granularity) step = Granularity;
    // The last step is cut to what is left. With capacity 1500 and size 1024, a request for 1030
    // needs 6 bytes, is raised to 1024, then cut to 476, giving size 1500.
    if (Size_ + step > Capacity_) step = Capacity_ - Size_;
    // mprotect needs a page-aligned start, so Committed_ must stay a whole number of pages. A heap
    // block is usable in full from the start and never needs this.
    size_t want = Heap_ ? Committed_ : RoundUpToPage(static_cast<size_t>(Size_ + step));
    if (want > Committed_) {
      if (mprotect(Memory_ + Committed_, want - Committed_, PROT_READ | PROT_WRITE) != 0)
        throw EVirtualMemory("Cannot commit memory");
      Committed_ = want;
    }
    Size_ += step;
  } else {
    size_t keep = RoundUpToPage(static_cast<size_t>(newSize));
    if (Heap_) {
      // Bytes beyond the size read as zero when the stream grows again.
      std::memset(Memory_ + newSize, 0, static_cast<size_t>(Size_ - newSize));
    } else if (keep < Committed_) {
      // Give the pages back; fresh pages read as zero when committed again.
      madvise(Memory_ + keep, Committed_ - keep, MADV_DONTNEED);
      mprotect(Memory_ + keep, Committed_ - keep, PROT_NONE);
      Committed_ = keep;
    }
    Size_ = newSize;
  }
}

size_t TVirtualMemoryStream::Read(void* buffer, size_t count) {
  int64_t avail = Size_ - Position_;
  if (avail <= 0 || count == 0) return 0;
  size_t n = count < static_cast<size_t>(avail) ? count : static_cast<size_t>(avail);
  std::memcpy(buffer, Memory_ + Position_, n);
  Position_ += static_cast<int64_t>(n);
  return n;
}

size_t TVirtualMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  int64_t end = Position_ + static_cast<int64_t>(count);
  // SetSize may throw; the position and the stored bytes are then still as before.
  if (end > Size_) SetSize(end);
  std::memcpy(Memory_ + Position_, buffer, count);
  Position_ = end;
  return count;
}

void TVirtualMemoryStream::SetPosition(int64_t position) {
  if (position < 0) position = 0;
  Position_ = position;
}
