/*
 * Gives one wave file a stream whose position lives in the object: reads and writes pass Position_
 * to pread and pwrite, so the descriptor's own offset plays no part. The constructor opens the
 * file and settles its sharing through locks that last until the descriptor closes. The two range
 * edits do not shift bytes inside the file. They hold it open exclusively, read the old contents
 * through a second descriptor and send the kept bytes, plus any filler, to the safe write in
 * order.
 */
#include "audio/WaveFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/SafeFileWrite.h"
#include "base/UiServices.h"

namespace {

bool LockRange(int fd, short type) {
  struct flock fl;
  // Zeroed start and length make the lock cover the whole file however far it grows, and
  // open-file-description locks demand a zero l_pid. F_OFD_SETLK does not wait: a conflicting lock
  // gives false at once.
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Copies [from, to) of in to out; false on a read failure.
bool CopyRange(int in, int64_t from, int64_t to, TStream& out, std::vector<uint8_t>& buf) {
  while (from < to) {
    const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(buf.size()), to - from));
    // A short read just moves from onward and loops again. Reaching the end of the file before to
    // counts as a failure, so a file that shrank cannot pass as a full copy.
    ssize_t r = ::pread(in, buf.data(), want, from);
    if (r <= 0) return false;
    out.WriteBuffer(buf.data(), static_cast<size_t>(r));
    from += r;
  }
  return true;
}

// Builds the edited copy through the safe write, which renames it over the file.
template <class F>
bool RewriteThroughCopy(const std::string& fileName, const char* task, F&& fill) {
  // The exclusive lock stays until this function returns, so it spans the copy and the rename. The
  // constructor has already shown a message when the open or the lock fails, hence the silent
  // return.
  TWaveFileStream probe(fileName, wfmOpenReadWrite | wfmShareExclusive);
  if (!probe.Valid()) return false;
  const int64_t size = probe.GetSize();
  ShowProgress(0, task, task, "", 250);
  // Closing this second descriptor leaves the probe's lock in force, because the lock belongs to
  // the probe's own open file description.
  const int in = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  std::string failure;
  if (in < 0) {
    failure = std::strerror(errno);
  } else {
    try {
      WriteFileSafely(fileName, [&](TStream& out) {
        std::vector<uint8_t> buf(32768);
        if (!fill(in, size, out, buf)) throw EStreamError(std::string("cannot read it: ") + std::strerror(errno));
      });
    } catch (const EStreamError& e) {
      failure = e.what();
    }
    ::close(in);
  }
  HideProgress();
  if (!failure.empty()) {
    ShowErrorMessage(std::string(task) + " failed: " + fileName + " is unchanged (" + failure + ").");
    return false;
  }
  return true;
}

}  // namespace

TWaveFileStream::TWaveFileStream(const std::string& fileName, uint32_t mode) : FileName_(fileName) {
  // Compared as a whole value: masked with 3 and 0xF0, 0xFF00 gives 0 twice and would pass for a
  // plain read open.
  if (mode == wfmCreate) {
    // Only recorded takes are created here, in the takes' temporary folder.
    Handle_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (Handle_ < 0) throw EStreamError("Cannot create file " + fileName + ": " + std::strerror(errno));
    // A constructor that throws gets no destructor call, so the descriptor must be closed here.
    if (!LockRange(Handle_, F_WRLCK)) {
      ::close(Handle_);
      Handle_ = -1;
      throw EStreamError("Cannot create file " + fileName + ": it is in use");
    }
    return;
  }
  // wfmOpenReadWrite | wfmShareExclusive is 0x12, which splits into access 2 and share 0x10.
  const uint32_t access = mode & 3;
  const uint32_t share = mode & 0xF0;
  // Written: the editor's work copy, a take, or a file the user edits in place (never a write-protected one).
  const int flags = access == wfmOpenRead ? O_RDONLY : access == wfmOpenWrite ? O_WRONLY : O_RDWR;
  Handle_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (Handle_ < 0) {
    // Saved first, since building the message may change errno.
    LastError_ = errno;
    ShowErrorMessage("IOError " + std::to_string(LastError_) + " while loading file " + fileName);
    return;
  }
  // Exclusive (or compatible) takes a write lock; deny-write a read lock; deny-none nothing.
  bool locked = true;
  if (share == 0 || share == wfmShareExclusive)
    locked = access != wfmOpenRead ? LockRange(Handle_, F_WRLCK) : LockRange(Handle_, F_WRLCK);
  else if (share == wfmShareDenyWrite)
    locked = LockRange(Handle_, F_RDLCK);
  // A plain reader still conflicts with an exclusive holder.
  if (locked && share == wfmShareDenyNone && access == wfmOpenRead) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    // This only asks and takes no lock: the kernel fills fl with a conflicting lock, or sets
    // l_type to F_UNLCK when there is none.
    if (::fcntl(Handle_, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_WRLCK) locked = false;
  }
  if (!locked) {
    LastError_ = EBUSY;
    ::close(Handle_);
    // Makes Valid() false and keeps the destructor from closing the descriptor again.
    Handle_ = -1;
    ShowErrorMessage(fileName + "\r\r is already opened by another application.\r Please close the other application and then try again!\r");
  }
}

