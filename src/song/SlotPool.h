#pragma once
// Fixed-size slots from 2 MB slabs, for objects a song holds by the million.
// Each slab keeps one bit per slot (set while the slot is free), and a thread
// takes free slots in address order, 64 at a time: however the slots were
// freed before, a list built in one go lies in rising addresses, so walking
// it reads memory in order instead of chasing a scattered free list.
// A thread that used a pool gives its slots back (ReturnThreadSlots) or ends
// before the pool goes; the events' own pool lasts as long as the program.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class TSlotPool {
 public:
  static constexpr size_t kSlab = size_t{2} << 20;

  explicit TSlotPool(size_t slotSize);
  ~TSlotPool();
  TSlotPool(const TSlotPool&) = delete;
  TSlotPool& operator=(const TSlotPool&) = delete;

  // A free slot (throws std::bad_alloc when no slab can be had).
  void* Take();
  // Gives a slot of this pool back; any thread may give back any slot.
  void Give(void* slot) noexcept;

  size_t SlotSize() const { return Slot_; }
  size_t SlotsPerSlab() const { return Slots_; }
  size_t SlabCount() const;

  // The calling thread's slots taken but not handed out go back to their pool.
  static void ReturnThreadSlots() noexcept;

  // Gives many slots back: one atomic step for each run of slots that share a
  // bit word (a list freed whole lies mostly in such runs).
  class TGiveBatch {
   public:
    explicit TGiveBatch(TSlotPool& pool) : Pool_(pool) {}
    ~TGiveBatch() { Flush(); }
    TGiveBatch(const TGiveBatch&) = delete;
    TGiveBatch& operator=(const TGiveBatch&) = delete;
    void Give(void* slot) noexcept;
    void Flush() noexcept;

   private:
    TSlotPool& Pool_;
    uint64_t* Word_ = nullptr;
    uint64_t Bits_ = 0;
  };

  // A thread's sweep and the slots it holds (one per thread).
  struct TCursor;

 private:
  void Refill(TCursor& c);
  // The bit word and bit of a slot of this pool.
  uint64_t* WordOf(void* slot, uint64_t& bit) const noexcept;
  void AddSlab();
  uint64_t* Bits(unsigned char* slab) const { return reinterpret_cast<uint64_t*>(slab); }

  size_t Slot_, Slots_, Words_, Header_;
  mutable std::mutex Lock_;  // the slab list
  std::vector<unsigned char*> Slabs_;
};
