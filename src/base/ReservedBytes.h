#pragma once
// Address space for a large buffer that grows as it is written: reserved at
// once for the most it may hold (pages are taken only as they are touched,
// so it never moves nor is copied as it grows), in huge pages where the
// system gives them: a 16 MB buffer then costs a few page faults, not four
// thousand. Parts no longer needed go back to the system.

#include <cstddef>
#include <cstdint>

class TReservedBytes {
 public:
  // Throws std::bad_alloc when the address space cannot be had.
  explicit TReservedBytes(size_t most);
  ~TReservedBytes();
  TReservedBytes(const TReservedBytes&) = delete;
  TReservedBytes& operator=(const TReservedBytes&) = delete;

  uint8_t* Data() const { return Data_; }
  size_t Reserved() const { return Size_; }
  // Gives the whole huge pages within [from, to) back: read again, they are zero.
  // Answers where the part given back ends (from when none was).
  size_t GiveBack(size_t from, size_t to);
  static constexpr size_t kHugePage = size_t{2} << 20;

 private:
  uint8_t* Base_ = nullptr;
  uint8_t* Data_ = nullptr;
  size_t Mapped_ = 0, Size_ = 0;
};
