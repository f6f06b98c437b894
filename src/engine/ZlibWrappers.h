#pragma once
// zlib compress2 / uncompress wrappers shared by the project file, the sampler
// bank reader and the plug-in information cache.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <future>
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

// One zlib stream made from a body handed over piece by piece. A body of up to
// kDeflateChunk bytes comes out exactly as compress2 at the level makes it; a
// longer one is deflated in chunks of kDeflateChunk bytes side by side, each
// primed with the 32 KiB before it and ended on a byte boundary, so any zlib
// reader takes the stream, it is nearly as small, and its bytes are the same
// on any number of threads. Errors throw std::runtime_error("compression
// failed with error <code>").
class TChunkedDeflate {
 public:
  static constexpr size_t kDeflateChunk = size_t{1} << 20;
  using TSink = std::function<void(const uint8_t*, size_t)>;
  // threads <= 0: the cores this process may use.
  TChunkedDeflate(int level, TSink sink, int threads = 0);
  ~TChunkedDeflate();
  TChunkedDeflate(const TChunkedDeflate&) = delete;
  TChunkedDeflate& operator=(const TChunkedDeflate&) = delete;

  // The next bytes of the body: they are final.
  void Add(const uint8_t* data, size_t count);
  // Ends the stream; answers the bytes given to the sink in all.
  int64_t Finish();

 private:
  struct TPacked {
    std::vector<uint8_t> Bytes;
    uint32_t Adler = 1;
    size_t Length = 0;
  };
  void Launch(std::vector<uint8_t> chunk, bool last);
  void Drain(size_t keep);

  int Level_;
  TSink Sink_;
  size_t Threads_;
  std::vector<uint8_t> Pending_, Window_;
  std::deque<std::future<TPacked>> Running_;
  bool Chunked_ = false;
  uint32_t Adler_ = 1;
  int64_t Written_ = 0;
};
