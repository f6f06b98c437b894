#include "engine/WholeDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using TCompressor = std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)>;

TCompressor NewCompressor(int level) {
  TCompressor z(libdeflate_alloc_compressor(level), libdeflate_free_compressor);
  if (!z) throw std::runtime_error("compression failed: no compressor for level " + std::to_string(level));
  return z;
}

// One piece's Huffman code, read back: by the first kFastBits bits of a code,
// and for a longer code (rare) by its next bits in a table of its own.
class THuffman {
 public:
  static constexpr int kFastBits = 10, kMaxBits = 15, kSubBits = kMaxBits - kFastBits;
  // False for lengths that are no code (over-subscribed). No lengths at all
  // make an empty code, as a block of literals only may have for distances.
  bool Build(const uint8_t* lengths, int count) {
    std::array<int, 16> perLength{};
    for (int s = 0; s < count; ++s) ++perLength[lengths[s]];
    perLength[0] = 0;
    int left = 1;
    for (int len = 1; len < 16; ++len) {
      left = (left << 1) - perLength[len];
      if (left < 0) return false;
    }
    std::array<uint32_t, 16> next{};
    uint32_t code = 0;
    for (int len = 1; len < 16; ++len) next[len] = code = (code + perLength[len - 1]) << 1;
    Fast_.fill(0);
    uint32_t subs = 0;
    for (int s = 0; s < count; ++s) {
      const int len = lengths[s];
      if (len == 0) continue;
      // Huffman codes go into the stream first bit first: look up by the reversed code.
      uint32_t c = next[len]++, reversed = 0;
      for (int b = 0; b < len; ++b, c >>= 1) reversed = (reversed << 1) | (c & 1);
      const uint32_t entry = static_cast<uint32_t>(s) << 8 | static_cast<uint32_t>(len);
      if (len <= kFastBits) {
        for (uint32_t r = reversed; r < Fast_.size(); r += 1u << len) Fast_[r] = entry;
        continue;
      }
      uint32_t& head = Fast_[reversed & (Fast_.size() - 1)];
      if (!(head & kSub)) {
        head = kSub | subs;
        std::fill_n(Sub_.begin() + subs, 1u << kSubBits, 0u);
        subs += 1u << kSubBits;
      }
      const uint32_t base = head & ~kSub, rest = reversed >> kFastBits;
      for (uint32_t r = rest; r < 1u << kSubBits; r += 1u << (len - kFastBits)) Sub_[base + r] = entry;
    }
    return true;
  }
  // The symbol at the front of bits and its length; -1 for no code.
  int Decode(uint64_t bits, int& length) const {
    uint32_t e = Fast_[bits & (Fast_.size() - 1)];
    if (e & kSub) e = Sub_[(e & ~kSub) + ((bits >> kFastBits) & ((1u << kSubBits) - 1))];
    if (e == 0) return -1;
    length = static_cast<int>(e & 15);
    return static_cast<int>(e >> 8);
  }

 private:
  static constexpr uint32_t kSub = 0x80000000u;
  std::array<uint32_t, 1u << kFastBits> Fast_;  // filled by Build
  std::array<uint32_t, (1u << kFastBits) << kSubBits> Sub_;  // filled as Build takes it
};

// Walks a raw deflate stream's blocks without inflating them: where its final
// block's header is and where the stream ends, in bits. A piece compressed on
// its own ends with a final block; joined to the next it must not be final.
// (zlib's own deflate could end each piece with a full flush and need no
// walk, but at its fastest level it takes about twice the time of libdeflate
// and this walk together, for a stream 8 % larger.)
class TBlockWalker {
 public:
  TBlockWalker(const uint8_t* bytes, size_t size) : Bytes_(bytes), Size_(size), Limit_(size * 8) {}
  // False for anything but one whole stream that fills the bytes.
  bool Walk(size_t& finalHeaderBit, size_t& endBit) {
    for (;;) {
      const size_t header = Pos_;
      const uint32_t final = Take(1), type = Take(2);
      bool whole = false;
      if (type == 0) whole = Stored();
      else if (type == 1) whole = Fixed();
      else if (type == 2) whole = Dynamic();
      if (!whole || Pos_ > Limit_) return false;
      if (final) {
        finalHeaderBit = header;
        endBit = Pos_;
        return (Pos_ + 7) / 8 == Size_;
      }
    }
  }

