#pragma once
// A project file's body as it is read: a read-only stream over the zlib stream
// stored in a source from `from` on.

#include <cstddef>
#include <cstdint>

#include "base/ReservedBytes.h"
#include "base/Streams.h"

class TProjectInflateStream final : public TStream {
 public:
  // The body is inflated once, whole, into address space reserved for the
  // largest body the readers take (pages are taken only as they are written),
  // which proves it whole and gives the size readers check every count
  // against. What the reader has left behind goes back to the system as it
  // reads on, so a large body does not add to the peak beside the events made
  // from it; a reader that steps back further than the stretch kept behind it
  // has the body inflated again.
  static constexpr size_t kKeepBehind = size_t{1} << 18;
  // Throws EStreamError when the stream is damaged or expands beyond the
  // readers' limit.
  TProjectInflateStream(TStream& source, int64_t from, int64_t length);
  TProjectInflateStream(const TProjectInflateStream&) = delete;
  TProjectInflateStream& operator=(const TProjectInflateStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void*, size_t) override { return 0; }
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return Size_; }
  std::string Name() const override { return Src_.Name(); }
  // The bytes from the start that went back to the system (read again, they
  // are inflated anew).
  int64_t GivenBack() const { return Released_; }

 private:
  void Inflate();

  TStream& Src_;
  int64_t From_, Length_;
  size_t Room_;  // the body's room; the packed bytes are read in behind it
  TReservedBytes Body_;
  int64_t Size_ = 0, Position_ = 0, Released_ = 0;
};
