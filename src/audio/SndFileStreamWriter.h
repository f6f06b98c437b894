#pragma once
// libsndfile writing into a stream through its virtual I/O, so that a file it
// makes goes wherever the stream goes (the safe writer's temporary file, a
// memory stream). Shared by the wave file object's save and the song export.

#include <cstdint>
#include <string>

#include "audio/CodecLibraries.h"
#include "base/Streams.h"

class TSndFileStreamWriter {
 public:
  TSndFileStreamWriter() = default;
  ~TSndFileStreamWriter() { Abandon(); }
  TSndFileStreamWriter(const TSndFileStreamWriter&) = delete;
  TSndFileStreamWriter& operator=(const TSndFileStreamWriter&) = delete;

  // Starts a file of the format in info (frames ignored) on out; throws
  // EStreamError when libsndfile refuses it. out must outlive Finish.
  void Begin(TStream& out, const sndfile::SF_INFO& info);
  // count interleaved values (whole frames); throws EStreamError on failure.
  void Write(const float* values, int64_t count);
  // Completes the file; throws EStreamError when a write failed on the way.
  void Finish();
  // Lets go of the stream without writing to it again (after a failure or a cancel).
  void Abandon();

 private:
  static int64_t Length(void* user);
  static int64_t Seek(int64_t offset, int whence, void* user);
  static int64_t Read(void* ptr, int64_t count, void* user);
  static int64_t WriteIo(const void* ptr, int64_t count, void* user);
  static int64_t Tell(void* user);
  std::string Problem(const std::string& otherwise) const { return Problem_.empty() ? otherwise : Problem_; }

  sndfile::SF_VIRTUAL_IO Io_{};
  sndfile::SNDFILE* File_ = nullptr;
  TStream* Out_ = nullptr;
  bool Failed_ = false;
  std::string Problem_;
};