TWaveFileStream::~TWaveFileStream() {
  if (Handle_ >= 0) ::close(Handle_);
}

size_t TWaveFileStream::Read(void* buffer, size_t count) {
  if (Handle_ < 0) return 0;
  ssize_t r = ::pread(Handle_, buffer, count, Position_);
  // End of file and a read error both come back as 0, with the position unmoved; LastError_
  // records only failures to open.
  if (r <= 0) return 0;
  Position_ += r;
  return static_cast<size_t>(r);
}

size_t TWaveFileStream::Write(const void* buffer, size_t count) {
  if (Handle_ < 0) return 0;
  ssize_t w = ::pwrite(Handle_, buffer, count, Position_);
  if (w <= 0) return 0;
  Position_ += w;
  return static_cast<size_t>(w);
}

int64_t TWaveFileStream::GetSize() const {
  struct stat st;
  if (Handle_ < 0 || ::fstat(Handle_, &st) != 0) return 0;
  return st.st_size;
}

// Position_ is not adjusted: after a cut it may lie past the end, where Read gives 0 and Write
// leaves a gap of zeros.
bool TWaveFileStream::SetSize(int64_t size) { return Handle_ >= 0 && ::ftruncate(Handle_, size) == 0; }
bool TWaveFileStream::Flush() { return Handle_ >= 0 && ::fsync(Handle_) == 0; }

bool DeleteFileRange(const std::string& fileName, int64_t endPos, int64_t startPos) {
  return RewriteThroughCopy(fileName, "Deleting", [&](int in, int64_t size, TStream& out, std::vector<uint8_t>& buf) {
    // With 1000 bytes, start 200 and end 5000, s is 200 and e is 1000, so only the first 200 bytes
    // remain. An end before the start becomes s, and the copy equals the original.
    const int64_t s = std::clamp<int64_t>(startPos, 0, size);
    const int64_t e = std::clamp<int64_t>(endPos, s, size);
    return CopyRange(in, 0, s, out, buf) && CopyRange(in, e, size, out, buf);
  });
}

bool InsertFileSpace(const std::string& fileName, int silenceBits, int64_t endPos, int64_t startPos) {
  {
    struct stat st;
    if (::stat(fileName.c_str(), &st) != 0) {
      ShowErrorMessage("IOError " + std::to_string(errno) + " while loading file " + fileName);
      return false;
    }
    // Answered before any copying: a request that inserts nothing counts as success.
    if (startPos < 0 || startPos >= st.st_size || endPos <= startPos) return true;
  }
  return RewriteThroughCopy(fileName, "Creating space in file",
                            [&](int in, int64_t size, TStream& out, std::vector<uint8_t>& buf) {
                              if (!CopyRange(in, 0, startPos, out, buf)) return false;
                              // Must follow the head copy, which used the same buffer. One fill
                              // serves every pass: 70000 bytes go out as 32768, 32768 and 4464.
                              std::fill(buf.begin(), buf.end(), silenceBits == 8 ? 128 : 0);
                              for (int64_t left = endPos - startPos; left > 0;) {
                                const size_t n = static_cast<size_t>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
                                out.WriteBuffer(buf.data(), n);
                                left -= static_cast<int64_t>(n);
                              }
                              return CopyRange(in, startPos, size, out, buf);
                            });
}

// A null hook is passed on as null, because a lambda wrapped around it would count as set and then
// call a null pointer.
void SetRangeEditBeforeRenameHook(void (*hook)(const std::string&)) {
  // The range edits rename through the safe write: its hook is the moment.
  if (hook)
    SetSafeWriteBeforeRenameHook([hook](const std::string& temp) { hook(temp); });
  else
    SetSafeWriteBeforeRenameHook(nullptr);
}
