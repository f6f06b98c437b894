#include "sequencer/ProjectInflateStream.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/ZlibWrappers.h"

namespace {

constexpr size_t kPiece = size_t{1} << 16;
// Pieces the second pass may have made and not had back, and those kept
// behind the reader for readers that step back.
constexpr int kAhead = 32;
constexpr size_t kKeepBehind = 5;

std::string Damaged(int rc) { return "the project data is damaged (zlib error " + std::to_string(rc) + ")"; }

}  // namespace

template <class P>
int TProjectInflateStream::InflateRun(bool checked, std::vector<uint8_t>& out, int64_t& total, P put) {
  z_stream z{};
  // Once the first pass has checked the stream, the second skips the zlib
  // head and the checksum.
  if ((checked ? inflateInit(&z) : inflateInit2(&z, -MAX_WBITS)) != Z_OK) return Z_MEM_ERROR;
  std::vector<uint8_t> in(kPiece);
  int64_t used = checked ? 0 : 2;
  total = 0;
  int rc = Z_OK;
  while (rc == Z_OK) {
    if (z.avail_out == 0) {
      if (!out.empty() && !put(out)) break;
      if (out.size() != kPiece) out.resize(kPiece);
      z.next_out = out.data();
      z.avail_out = static_cast<uInt>(kPiece);
    }
    if (z.avail_in == 0 && used < Length_) {
      const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(kPiece), Length_ - used));
      {
        std::lock_guard<std::mutex> g(S_.Lock);
        Src_.SetPosition(From_ + used);
        if (Src_.Read(in.data(), n) != n) {
          rc = Z_BUF_ERROR;
          break;
        }
      }
      used += static_cast<int64_t>(n);
      z.next_in = in.data();
      z.avail_in = static_cast<uInt>(n);
    }
    const uInt before = z.avail_out;
    rc = inflate(&z, Z_NO_FLUSH);
    total += before - z.avail_out;
    if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
    // Input used up and nothing more to give: the stream is cut short.
    if (rc == Z_OK && z.avail_in == 0 && used >= Length_ && z.avail_out == before) rc = Z_BUF_ERROR;
    if (rc == Z_OK && static_cast<uint64_t>(total) > kMaxDecompressedSize) rc = Z_MEM_ERROR;
  }
  inflateEnd(&z);
  if (rc == Z_STREAM_END) out.resize(kPiece - z.avail_out);
  return rc;
}

TProjectInflateStream::TProjectInflateStream(TStream& source, int64_t from, int64_t length, size_t keepWhole)
    : Src_(source), From_(from), Length_(length) {
  // The first pass keeps what it inflates while that stays small enough, so
  // most bodies are inflated once; past that, the second pass starts beside it.
  bool keep = true;
  std::vector<uint8_t> out;
  int64_t total = 0;
  int rc = Z_MEM_ERROR;
  try {
    rc = InflateRun(true, out, total, [&](std::vector<uint8_t>& full) {
      if (!keep) return true;
      Buf_.insert(Buf_.end(), full.begin(), full.end());
      if (Buf_.size() > keepWhole) {
        keep = false;
        std::vector<uint8_t>().swap(Buf_);
        StartFeed();
      }
      return true;
    });
    if (rc == Z_STREAM_END && keep) Buf_.insert(Buf_.end(), out.begin(), out.end());
  } catch (...) {
    StopFeed();
    throw;
  }
  if (rc != Z_STREAM_END) {
    StopFeed();
    throw EStreamError(Damaged(rc));
  }
  Size_ = total;
  Whole_ = keep;
}

TProjectInflateStream::~TProjectInflateStream() { StopFeed(); }

void TProjectInflateStream::StartFeed() {
  S_.Stop = S_.Done = false;
  S_.Error = Z_OK;
  Feeder_ = std::thread([this] { Feed(); });
}

