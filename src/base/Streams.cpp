/*
 * Implements the exact transfers on top of the raw ones, and the memory and file streams that
 * supply those. Both streams keep their own position and clamp it between 0 and the size, so
 * seeking can't open a gap. The file stream works through stdio and postpones its seeks until the
 * next transfer. Call Close after writing, since only Close reports a failed flush.
 */
#include "base/Streams.h"

#include "base/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

void TStream::ReadBuffer(void* buffer, size_t count) {
  if (count == 0) return;
  // A short read has already moved the position past the bytes it did get; it is not put back.
  if (Read(buffer, count) != count) throw EStreamError("unexpected end of data");
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  if (count == 0) return;
  if (Write(buffer, count) != count) throw EStreamError("write failed");
}

// ---- memory stream ------------------------------------------------------------

size_t TMemoryStream::Read(void* buffer, size_t count) {
  int64_t avail = GetSize() - Position_;
  if (avail <= 0 || count == 0) return 0;
  size_t n = count < static_cast<size_t>(avail) ? count : static_cast<size_t>(avail);
  std::memcpy(buffer, Data_.data() + Position_, n);
  Position_ += static_cast<int64_t>(n);
  return n;
}

size_t TMemoryStream::Write(const void* buffer, size_t count) {
  if (count == 0) return 0;
  size_t end = static_cast<size_t>(Position_) + count;
  if (end > Data_.size()) {
    // Growth at least doubles to keep small writes cheap: the first 10 bytes reserve 64, byte 65
    // makes it 128, and a jump to 300 reserves exactly 300.
    if (end > Data_.capacity()) Data_.reserve(end < 64 ? 64 : (end > Data_.capacity() * 2 ? end : Data_.capacity() * 2));
    Data_.resize(end);
  }
  std::memcpy(Data_.data() + Position_, buffer, count);
  Position_ = static_cast<int64_t>(end);
  return count;
}

void TMemoryStream::SetPosition(int64_t position) {
  if (position < 0) position = 0;
  if (position > GetSize()) position = GetSize();
  Position_ = position;
}

// ---- file stream ----------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, TFileMode mode) : FileName_(fileName) {
  // Writing modes serve caches, temporary and work files; a user's file goes through WriteFileSafely.
  const int flags = mode == TFileMode::OpenRead ? O_RDONLY : mode == TFileMode::OpenReadWrite ? O_RDWR : O_RDWR | O_CREAT | O_TRUNC;
  std::string error;
  const int fd = OpenRegularFile(fileName, flags, error);
  if (fd < 0) throw EStreamError("cannot open \"" + fileName + "\": " + error);
  File_ = ::fdopen(fd, mode == TFileMode::OpenRead ? "rb" : "r+b");
  if (!File_) {
    // Saved first because close may overwrite errno.
    const int e = errno;
    ::close(fd);
    throw EStreamError("cannot open \"" + fileName + "\": " + std::strerror(e));
  }
  if (std::fseek(File_, 0, SEEK_END) == 0) {
    long sz = std::ftell(File_);
    Size_ = sz < 0 ? 0 : sz;
  }
  std::fseek(File_, 0, SEEK_SET);
}

TFileStream::~TFileStream() {
  if (File_) std::fclose(File_);
}

void TFileStream::Close() {
  if (!File_) return;
  bool ok = std::fflush(File_) == 0;
  ok = std::fclose(File_) == 0 && ok;
  // Cleared before the throw so that the destructor doesn't close the file again. Later reads and
  // writes move 0 bytes.
  File_ = nullptr;
  if (!ok) throw EStreamError("cannot write \"" + FileName_ + "\"");
}

void TFileStream::Reposition() {
  std::fseek(File_, static_cast<long>(Position_), SEEK_SET);
  NeedsSeek_ = false;
}

size_t TFileStream::Read(void* buffer, size_t count) {
  if (!File_ || count == 0) return 0;
  // C stdio requires a reposition between a write and a following read on the same FILE, and
  // likewise the other way round in Write.
  if (NeedsSeek_ || Last_ == TLastOp::Write) Reposition();
  Last_ = TLastOp::Read;
  size_t n = std::fread(buffer, 1, count, File_);
  Position_ += static_cast<int64_t>(n);
  return n;
}

size_t TFileStream::Write(const void* buffer, size_t count) {
  if (!File_ || count == 0) return 0;
  if (NeedsSeek_ || Last_ == TLastOp::Read) Reposition();
  Last_ = TLastOp::Write;
  size_t n = std::fwrite(buffer, 1, count, File_);
  Position_ += static_cast<int64_t>(n);
  // Size_ is kept by hand and doesn't notice growth of the file through another handle.
  if (Position_ > Size_) Size_ = Position_;
  return n;
}

void TFileStream::SetPosition(int64_t position) {
  if (position < 0) position = 0;
  if (position > Size_) position = Size_;
  Position_ = position;
  NeedsSeek_ = true;
}
