#pragma once
// Shared helpers of the song tests: byte building and a recording song context.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "song/SongServices.h"
#include "song/Streams.h"

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> v) {
  Bytes out;
  for (int x : v) out.push_back(static_cast<uint8_t>(x));
  return out;
}
inline Bytes Tag(const char* t) { return Bytes(t, t + 4); }
inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
inline Bytes I16(int v) { return B({v & 0xFF, (v >> 8) & 0xFF}); }
inline Bytes I32(int64_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return B({static_cast<int>(u & 0xFF), static_cast<int>((u >> 8) & 0xFF), static_cast<int>((u >> 16) & 0xFF),
            static_cast<int>(u >> 24)});
}
inline Bytes LStr(const std::string& s) {
  Bytes out = I32(static_cast<int64_t>(s.size()));
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Every prefix of a valid chunk shorter than the whole, for truncation tables.
inline std::vector<Bytes> Truncations(const Bytes& whole) {
  std::vector<Bytes> out;
  for (size_t n = 5; n < whole.size(); ++n) out.emplace_back(whole.begin(), whole.begin() + static_cast<long>(n));
  return out;
}
