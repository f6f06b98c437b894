#include "sequencer/ProjectInflateStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/ZlibWrappers.h"

namespace {

constexpr uInt kPiece = 1u << 16;
constexpr size_t kKeep = size_t{1} << 18;

}  // namespace

TProjectInflateStream::TProjectInflateStream(TStream& source, int64_t from, int64_t length, size_t keepWhole)
    : Src_(source), From_(from), Length_(length) {
  In_.resize(kPiece);
  if (inflateInit(&Z_) != Z_OK) throw std::bad_alloc();
  // The first pass keeps what it inflates while that stays small enough, so
  // most bodies are inflated once.
  bool keep = true;
  std::vector<uint8_t> scratch;
  int64_t total = 0;
  int rc = Z_OK;
  for (;;) {
    size_t at = 0;
    if (keep) {
      at = Buf_.size();
      Buf_.resize(at + kPiece);
      Z_.next_out = Buf_.data() + at;
    } else {
      Z_.next_out = scratch.data();
    }
    Z_.avail_out = kPiece;
    rc = Step();
    total += kPiece - Z_.avail_out;
    if (keep) {
      Buf_.resize(at + (kPiece - Z_.avail_out));
      if (Buf_.size() > keepWhole) {
        keep = false;
        std::vector<uint8_t>().swap(Buf_);
        scratch.resize(kPiece);
      }
    }
    if (rc == Z_STREAM_END) break;
    if (static_cast<uint64_t>(total) > kMaxDecompressedSize) {
      rc = Z_MEM_ERROR;
      break;
    }
    if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
    if (rc != Z_OK) break;
  }
  if (rc != Z_STREAM_END) {
    inflateEnd(&Z_);
    throw EStreamError("the project data is damaged (zlib error " + std::to_string(rc) + ")");
  }
  Size_ = total;
  if (keep) {
    Whole_ = true;
    BufStart_ = 0;
  } else {
    Restart();
  }
}

TProjectInflateStream::~TProjectInflateStream() { inflateEnd(&Z_); }

size_t TProjectInflateStream::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && Position_ < Size_) {
    if (Position_ < BufStart_) Restart();
    const int64_t end = BufStart_ + static_cast<int64_t>(Buf_.size());
    if (Position_ >= end) {
      Fill();
      continue;
    }
    const size_t n = static_cast<size_t>(std::min<int64_t>(end - Position_, static_cast<int64_t>(count - done)));
    std::memcpy(out + done, Buf_.data() + (Position_ - BufStart_), n);
    done += n;
    Position_ += static_cast<int64_t>(n);
  }
  return done;
}

void TProjectInflateStream::SetPosition(int64_t position) { Position_ = std::clamp<int64_t>(position, 0, Size_); }

// One inflate call, fed from the source when its input is used up.
int TProjectInflateStream::Step() {
  if (Z_.avail_in == 0 && Used_ < Length_) {
    const size_t n = static_cast<size_t>(std::min<int64_t>(kPiece, Length_ - Used_));
    Src_.SetPosition(From_ + Used_);
    Src_.ReadBuffer(In_.data(), n);
    Used_ += static_cast<int64_t>(n);
    Z_.next_in = In_.data();
    Z_.avail_in = static_cast<uInt>(n);
  }
  const uInt before = Z_.avail_out;
  const int rc = inflate(&Z_, Z_NO_FLUSH);
  // Input used up and nothing more to give: the stream is cut short.
  if (rc == Z_BUF_ERROR || (rc == Z_OK && Z_.avail_in == 0 && Used_ >= Length_ && Z_.avail_out == before))
    return Z_BUF_ERROR;
  return rc;
}

void TProjectInflateStream::Restart() {
  inflateReset(&Z_);
  Z_.avail_in = 0;
  Used_ = 0;
  BufStart_ = 0;
  Buf_.clear();
}

// The next piece after the buffer; what lies well behind the reader goes.
void TProjectInflateStream::Fill() {
  if (Buf_.size() > 2 * kKeep) {
    const size_t drop = Buf_.size() - kKeep;
    Buf_.erase(Buf_.begin(), Buf_.begin() + static_cast<std::ptrdiff_t>(drop));
    BufStart_ += static_cast<int64_t>(drop);
  }
  const size_t at = Buf_.size();
  Buf_.resize(at + kPiece);
  Z_.next_out = Buf_.data() + at;
  Z_.avail_out = kPiece;
  const int rc = Step();
  Buf_.resize(at + (kPiece - Z_.avail_out));
  if (rc != Z_OK && rc != Z_STREAM_END)
    throw EStreamError("the project data is damaged (zlib error " + std::to_string(rc) + ")");
  if (Buf_.size() == at) throw EStreamError("the project data ends early");
}