 private:
  // At least 57 bits from pos (zeros past the end).
  uint64_t Peek() const { return PeekAt(Pos_); }
  uint64_t PeekAt(size_t pos) const {
    const size_t at = pos >> 3;
    uint64_t v = 0;
    if (at + 8 <= Size_) {
      std::memcpy(&v, Bytes_ + at, 8);
      if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    } else {
      for (size_t k = 0; k < 8 && at + k < Size_; ++k) v |= uint64_t{Bytes_[at + k]} << (8 * k);
    }
    return v >> (pos & 7);
  }
  uint32_t Take(int n) {
    const auto v = static_cast<uint32_t>(Peek() & ((uint64_t{1} << n) - 1));
    Pos_ += static_cast<size_t>(n);
    return v;
  }
  bool Stored() {
    Pos_ = (Pos_ + 7) & ~size_t{7};
    if (Pos_ + 32 > Limit_) return false;
    const uint32_t length = Take(16), complement = Take(16);
    if ((length ^ 0xFFFF) != complement) return false;
    Pos_ += size_t{length} * 8;
    return Pos_ <= Limit_;
  }
  bool Fixed() {
    std::array<uint8_t, 320> lengths{};
    std::fill(lengths.begin(), lengths.begin() + 144, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    std::fill(lengths.begin() + 280, lengths.begin() + 288, 8);
    std::fill(lengths.begin() + 288, lengths.begin() + 318, 5);
    return Literals_.Build(lengths.data(), 288) && Distances_.Build(lengths.data() + 288, 30) && Symbols();
  }
  bool Dynamic() {
    const int literals = static_cast<int>(Take(5)) + 257, distances = static_cast<int>(Take(5)) + 1;
    const int codeLengths = static_cast<int>(Take(4)) + 4;
    if (literals > 286 || distances > 30) return false;
    static constexpr uint8_t kOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    std::array<uint8_t, 19> pre{};
    for (int k = 0; k < codeLengths; ++k) pre[kOrder[k]] = static_cast<uint8_t>(Take(3));
    THuffman& preCode = Distances_;  // free until the lengths are read
    if (!preCode.Build(pre.data(), 19)) return false;
    std::array<uint8_t, 320> lengths{};
    const int total = literals + distances;
    for (int n = 0; n < total;) {
      if (Pos_ > Limit_) return false;
      int used = 0;
      const int s = preCode.Decode(Peek(), used);
      if (s < 0) return false;
      Pos_ += static_cast<size_t>(used);
      if (s < 16) {
        lengths[static_cast<size_t>(n++)] = static_cast<uint8_t>(s);
        continue;
      }
      int repeat = 0;
      uint8_t value = 0;
      if (s == 16) {
        if (n == 0) return false;
        value = lengths[static_cast<size_t>(n - 1)];
        repeat = 3 + static_cast<int>(Take(2));
      } else {
        repeat = s == 17 ? 3 + static_cast<int>(Take(3)) : 11 + static_cast<int>(Take(7));
      }
      if (n + repeat > total) return false;
      std::fill_n(lengths.begin() + n, repeat, value);
      n += repeat;
    }
    if (lengths[256] == 0) return false;
    return Literals_.Build(lengths.data(), literals) && Distances_.Build(lengths.data() + literals, distances) &&
           Symbols();
  }
  // The block's symbols up to its end-of-block (the walk's hot loop: runs
  // of literals from one read of the stream).
  bool Symbols() {
    size_t pos = Pos_;
    for (;;) {
      if (pos > Limit_) return false;
      uint64_t bits = PeekAt(pos);
      int fresh = 57, used = 0, s = 0;
      for (;;) {
        s = Literals_.Decode(bits, used);
        if (s < 0 || s >= 256) break;
        pos += static_cast<size_t>(used);
        bits >>= used;
        // A length and its distance take at most 48 bits.
        if ((fresh -= used) < 48) break;
      }
      if (s >= 0 && s < 256) continue;
      if (s < 0 || s > 285) return false;
      pos += static_cast<size_t>(used);
      if (s == 256) {
        Pos_ = pos;
        return true;
      }
      const int lengthExtra = s < 265 || s == 285 ? 0 : (s - 261) / 4;
      bits >>= used + lengthExtra;
      const int d = Distances_.Decode(bits, used);
      if (d < 0 || d > 29) return false;
      const int distanceExtra = d < 4 ? 0 : d / 2 - 1;
      pos += static_cast<size_t>(lengthExtra + used + distanceExtra);
    }
  }

  const uint8_t* Bytes_;
  size_t Size_, Limit_, Pos_ = 0;
  THuffman Literals_, Distances_;
};

constexpr uint8_t kEmptyStoredBlock[4] = {0x00, 0x00, 0xFF, 0xFF};

// A piece of the input, compressed as a raw deflate stream into its own room
// of the output, and made ready to be followed by the next (unless it is last).
struct TPiece {
  const uint8_t* Data = nullptr;
  size_t Size = 0;
  uint8_t* Out = nullptr;
  size_t Room = 0, Made = 0;
  uint32_t Adler = 1;
  bool Last = false, Done = false;

