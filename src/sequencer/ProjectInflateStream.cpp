#include "sequencer/ProjectInflateStream.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "engine/WholeDeflate.h"
#include "engine/ZlibWrappers.h"

namespace {

// A deflate stream expands its input at most this many times.
constexpr size_t kMostExpansion = 1032;

}  // namespace

TProjectInflateStream::TProjectInflateStream(TStream& source, int64_t from, int64_t length)
    : Src_(source),
      From_(from),
      Length_(std::max<int64_t>(length, 0)),
      Body_(std::min(kMaxDecompressedSize, static_cast<size_t>(Length_) * kMostExpansion + 4096)) {
  Inflate();
}

void TProjectInflateStream::Inflate() {
  const auto length = static_cast<size_t>(Length_);
  const auto packed = std::make_unique_for_overwrite<uint8_t[]>(length);
  Src_.SetPosition(From_);
  if (Src_.Read(packed.get(), length) != length) throw EStreamError("the project data ends early");
  const int64_t size = InflateWhole(packed.get(), length, Body_.Data(), Body_.Reserved());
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
