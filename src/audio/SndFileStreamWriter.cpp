/*
 * Lets libsndfile write a sound file into a TStream by handing it five static callbacks, with the
 * writer itself as their user pointer. Begin opens, Write sends samples and Finish closes; Abandon
 * drops an unfinished file. Stream errors inside the write callback are noted in Failed_ and
 * Problem_, and the next Write or Finish throws them as EStreamError.
 */
#include "audio/SndFileStreamWriter.h"

#include <cstdio>
#include <exception>

namespace {
TSndFileStreamWriter& Self(void* user) { return *static_cast<TSndFileStreamWriter*>(user); }
}  // namespace

void TSndFileStreamWriter::Begin(TStream& out, const sndfile::SF_INFO& info) {
  // A file still open from an earlier Begin is closed first, detached from its stream.
  Abandon();
  Out_ = &out;
  Failed_ = false;
  Problem_.clear();
  Io_ = {&Length, &Seek, &Read, &WriteIo, &Tell};
  // sf_open_virtual may change the info it is given, so it gets a copy.
  sndfile::SF_INFO i = info;
  i.frames = 0;
  File_ = sndfile::sf_open_virtual(&Io_, sndfile::SFM_WRITE, &i, this);  // into the stream given: the safe write's
  if (!File_) {
    Out_ = nullptr;
    throw EStreamError(Problem("Error opening stream for writing with that format"));
  }
}

void TSndFileStreamWriter::Write(const float* values, int64_t count) {
  if (!File_) throw EStreamError("libsndfile has no open file");
  // Once a callback has failed, libsndfile is not called again, and a count short of the one asked
  // for is a failure too.
  if (Failed_ || sndfile::sf_write_float(File_, values, count) != count)
    throw EStreamError(Problem("libsndfile could not write: " + sndfile::sf_strerror(File_)));
}

void TSndFileStreamWriter::Finish() {
  sndfile::SNDFILE* f = File_;
  // Clearing File_ before the close keeps a later Abandon, also the destructor's, from closing
  // twice. Out_ must stay set until sf_close returns, because closing can still write to the
  // stream. Without an open file e is 1 and this throws.
  File_ = nullptr;
  const int32_t e = f ? sndfile::sf_close(f) : 1;
  Out_ = nullptr;
  if (Failed_ || e != 0) throw EStreamError(Problem("libsndfile could not finish the file"));
}

void TSndFileStreamWriter::Abandon() {
  // The close may still write: with no stream those writes go nowhere.
  Out_ = nullptr;
  if (File_) sndfile::sf_close(File_);
  File_ = nullptr;
}

int64_t TSndFileStreamWriter::Length(void* user) { return Self(user).Out_ ? Self(user).Out_->GetSize() : 0; }

int64_t TSndFileStreamWriter::Seek(int64_t offset, int whence, void* user) {
  if (!Self(user).Out_) return -1;
  TStream& s = *Self(user).Out_;
  // SEEK_END with offset -4 on a stream of 100 bytes lands on 96; any whence other than SEEK_CUR
  // and SEEK_END counts from the start.
  const int64_t base = whence == SEEK_CUR ? s.GetPosition() : whence == SEEK_END ? s.GetSize() : 0;
  s.SetPosition(base + offset);
  return s.GetPosition();
}

int64_t TSndFileStreamWriter::Read(void* ptr, int64_t count, void* user) {
  if (!Self(user).Out_ || count <= 0) return 0;
  try {
    return static_cast<int64_t>(Self(user).Out_->Read(ptr, static_cast<size_t>(count)));
  } catch (const std::exception&) {
    return 0;
  }
}

int64_t TSndFileStreamWriter::WriteIo(const void* ptr, int64_t count, void* user) {
  TSndFileStreamWriter& w = Self(user);
  if (!w.Out_ || count <= 0) return 0;
  try {
    const size_t n = w.Out_->Write(ptr, static_cast<size_t>(count));
    if (n != static_cast<size_t>(count)) {
      w.Failed_ = true;
      // The first problem is kept, since later ones tend to be its consequences.
      if (w.Problem_.empty()) w.Problem_ = w.Out_->Name().empty() ? "short write" : "short write to " + w.Out_->Name();
    }
    return static_cast<int64_t>(n);
  } catch (const std::exception& e) {
    // An exception must not unwind through libsndfile.
    w.Failed_ = true;
    if (w.Problem_.empty()) w.Problem_ = e.what();
    return 0;
  }
}

int64_t TSndFileStreamWriter::Tell(void* user) { return Self(user).Out_ ? Self(user).Out_->GetPosition() : -1; }
