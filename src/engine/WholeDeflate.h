#pragma once
// Whole buffers to and from one zlib stream through libdeflate: the project
// body's store and its inflate, several times as fast as zlib's own.

#include <cstddef>
#include <cstdint>
#include <memory>

// A whole buffer as one zlib stream (libdeflate at the level given, 1..12):
// the project body's store. Throws std::runtime_error when it cannot.
struct TDeflated {
  std::unique_ptr<uint8_t[]> Bytes;  // room for the most it could take, Size of it used
  size_t Size = 0;
};
TDeflated DeflateWhole(const uint8_t* data, size_t size, int level);
// The level of the project body: libdeflate's fastest, on a song's events a
// little smaller than zlib's level 3 (the store before) at three times its speed.
constexpr int kProjectBodyLevel = 1;

// Inflates the zlib stream in source (any conforming one; bytes after its end
// are ignored) into out, which holds capacity bytes: answers the inflated
// size, kInflateDamaged or kInflateTooLarge (it expands beyond capacity).
constexpr int64_t kInflateDamaged = -1, kInflateTooLarge = -2;
int64_t InflateWhole(const uint8_t* source, size_t size, uint8_t* out, size_t capacity);
