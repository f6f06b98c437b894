#include "song/SlotPool.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <new>

// The thread's place in its sweep over the slabs, and the free slots of one
// bit word it has taken. One pool at a time: a thread that turns to another
// pool gives the first one's slots back first. Plain data, so that a take
// reaches it in one step; what the thread holds when it ends goes back
// through TThreadEnd, which only a refill touches.
struct TSlotPool::TCursor {
  TSlotPool* Pool;
  size_t Slab, Word;  // the next word to look at
  unsigned char* Slots;  // the first slot of the word taken
  uint64_t* TakenFrom;  // that word
  uint64_t Bits;  // its free slots still in hand
  size_t Gathered;  // slots found since the sweep last began at the first slab
  bool SweptAll;

  void GiveBack() noexcept {
    if (Bits) std::atomic_ref<uint64_t>(*TakenFrom).fetch_or(Bits, std::memory_order_release);
    Bits = 0;
  }
  void Leave() noexcept {
    GiveBack();
    *this = TCursor{};
  }
};

namespace {
// The default TLS model: the program's link reaches it without a call, and
// an exported design's plug-in library, which carries this code and is
// loaded by a host with dlopen, must not ask for static TLS room.
thread_local TSlotPool::TCursor t_cursor{};
struct TThreadEnd {
  ~TThreadEnd() { TSlotPool::ReturnThreadSlots(); }
};
thread_local TThreadEnd t_threadEnd;
}  // namespace

TSlotPool::TSlotPool(size_t slotSize) {
  Slot_ = (std::max<size_t>(slotSize, 8) + 7) / 8 * 8;
  // The bit words stand at the slab's start, before the slots.
  Words_ = (kSlab / Slot_ + 63) / 64;
  Header_ = (Words_ * 8 + 63) / 64 * 64;
  Slots_ = (kSlab - Header_) / Slot_;
  Words_ = (Slots_ + 63) / 64;
}

TSlotPool::~TSlotPool() {
  if (t_cursor.Pool == this) t_cursor = TCursor{};
  for (unsigned char* s : Slabs_) std::free(s);
}

size_t TSlotPool::SlabCount() const {
  std::lock_guard<std::mutex> g(Lock_);
  return Slabs_.size();
}

void TSlotPool::ReturnThreadSlots() noexcept { t_cursor.Leave(); }

void* TSlotPool::Take() {
  TCursor& c = t_cursor;
  if (c.Pool != this || !c.Bits) Refill(c);
  const auto bit = static_cast<size_t>(std::countr_zero(c.Bits));
  c.Bits &= c.Bits - 1;
  return c.Slots + bit * Slot_;
}

uint64_t* TSlotPool::WordOf(void* slot, uint64_t& bit) const noexcept {
  auto* p = static_cast<unsigned char*>(slot);
  unsigned char* slab = reinterpret_cast<unsigned char*>(reinterpret_cast<uintptr_t>(p) & ~(kSlab - 1));
  const size_t i = static_cast<size_t>(p - slab - static_cast<ptrdiff_t>(Header_)) / Slot_;
  bit = uint64_t{1} << (i % 64);
  return Bits(slab) + i / 64;
}

void TSlotPool::Give(void* slot) noexcept {
  uint64_t bit = 0;
  uint64_t* word = WordOf(slot, bit);
  const uint64_t was = std::atomic_ref<uint64_t>(*word).fetch_or(bit, std::memory_order_release);
  if (was & bit) std::abort();  // given back twice
}

void TSlotPool::TGiveBatch::Give(void* slot) noexcept {
  uint64_t bit = 0;
  uint64_t* word = Pool_.WordOf(slot, bit);
  if (word != Word_) {
    Flush();
    Word_ = word;
  }
  if (Bits_ & bit) std::abort();  // given back twice
  Bits_ |= bit;
}

void TSlotPool::TGiveBatch::Flush() noexcept {
  if (!Bits_) return;
  const uint64_t was = std::atomic_ref<uint64_t>(*Word_).fetch_or(Bits_, std::memory_order_release);
  if (was & Bits_) std::abort();  // given back twice
  Bits_ = 0;
}

void TSlotPool::Refill(TCursor& c) {
  static_cast<void>(&t_threadEnd);  // registers the give-back at the thread's end
  if (c.Pool != this) {
    c.Leave();
    c.Pool = this;
  }
  std::lock_guard<std::mutex> g(Lock_);
  for (;;) {
    for (; c.Slab < Slabs_.size(); ++c.Slab, c.Word = 0) {
      unsigned char* slab = Slabs_[c.Slab];
      for (; c.Word < Words_; ++c.Word) {
        uint64_t& word = Bits(slab)[c.Word];
        if (std::atomic_ref<uint64_t>(word).load(std::memory_order_relaxed) == 0) continue;
        c.Bits = std::atomic_ref<uint64_t>(word).exchange(0, std::memory_order_acquire);
        if (!c.Bits) continue;
        c.TakenFrom = &word;
        c.Slots = slab + Header_ + c.Word * 64 * Slot_;
        c.Gathered += static_cast<size_t>(std::popcount(c.Bits));
        ++c.Word;
        return;
      }
    }
    // At the end: a whole sweep that found little free grows the pool (the
    // sweep goes on into the new slab); otherwise it begins again at the first.
    if (c.SweptAll && c.Gathered < Slots_ / 4) {
      AddSlab();
    } else {
      c.Slab = c.Word = 0;
      c.Gathered = 0;
      c.SweptAll = true;
    }
  }
}

void TSlotPool::AddSlab() {
  auto* slab = static_cast<unsigned char*>(std::aligned_alloc(kSlab, kSlab));
  if (!slab) throw std::bad_alloc();
#if defined(MADV_HUGEPAGE)
  // One huge page where the system grants it: a song of a million events then
  // costs a few dozen page faults instead of tens of thousands.
  ::madvise(slab, kSlab, MADV_HUGEPAGE);
#endif
  uint64_t* bits = Bits(slab);
  std::fill(bits, bits + Words_, ~uint64_t{0});
  if (Slots_ % 64) bits[Words_ - 1] = (uint64_t{1} << (Slots_ % 64)) - 1;
  try {
    Slabs_.push_back(slab);
  } catch (...) {
    std::free(slab);
    throw;
  }
}
