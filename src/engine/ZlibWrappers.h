#pragma once
// zlib compress2 / uncompress wrappers shared by the project file, the sampler
// bank reader and the plug-in information cache.

#include <cstddef>
#include <cstdint>
#include <vector>

// Destination size for a source of this length: length + length div 10 + 12,
// rounded up to a multiple of 256.
size_t CompressDestinationSize(size_t length);

// Compresses with zlib compress2 at the given level (callers use 3). dest gets
// CompressDestinationSize(length) bytes; destLength the compressed size.
// On a zlib error shows "Compress2() failed with error <code>" and answers the code.
int CompressBuffer(const void* source, size_t length, std::vector<uint8_t>& dest, int level, size_t& destLength);

// Upper bound of what DecompressBuffer produces (a sane limit for hostile data).
constexpr size_t kMaxDecompressedSize = size_t{1} << 30;

// Decompresses a zlib stream. The destination starts at 100 x the source
// (rounded up to 256) and grows as needed, so data that compresses better than
// 100:1 still opens; growth stops at limit with a clear error. dest holds
// exactly destLength bytes after success. On failure shows
// "uncompress() failed with error <code>" (or the size-limit text) and answers
// the zlib code (Z_MEM_ERROR for the limit); dest is then empty.
int DecompressBuffer(const void* source, size_t length, std::vector<uint8_t>& dest, size_t& destLength,
                     size_t limit = kMaxDecompressedSize);

// The first destination size that DecompressBuffer tries.
size_t DecompressInitialSize(size_t length);
