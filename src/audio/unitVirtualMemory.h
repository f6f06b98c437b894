#pragma once
// A memory stream over address space reserved once for a fixed maximum size
// and committed as it grows: its bytes never move, so pointers into it stay valid.

#include <cstdint>
#include <stdexcept>

#include "base/Streams.h"

class EVirtualMemory : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TVirtualMemoryStream : public TStream {
 public:
  // Throws EVirtualMemory when the address space cannot be reserved.
  TVirtualMemoryStream(uint32_t capacity, uint32_t initialSize);
  ~TVirtualMemoryStream() override;
  TVirtualMemoryStream(const TVirtualMemoryStream&) = delete;
  TVirtualMemoryStream& operator=(const TVirtualMemoryStream&) = delete;

  uint32_t Capacity() const { return Capacity_; }
  uint32_t Granularity = 1024;

  // Grows in steps of at least Granularity (the size is the committed length);
  // beyond Capacity raises "Size exceeds capacity" and changes nothing.
  virtual void SetSize(int64_t newSize);

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return Size_; }
  uint8_t* Memory() const { return Memory_; }

 protected:
  // Replaces an unused reservation by a larger one (only while the size is 0).
  void Rereserve(uint32_t capacity);

 private:
  void Reserve(uint32_t capacity);
  void Release();
  static constexpr uint32_t kHeapLimit = 256 * 1024;
  bool Heap_ = false;
  uint8_t* Memory_ = nullptr;
  uint32_t Capacity_ = 0;
  size_t Reserved_ = 0;  // page-rounded length of the mapping
  size_t Committed_ = 0; // page-rounded committed length
  int64_t Size_ = 0;
  int64_t Position_ = 0;
};
