#pragma once
// A project file's body as it is read: a read-only stream over the zlib stream
// stored in a source from `from` on.

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "base/Streams.h"

class TProjectInflateStream final : public TStream {
 public:
  // The body is inflated once ahead to learn its size and that it is whole. A
  // body up to keepWhole bytes stays in memory from that pass; a larger one is
  // inflated again as it is read, keeping the last stretch read for readers
  // that step back (a step back further starts over from the beginning).
  // Holding large bodies whole cost more than the second pass: a 1M-event
  // song's peak memory grew by a fifth and it opened no faster (so did pieces
  // given back behind the reader: the first touch of that much new memory cost
  // more than the second pass). The second pass runs on a thread of its own,
  // a few pieces ahead of the reader, and skips the checksum the first checked.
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
  // One piece of the second pass.
  struct TPiece {
    std::vector<uint8_t> Bytes;
    int64_t Start = 0;
  };
  // What the two passes share; the source is read under Lock.
  struct TShared {
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<TPiece> Ready;  // made, not yet taken by the reader
    std::vector<std::vector<uint8_t>> Spare;
    int InFlight = 0;  // pieces made and not yet handed back
    bool Stop = false, Done = false;
    int Error = Z_OK;
  };

  // Inflates the whole stream with out as the output buffer; each full buffer
  // goes to put (false: stop). Answers the zlib code and the total.
  template <class P>
  int InflateRun(bool checked, std::vector<uint8_t>& out, int64_t& total, P put);
  void StartFeed();
  void StopFeed();
  void Feed();
  void Restart();
  void Fill();

  TStream& Src_;
  int64_t From_, Length_;
  TShared S_;
  std::thread Feeder_;
  std::deque<TPiece> Held_;  // taken by the reader, in order
  std::vector<uint8_t> Buf_;  // the whole body when held whole
  int64_t Size_ = 0, Position_ = 0;
  bool Whole_ = false;
};
