#pragma once
// zlib compress2 / uncompress wrappers shared by the project file, the sampler
// bank reader and the plug-in information cache.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TStream;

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

// Bytes of the source per block of the block-wise form below.
constexpr size_t kStreamBlockSize = 65536;

// The block-wise form: a 32-bit total of the bytes that follow, then per
// kStreamBlockSize source bytes a 32-bit length and a zlib stream (level 3).
// The caller rewinds source: all of it is read. False on any failure; what
// was written stays.
bool CompressStreamBlocks(TStream& source, TStream& dest);
// Reads that form back from untrusted bytes, checking the total and every
// length; each block unpacks to at most kStreamBlockSize bytes and the whole
// to at most limit. False with the reason (out empty) when anything is off.
bool DecompressStreamBlocks(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t limit,
                            std::string* error = nullptr);
