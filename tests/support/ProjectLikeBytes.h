#pragma once
// Bytes that compress like a project body: runs of small values between noise.

#include <cstddef>
#include <cstdint>
#include <vector>

inline std::vector<uint8_t> ProjectLikeBytes(size_t n) {
  std::vector<uint8_t> v(n);
  uint32_t x = 12345;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1103515245u + 12345u;
    v[i] = static_cast<uint8_t>((i % 64 < 40) ? (i & 0x1F) : (x >> 24));
  }
  return v;
}