  void Compress(int level) {
    TCompressor z = NewCompressor(level);
    Adler = static_cast<uint32_t>(libdeflate_adler32(1, Data, Size));
    Made = libdeflate_deflate_compress(z.get(), Data, Size, Out, Room - sizeof kEmptyStoredBlock - 1);
    if (Made == 0) return;
    if (!Last) {
      size_t finalHeader = 0, end = 0;
      if (!TBlockWalker(Out, Made).Walk(finalHeader, end)) return;
      // Not final: then an empty stored block, which ends on a byte, so the
      // next piece follows byte for byte.
      Out[finalHeader >> 3] &= static_cast<uint8_t>(~(1u << (finalHeader & 7)));
      if (end & 7) Out[end >> 3] &= static_cast<uint8_t>((1u << (end & 7)) - 1);
      const size_t headerEnd = (end + 3 + 7) / 8;
      std::fill(Out + Made, Out + headerEnd, uint8_t{0});
      std::memcpy(Out + headerEnd, kEmptyStoredBlock, sizeof kEmptyStoredBlock);
      Made = headerEnd + sizeof kEmptyStoredBlock;
    }
    Done = true;
  }
};

TDeflated DeflateInOnePiece(const uint8_t* data, size_t size, int level) {
  TCompressor z = NewCompressor(level);
  const size_t room = libdeflate_zlib_compress_bound(z.get(), size);
  TDeflated out{std::make_unique<TReservedBytes>(room), 0};
  out.Size = libdeflate_zlib_compress(z.get(), data, size, out.Room->Data(), room);
  if (out.Size == 0) throw std::runtime_error("compression failed");
  return out;
}

}  // namespace

TDeflated DeflateWhole(const uint8_t* data, size_t size, int level) {
  // As many pieces on any machine, so the stored bytes do not depend on it.
  const size_t pieces = std::min<size_t>(kDeflatePiecesMax, size / kDeflatePieceMin);
  if (pieces < 2) return DeflateInOnePiece(data, size, level);
  TCompressor probe = NewCompressor(level);
  // Each piece compresses into its own room of the one output (the rooms'
  // unwritten ends are never touched), and the pieces then move up together.
  std::vector<TPiece> piece(pieces);
  size_t room = 2;
  for (size_t k = 0; k < pieces; ++k) {
    TPiece& p = piece[k];
    const size_t from = size * k / pieces, to = size * (k + 1) / pieces;
    p.Data = data + from;
    p.Size = to - from;
    p.Room = libdeflate_deflate_compress_bound(probe.get(), p.Size) + sizeof kEmptyStoredBlock + 8;
    p.Last = k + 1 == pieces;
    room += p.Room;
  }
  room += 4;
  TDeflated out{std::make_unique<TReservedBytes>(room), 0};
  size_t at = 2;
  for (TPiece& p : piece) {
    p.Out = out.Room->Data() + at;
    at += p.Room;
  }
  {
    std::vector<std::jthread> workers;
    workers.reserve(pieces - 1);
    for (size_t k = 1; k < pieces; ++k) workers.emplace_back([&p = piece[k], level] {
      try {
        p.Compress(level);
      } catch (...) {
        p.Done = false;
      }
    });
    piece[0].Compress(level);
  }
  // A piece that did not come out as expected: the whole in one piece instead.
  if (!std::all_of(piece.begin(), piece.end(), [](const TPiece& p) { return p.Done; }))
    return DeflateInOnePiece(data, size, level);
  // The zlib header libdeflate writes at its fastest levels (and zlib's below 2).
  uint8_t* o = out.Room->Data();
  o[0] = 0x78;
  o[1] = level < 2 ? 0x01 : level < 6 ? 0x5E : level == 6 ? 0x9C : 0xDA;
  size_t used = 2;
  uLong adler = piece[0].Adler;
  for (size_t k = 0; k < pieces; ++k) {
    std::memmove(o + used, piece[k].Out, piece[k].Made);
    used += piece[k].Made;
    if (k > 0) adler = adler32_combine(adler, piece[k].Adler, static_cast<z_off_t>(piece[k].Size));
  }
  for (int b = 3; b >= 0; --b) o[used++] = static_cast<uint8_t>(adler >> (8 * b));
  out.Size = used;
  return out;
}

int64_t InflateWhole(const uint8_t* source, size_t size, uint8_t* out, size_t capacity) {
  std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> z(libdeflate_alloc_decompressor(),
                                                                                libdeflate_free_decompressor);
  if (!z) throw std::bad_alloc();
  size_t made = 0;
  switch (libdeflate_zlib_decompress(z.get(), source, size, out, capacity, &made)) {
    case LIBDEFLATE_SUCCESS: return static_cast<int64_t>(made);
    case LIBDEFLATE_INSUFFICIENT_SPACE: return kInflateTooLarge;
    default: return kInflateDamaged;
  }
}
