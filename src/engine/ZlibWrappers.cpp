#include "engine/ZlibWrappers.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>

#include "base/Streams.h"
#include "base/WorkerPool.h"
#include "engine/EngineMessages.h"

namespace {
size_t RoundUp256(size_t n) { return (n + 255) / 256 * 256; }
}  // namespace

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
    if (start + kStreamBlockSize > limit) return fail("the blocks unpack to more than the limit");
    out.resize(start + kStreamBlockSize);
    uLongf n = kStreamBlockSize;
    if (uncompress(out.data() + start, &n, data + at, c) != Z_OK || n == 0) return fail("a block does not unpack");
    out.resize(start + n);
    at += c;
  }
  return true;
}

// ---- chunked deflate -------------------------------------------------------------------------

namespace {
constexpr size_t kDeflateWindow = size_t{1} << 15;

[[noreturn]] void DeflateFailed(int rc) { throw std::runtime_error("compression failed with error " + std::to_string(rc)); }

// A deflate stream that ends with its scope.
struct TDeflater {
  z_stream Z{};
  TDeflater(int level, int windowBits) {
    if (const int rc = deflateInit2(&Z, level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY); rc != Z_OK)
      DeflateFailed(rc);
  }
  ~TDeflater() { deflateEnd(&Z); }
  TDeflater(const TDeflater&) = delete;
  TDeflater& operator=(const TDeflater&) = delete;
};

// Runs deflate over all of in into out (grown as needed) with the flush given.
void DeflateAll(z_stream& z, const uint8_t* in, size_t n, int flush, std::vector<uint8_t>& out) {
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(n);
  size_t used = 0;
  out.resize(deflateBound(&z, static_cast<uLong>(n)) + 64);
  for (;;) {
    z.next_out = out.data() + used;
    z.avail_out = static_cast<uInt>(out.size() - used);
    const int rc = deflate(&z, flush);
    used = out.size() - z.avail_out;
    if (rc == Z_STREAM_END || (rc == Z_OK && z.avail_out != 0 && z.avail_in == 0)) break;
    if (rc != Z_OK && rc != Z_BUF_ERROR) DeflateFailed(rc);
    out.resize(out.size() * 2);
  }
  out.resize(used);
}
}  // namespace

TChunkedDeflate::TChunkedDeflate(int level, TSink sink, int threads)
    : Level_(level), Sink_(std::move(sink)), Threads_(static_cast<size_t>(TWorkerPool::ThreadsFor(threads))) {}

TChunkedDeflate::~TChunkedDeflate() {
  // A stream given up half way: let the chunks still running end before their inputs go.
  for (auto& f : Running_)
    if (f.valid()) f.wait();
}

void TChunkedDeflate::Add(const uint8_t* data, size_t count) {
  while (count > 0) {
    // A full chunk goes only once more bytes follow it: a body of one chunk
    // or less stays one compress2 stream.
    if (Pending_.size() == kDeflateChunk) {
      Launch(std::move(Pending_), false);
      Pending_.clear();
      Pending_.reserve(kDeflateChunk);
    }
    const size_t take = std::min(count, kDeflateChunk - Pending_.size());
    Pending_.insert(Pending_.end(), data, data + take);
    data += take;
    count -= take;
  }
}

void TChunkedDeflate::Launch(std::vector<uint8_t> chunk, bool last) {
  if (!Chunked_) {
    Chunked_ = true;
    // The header deflateInit writes for this level, without a preset dictionary.
    const int flags = Level_ == Z_DEFAULT_COMPRESSION ? 2 : Level_ < 2 ? 0 : Level_ < 6 ? 1 : Level_ == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + (7u << 4)) << 8 | static_cast<unsigned>(flags) << 6;
    header += 31 - header % 31;
    const uint8_t head[2] = {static_cast<uint8_t>(header >> 8), static_cast<uint8_t>(header)};
    Sink_(head, 2);
    Written_ += 2;
  }
  // Every chunk but the last is a whole one, longer than the window.
  std::vector<uint8_t> window = std::move(Window_);
  Window_.assign(chunk.end() - static_cast<std::ptrdiff_t>(std::min(chunk.size(), kDeflateWindow)), chunk.end());
  const int level = Level_;
  auto job = [level, last](std::vector<uint8_t> in, std::vector<uint8_t> dict) {
    TPacked p;
    p.Length = in.size();
    p.Adler = static_cast<uint32_t>(adler32(1, in.data(), static_cast<uInt>(in.size())));
    TDeflater z(level, -15);  // raw: the stream's header and check are written around the chunks
    if (!dict.empty())
      if (const int rc = deflateSetDictionary(&z.Z, dict.data(), static_cast<uInt>(dict.size())); rc != Z_OK)
        DeflateFailed(rc);
    DeflateAll(z.Z, in.data(), in.size(), last ? Z_FINISH : Z_SYNC_FLUSH, p.Bytes);
    return p;
  };
  if (Running_.size() >= Threads_) Drain(Threads_ - 1);
  Running_.push_back(std::async(Threads_ > 1 ? std::launch::async : std::launch::deferred, job, std::move(chunk),
                                std::move(window)));
}

void TChunkedDeflate::Drain(size_t keep) {
  while (Running_.size() > keep) {
    TPacked p = Running_.front().get();
    Running_.pop_front();
    Sink_(p.Bytes.data(), p.Bytes.size());
    Written_ += static_cast<int64_t>(p.Bytes.size());
    Adler_ = static_cast<uint32_t>(adler32_combine(Adler_, p.Adler, static_cast<z_off_t>(p.Length)));
  }
}

int64_t TChunkedDeflate::Finish() {
  if (!Chunked_) {
    // One chunk or less: the stream compress2 makes.
    TDeflater z(Level_, 15);
    std::vector<uint8_t> out;
    DeflateAll(z.Z, Pending_.data(), Pending_.size(), Z_FINISH, out);
    Sink_(out.data(), out.size());
    Written_ += static_cast<int64_t>(out.size());
    Pending_.clear();
    return Written_;
  }
  Launch(std::move(Pending_), true);
  Pending_.clear();
  Drain(0);
  const uint8_t tail[4] = {static_cast<uint8_t>(Adler_ >> 24), static_cast<uint8_t>(Adler_ >> 16),
                           static_cast<uint8_t>(Adler_ >> 8), static_cast<uint8_t>(Adler_)};
  Sink_(tail, 4);
  Written_ += 4;
  return Written_;
}