void TProjectInflateStream::StopFeed() {
  if (!Feeder_.joinable()) return;
  {
    std::lock_guard<std::mutex> g(S_.Lock);
    S_.Stop = true;
  }
  S_.Changed.notify_all();
  Feeder_.join();
  for (TPiece& p : S_.Ready) S_.Spare.push_back(std::move(p.Bytes));
  for (TPiece& p : Held_) S_.Spare.push_back(std::move(p.Bytes));
  S_.Ready.clear();
  Held_.clear();
  S_.InFlight = 0;
}

// The second pass: hands each full piece to the reader, waiting while it is
// far enough ahead.
void TProjectInflateStream::Feed() {
  std::vector<uint8_t> out;
  int64_t total = 0, start = 0;
  auto hand = [&](std::vector<uint8_t>& full) {
    std::unique_lock<std::mutex> g(S_.Lock);
    S_.Changed.wait(g, [&] { return S_.Stop || S_.InFlight < kAhead; });
    if (S_.Stop) return false;
    const auto n = static_cast<int64_t>(full.size());
    S_.Ready.push_back({std::move(full), start});
    start += n;
    ++S_.InFlight;
    if (!S_.Spare.empty()) {
      full = std::move(S_.Spare.back());
      S_.Spare.pop_back();
    }
    S_.Changed.notify_all();
    return true;
  };
  int rc = Z_MEM_ERROR;
  try {
    rc = InflateRun(false, out, total, hand);
    if (rc == Z_STREAM_END && !out.empty()) hand(out);
  } catch (...) {
    rc = Z_MEM_ERROR;
  }
  std::lock_guard<std::mutex> g(S_.Lock);
  S_.Done = true;
  S_.Error = rc;
  S_.Changed.notify_all();
}

void TProjectInflateStream::SetPosition(int64_t position) { Position_ = std::clamp<int64_t>(position, 0, Size_); }

size_t TProjectInflateStream::Read(void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t done = 0;
  while (done < count && Position_ < Size_) {
    const uint8_t* from = nullptr;
    int64_t avail = 0;
    if (Whole_) {
      from = Buf_.data() + Position_;
      avail = Size_ - Position_;
    } else {
      if (!Held_.empty() && Position_ < Held_.front().Start) Restart();
      if (Held_.empty() || Position_ >= Held_.back().Start + static_cast<int64_t>(Held_.back().Bytes.size())) {
        Fill();
        continue;
      }
      // The piece holding Position_: pieces are equal but the last.
      const auto i = static_cast<size_t>((Position_ - Held_.front().Start) / static_cast<int64_t>(kPiece));
      const TPiece& p = Held_[i];
      from = p.Bytes.data() + (Position_ - p.Start);
      avail = p.Start + static_cast<int64_t>(p.Bytes.size()) - Position_;
    }
    const size_t n = static_cast<size_t>(std::min<int64_t>(avail, static_cast<int64_t>(count - done)));
    std::memcpy(out + done, from, n);
    done += n;
    Position_ += static_cast<int64_t>(n);
  }
  return done;
}

void TProjectInflateStream::Restart() {
  StopFeed();
  StartFeed();
}

// Takes the next piece of the second pass; what lies well behind the reader
// goes back to it.
void TProjectInflateStream::Fill() {
  std::unique_lock<std::mutex> g(S_.Lock);
  while (!Held_.empty() && Position_ >= Held_.front().Start + static_cast<int64_t>(kKeepBehind * kPiece)) {
    S_.Spare.push_back(std::move(Held_.front().Bytes));
    Held_.pop_front();
    --S_.InFlight;
  }
  S_.Changed.notify_all();
  S_.Changed.wait(g, [&] { return !S_.Ready.empty() || S_.Done; });
  if (S_.Ready.empty()) {
    throw EStreamError(S_.Error == Z_STREAM_END ? std::string("the project data ends early") : Damaged(S_.Error));
  }
  Held_.push_back(std::move(S_.Ready.front()));
  S_.Ready.pop_front();
}
