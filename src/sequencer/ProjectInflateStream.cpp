#include "sequencer/ProjectInflateStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/WholeDeflate.h"
#include "engine/ZlibWrappers.h"

namespace {

// A deflate stream expands its input at most this many times.
constexpr size_t kMostExpansion = 1032;

// Room for the inflated body: as much as the packed bytes can expand to, up
// to the readers' limit, in whole huge pages.
size_t BodyRoom(int64_t length) {
  const size_t most = std::min(kMaxDecompressedSize, static_cast<size_t>(length) * kMostExpansion + 4096);
  return (most + TReservedBytes::kHugePage - 1) / TReservedBytes::kHugePage * TReservedBytes::kHugePage;
}

}  // namespace

TProjectInflateStream::TProjectInflateStream(TStream& source, int64_t from, int64_t length)
    : Src_(source),
      From_(from),
      Length_(std::max<int64_t>(length, 0)),
      Room_(BodyRoom(Length_)),
      Body_(Room_ + static_cast<size_t>(Length_)) {
  Inflate();
}

void TProjectInflateStream::Inflate() {
  // The packed bytes are read in behind the body's room, into the same huge
  // pages (a few page faults where a buffer of their own took thousands),
  // and given back once inflated.
  const auto length = static_cast<size_t>(Length_);
  uint8_t* const packed = Body_.Data() + Room_;
  Src_.SetPosition(From_);
  if (Src_.Read(packed, length) != length) throw EStreamError("the project data ends early");
  const int64_t size = InflateWhole(packed, length, Body_.Data(), Room_);
  Body_.GiveBack(Room_, Body_.Reserved());
  if (size == kInflateTooLarge || (size >= 0 && static_cast<size_t>(size) > kMaxDecompressedSize))
    throw EStreamError("the project data expands beyond " + std::to_string(kMaxDecompressedSize >> 20) + " MB");
  if (size < 0) throw EStreamError("the project data is damaged");
  Size_ = size;
  Released_ = 0;
}

void TProjectInflateStream::SetPosition(int64_t position) { Position_ = std::clamp<int64_t>(position, 0, Size_); }

size_t TProjectInflateStream::Read(void* buffer, size_t count) {
  if (Position_ < Released_) Inflate();
  const size_t n = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), Size_ - Position_));
  std::memcpy(buffer, Body_.Data() + Position_, n);
  Position_ += static_cast<int64_t>(n);
  // Whole pages well behind the reader go back.
  const int64_t behind = Position_ - static_cast<int64_t>(kKeepBehind);
  if (behind - Released_ >= static_cast<int64_t>(TReservedBytes::kHugePage))
    Released_ = static_cast<int64_t>(Body_.GiveBack(static_cast<size_t>(Released_), static_cast<size_t>(behind)));
  return n;
}
