#pragma once
// A fixed queue from one producer thread to one consumer thread: it never
// allocates and never waits, so a device's delivery thread can fill it while
// the GUI thread empties it. Several producers must take turns (the MIDI
// inputs hold the audio lock while they fill a slot). A full queue counts
// what it had to drop.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

template <class T, size_t N>
class TSingleProducerRing {
 public:
  static constexpr size_t kCapacity = N;

  // Producer: the slot to fill, or null when the queue is full (the loss is counted).
  // Fill it, then call Publish.
  T* Reserve() {
    const uint64_t w = Write_.load(std::memory_order_relaxed);
    if (w - Read_.load(std::memory_order_acquire) >= N) {
      Dropped_.fetch_add(1, std::memory_order_relaxed);
      return nullptr;
    }
    return &Items_[static_cast<size_t>(w % N)];
  }
  void Publish() { Write_.store(Write_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

  // Consumer: the oldest item; false when there is none.
  bool Pop(T& out) {
    const uint64_t r = Read_.load(std::memory_order_relaxed);
    if (r == Write_.load(std::memory_order_acquire)) return false;
    out = Items_[static_cast<size_t>(r % N)];
    Read_.store(r + 1, std::memory_order_release);
    return true;
  }

  uint64_t Dropped() const { return Dropped_.load(std::memory_order_relaxed); }

 private:
  std::array<T, N> Items_{};
  std::atomic<uint64_t> Write_{0};
  std::atomic<uint64_t> Read_{0};
  std::atomic<uint64_t> Dropped_{0};
};
