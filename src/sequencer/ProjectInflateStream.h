#pragma once
// A project file's body as it is read: a read-only stream over the zlib stream
// stored in a source from `from` on.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/Streams.h"

class TProjectInflateStream final : public TStream {
 public:
  // The body is inflated once ahead to learn its size and that it is whole. A
  // body up to keepWhole bytes stays in memory from that pass; a larger one is
  // inflated again as it is read, keeping the last stretch read for readers
  // that step back (a step back further starts over from the beginning).
  // Holding large bodies whole cost more than the second pass: a 1M-event
  // song's peak memory grew by a fifth and it opened no faster.
  static constexpr size_t kKeepWhole = size_t{4} << 20;
  // Throws EStreamError (with the zlib code) when the stream is damaged or
  // expands beyond the readers' limit.
  TProjectInflateStream(TStream& source, int64_t from, int64_t length, size_t keepWhole = kKeepWhole);
  ~TProjectInflateStream() override;
  TProjectInflateStream(const TProjectInflateStream&) = delete;
  TProjectInflateStream& operator=(const TProjectInflateStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void*, size_t) override { return 0; }
  int64_t GetPosition() const override { return Position_; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return Size_; }
  std::string Name() const override { return Src_.Name(); }
  // True when the whole body is held from the first pass.
  bool HeldWhole() const { return Whole_; }

 private:
  int Step();
  void Restart();
  void Fill();

  TStream& Src_;
  int64_t From_, Length_, Used_ = 0;
  z_stream Z_{};
  std::vector<uint8_t> In_, Buf_;
  int64_t BufStart_ = 0, Size_ = 0, Position_ = 0;
  bool Whole_ = false;
};
