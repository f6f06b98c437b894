/*
 * Packs and unpacks memory buffers through zlib, either as one stream or as a list of
 * length-prefixed blocks. CompressStreamBlocks sends each block through CompressBuffer, so a zlib
 * error is shown there; DecompressStreamBlocks calls uncompress directly and hands its reason back
 * as text instead. DecompressBuffer drives inflate itself, because it has to enlarge its
 * destination while the stream is running. The lengths of the block form are copied as raw 32-bit
 * values, so writer and reader must share a byte order.
 */
#include "engine/ZlibWrappers.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/Streams.h"
#include "engine/EngineMessages.h"

namespace {
size_t RoundUp256(size_t n) { return (n + 255) / 256 * 256; }
}  // namespace

// A full 65536-byte block gives 65536 + 6553 + 12 = 72101, rounded up to 72192.
size_t CompressDestinationSize(size_t length) { return RoundUp256(length + length / 10 + 12); }

size_t DecompressInitialSize(size_t length) { return 100 * RoundUp256(length); }

int CompressBuffer(const void* source, size_t length, std::vector<uint8_t>& dest, int level, size_t& destLength) {
  dest.assign(CompressDestinationSize(length), 0);
  uLongf out = static_cast<uLongf>(dest.size());
  const int rc = compress2(dest.data(), &out, static_cast<const Bytef*>(source), static_cast<uLong>(length), level);
  destLength = rc == Z_OK ? static_cast<size_t>(out) : 0;
  if (rc != Z_OK) ShowErrorFromAnyThread("Compress2() failed with error " + std::to_string(rc));
  return rc;
}

// The first size is 8 times the source, as that product is never the larger of the two, raised to
// 65536 and then cut to limit: 1000 bytes start at 65536, 100000 bytes at 800000.
int DecompressBuffer(const void* source, size_t length, std::vector<uint8_t>& dest, size_t& destLength,
                     size_t limit) {
  destLength = 0;
  dest.clear();
  z_stream zs{};
  int rc = inflateInit(&zs);
  if (rc != Z_OK) {
    ShowErrorFromAnyThread("uncompress() failed with error " + std::to_string(rc));
    return rc;
  }
  // The buffer grows by doubling, so start small: a zero-filled 100x buffer
  // costs more than the inflate itself on large songs.
  size_t size = std::min(std::max<size_t>(std::min(DecompressInitialSize(length), 8 * length), 1 << 16), limit);
  try {
    dest.resize(size);
  } catch (...) {
    inflateEnd(&zs);
    ShowErrorFromAnyThread("uncompress() failed with error " + std::to_string(Z_MEM_ERROR));
    return Z_MEM_ERROR;
  }
  const Bytef* in = static_cast<const Bytef*>(source);
  size_t inLeft = length;
  size_t produced = 0;
  for (;;) {
    // zlib counts in 32-bit units; feed and drain in pieces that fit.
    const uInt inPiece = static_cast<uInt>(std::min<size_t>(inLeft, 1u << 30));
    // The pointers are set anew on each pass: a resize may have moved dest, and one call is given
    // at most 1 GiB each way.
    zs.next_in = const_cast<Bytef*>(in);
    zs.avail_in = inPiece;
    const uInt outPiece = static_cast<uInt>(std::min<size_t>(dest.size() - produced, 1u << 30));
    zs.next_out = dest.data() + produced;
    zs.avail_out = outPiece;
    rc = inflate(&zs, Z_NO_FLUSH);
    const size_t usedIn = inPiece - zs.avail_in;
    in += usedIn;
    inLeft -= usedIn;
    const size_t out = outPiece - zs.avail_out;
    produced += out;
    if (rc == Z_STREAM_END) break;
    if (usedIn == 0 && out == 0 && produced < dest.size()) {
      rc = Z_BUF_ERROR;  // no progress possible
      break;
    }
    if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
    // Z_BUF_ERROR does not end the loop here: inflate also answers it when it merely lacks room or
    // input, and the tests below tell which.
    if (rc != Z_OK && rc != Z_BUF_ERROR) break;
    if (produced < dest.size()) {
      if (inLeft == 0) {  // truncated stream: no more input, no end
        rc = Z_BUF_ERROR;
        break;
      }
      continue;
    }
    if (dest.size() >= limit) {
      inflateEnd(&zs);
      dest.clear();
      ShowErrorFromAnyThread("uncompress() failed: the data expands to more than " + std::to_string(limit >> 20) +
                             " MB");
      return Z_MEM_ERROR;
    }
    size = std::min(dest.size() * 2, limit);
    try {
      dest.resize(size);
    } catch (...) {
      rc = Z_MEM_ERROR;
      break;
    }
  }
  // Success and every break arrive here, so the inflate state is released once; the limit branch
  // releases it before its own return.
  inflateEnd(&zs);
  if (rc != Z_STREAM_END) {
    dest.clear();
    ShowErrorFromAnyThread("uncompress() failed with error " + std::to_string(rc));
    return rc;
  }
  dest.resize(produced);
  destLength = produced;
  return Z_OK;
}

bool CompressStreamBlocks(TStream& source, TStream& dest) {
  try {
    const int64_t start = dest.GetPosition();
    // Written first as a placeholder, then again at start when the blocks are known. Blocks packed
    // to 100 and 50 bytes make 4 + 100 + 4 + 50 = 158; the total's own 4 bytes are not counted.
    uint32_t total = 0;
    dest.WriteBuffer(&total, 4);
    const int64_t size = source.GetSize();
    std::vector<uint8_t> block(kStreamBlockSize);
    std::vector<uint8_t> packed;
    for (int64_t done = 0; done < size;) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(kStreamBlockSize, size - done));
      source.ReadBuffer(block.data(), n);
      size_t length = 0;
      if (CompressBuffer(block.data(), n, packed, 3, length) != 0) return false;
      const uint32_t length32 = static_cast<uint32_t>(length);
      dest.WriteBuffer(&length32, 4);
      dest.WriteBuffer(packed.data(), length);
      total += 4 + length32;
      done += static_cast<int64_t>(n);
    }
    const int64_t end = dest.GetPosition();
    dest.SetPosition(start);
    dest.WriteBuffer(&total, 4);
    // Back behind the last block, or the caller's next write would land on the first one.
    dest.SetPosition(end);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DecompressStreamBlocks(const uint8_t* data, size_t size, std::vector<uint8_t>& out, size_t limit,
                            std::string* error) {
  out.clear();
  auto fail = [&](const std::string& why) {
    out.clear();
    if (error) *error = why;
    return false;
  };
  uint32_t total = 0;
  if (size < 4) return fail("the block list is cut short");
  std::memcpy(&total, data, 4);
  if (total != size - 4) return fail("the block list's total does not match its size");
  for (size_t at = 4; at < size;) {
    uint32_t c = 0;
    if (size - at < 4) return fail("a block length is cut short");
    std::memcpy(&c, data + at, 4);
    at += 4;
    if (c == 0 || c > size - at) return fail("a block length runs past the end");
    const size_t start = out.size();
    // Room for a full block is demanded before its real size is known, so limit has to cover a
    // short last block as if it were full.
    if (start + kStreamBlockSize > limit) return fail("the blocks unpack to more than the limit");
    out.resize(start + kStreamBlockSize);
    uLongf n = kStreamBlockSize;
    if (uncompress(out.data() + start, &n, data + at, c) != Z_OK || n == 0) return fail("a block does not unpack");
    // uncompress has put the real size in n; the cut lets the next block follow without a gap.
    out.resize(start + n);
    at += c;
  }
  return true;
}
