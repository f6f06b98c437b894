/*
 * Copies MIDI messages into a byte ring that one thread fills and another empties without a lock.
 * Push works out the free space from two running byte totals, writes the record and then advances
 * Write_; Drain reads up to Write_ and gives space back by advancing Read_. Each release store
 * pairs with the other side's acquire load.
 */
#include "engine/MidiInputQueue.h"

#include <chrono>
#include <cstring>

uint32_t MidiInputClockUs() {
  using namespace std::chrono;
  return static_cast<uint32_t>(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

namespace {
std::atomic<uint64_t> g_queued{0};
}  // namespace

uint64_t MidiInputQueuedCount() { return g_queued.load(std::memory_order_acquire); }

TMidiInputQueue::TMidiInputQueue(size_t capacityBytes)
    : Capacity_(Rounded(capacityBytes < 4 * kHeader ? 4 * kHeader : capacityBytes)),
      Storage_(new uint64_t[Capacity_ / sizeof(uint64_t)]()),
      Bytes_(reinterpret_cast<uint8_t*>(Storage_.get())) {}

bool TMidiInputQueue::Push(uint32_t message, const uint8_t* data, uint32_t length, uint32_t arrivalUs) {
  if (!data) length = 0;
  const size_t need = Rounded(kHeader + length);
  const uint64_t w = Write_.load(std::memory_order_relaxed);
  const uint64_t r = Read_.load(std::memory_order_acquire);
  const size_t offset = static_cast<size_t>(w % Capacity_);
  const size_t tail = Capacity_ - offset;
  // A record never wraps: when the end is too close, a filler takes it.
  const size_t total = tail < need ? tail + need : need;
  // With Capacity_ 64 and w at 48, a 20-byte SysEx needs 48 but tail is 16, so total is 64 and
  // fits only an empty ring.
  if (need > Capacity_ || total > Capacity_ - static_cast<size_t>(w - r) || (message == 0 && length == 0)) {
    Dropped_.fetch_add(1, std::memory_order_relaxed);
    return false;
  }
  uint64_t pos = w;
  if (tail < need) {
    *HeaderAt(pos) = THeader{static_cast<uint32_t>(tail), 0, 0, 0};
    pos += tail;
  }
  THeader* h = HeaderAt(pos);
  *h = THeader{static_cast<uint32_t>(need), message, length, arrivalUs};
  if (length) std::memcpy(reinterpret_cast<uint8_t*>(h) + kHeader, data, length);
  Write_.store(pos + need, std::memory_order_release);
  // Counted after Write_ is published, so whoever sees the new count also finds the record.
  g_queued.fetch_add(1, std::memory_order_acq_rel);
  return true;
}
