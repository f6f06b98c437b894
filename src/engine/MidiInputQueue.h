#pragma once
// The queue between a MIDI input port's callback and the engine: one
// preallocated byte ring per port, one producer (the port's callback thread,
// which may be the JACK process thread) and one consumer at a time (whoever
// drains under the audio lock). Pushing never allocates and never waits; a
// record that does not fit is dropped and counted. Short messages and whole
// SysEx messages share the ring.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

// The clock input arrival is stamped with: steady microseconds, low 32 bits
// (differences stay right across the wrap). Any thread, never waits.
uint32_t MidiInputClockUs();

// Records queued by every queue of the program so far: a drain that read it
// first has taken at least that many, so an unchanged count means nothing
// waits. Any thread, never waits.
uint64_t MidiInputQueuedCount();

class TMidiInputQueue {
 public:
  // Bytes of ring: records take 16 bytes of header plus their SysEx bytes,
  // rounded up to 16. Made here, on the creating thread.
  explicit TMidiInputQueue(size_t capacityBytes = 64 * 1024);
  TMidiInputQueue(const TMidiInputQueue&) = delete;
  TMidiInputQueue& operator=(const TMidiInputQueue&) = delete;

  // Producer. message: packed short message (status in the low byte), or
  // 0xF0 with data/length the whole SysEx message; arrivalUs: when it came in
  // (MidiInputClockUs). False when dropped.
  bool Push(uint32_t message, const uint8_t* data = nullptr, uint32_t length = 0,
            uint32_t arrivalUs = MidiInputClockUs());

  // Consumer: calls visit(message, data, length) - or visit(message, data,
  // length, arrivalUs) - for every queued record in order; data points into
  // the ring and is valid during the call only.
  template <class F>
  size_t Drain(F&& visit);

  uint64_t Dropped() const { return Dropped_.load(std::memory_order_relaxed); }
  size_t Capacity() const { return Capacity_; }

 private:
  struct THeader {
    uint32_t Size;     // bytes of this record, header and padding included
    uint32_t Message;  // 0 with no length: a filler up to the ring's end
    uint32_t Length;   // SysEx bytes that follow
    uint32_t ArrivalUs;
  };
  static constexpr size_t kHeader = sizeof(THeader);
  static size_t Rounded(size_t n) { return (n + 15) & ~size_t{15}; }
  THeader* HeaderAt(uint64_t pos) { return reinterpret_cast<THeader*>(Bytes_ + pos % Capacity_); }

  size_t Capacity_;
  std::unique_ptr<uint64_t[]> Storage_;  // 8-byte aligned backing of Bytes_
  uint8_t* Bytes_;
  std::atomic<uint64_t> Write_{0};  // bytes ever written (producer)
  std::atomic<uint64_t> Read_{0};   // bytes ever consumed (consumer)
  std::atomic<uint64_t> Dropped_{0};
};

template <class F>
size_t TMidiInputQueue::Drain(F&& visit) {
  size_t n = 0;
  uint64_t r = Read_.load(std::memory_order_relaxed);
  const uint64_t w = Write_.load(std::memory_order_acquire);
  while (r != w) {
    const THeader* h = HeaderAt(r);
    if (h->Message != 0 || h->Length != 0) {
      const uint8_t* data = h->Length ? reinterpret_cast<const uint8_t*>(h) + kHeader : nullptr;
      if constexpr (std::is_invocable_v<F&, uint32_t, const uint8_t*, uint32_t, uint32_t>)
        visit(h->Message, data, h->Length, h->ArrivalUs);
      else
        visit(h->Message, data, h->Length);
      ++n;
    }
    r += h->Size;
    Read_.store(r, std::memory_order_release);
  }
  return n;
}
