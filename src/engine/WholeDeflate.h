#pragma once
// Whole buffers to and from one zlib stream through libdeflate: the project
// body's store and its inflate, several times as fast as zlib's own.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/ReservedBytes.h"

// A whole buffer as one zlib stream (libdeflate at the level given, 1..12):
// the project body's store. A large buffer is compressed in pieces on several
// threads and the pieces joined into the one stream, as a flush would join
// them. Throws std::runtime_error when it cannot.
struct TDeflated {
  // Room for the most it could take, in huge pages (a few faults, not
  // thousands), Size of it used.
  std::unique_ptr<TReservedBytes> Room;
  size_t Size = 0;
  const uint8_t* Data() const { return Room->Data(); }
};
TDeflated DeflateWhole(const uint8_t* data, size_t size, int level);
// The level of the project body: libdeflate's fastest, on a song's events a
// little smaller than zlib's level 3 (the store before) at three times its speed.
constexpr int kProjectBodyLevel = 1;
// Below this a buffer is compressed in one piece (the pieces' threads and
// joins would cost more than they save).
constexpr size_t kDeflatePieceMin = size_t{1} << 20, kDeflatePiecesMax = 8;

// Inflates the zlib stream in source (any conforming one; bytes after its end
// are ignored) into out, which holds capacity bytes: answers the inflated
// size, kInflateDamaged or kInflateTooLarge (it expands beyond capacity).
constexpr int64_t kInflateDamaged = -1, kInflateTooLarge = -2;
int64_t InflateWhole(const uint8_t* source, size_t size, uint8_t* out, size_t capacity);
