/*
 * Replaces a file by filling a locked temporary file beside it and renaming that over the target.
 * A write first resolves links and checks the target, then sweeps old leftovers, runs the caller's
 * callback on a buffered stream, sets owner and mode, syncs, and renames. Failures travel as
 * exceptions, and the temporary file's owner object cleans up on the way out. The overloads taking
 * text end in the callback form, and the only state shared between calls is the test hook.
 */
#include "base/SafeFileWrite.h"
#include "base/SafeFileWriteCheck.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <mutex>
#include <vector>

namespace {

constexpr const char* kTempPrefix = ".zarvo-";
constexpr const char* kTempSuffix = ".tmp";
constexpr size_t kTempRandomChars = 6;
// A leftover younger than this may belong to a write that is just starting.
constexpr time_t kLeftoverAgeSeconds = 10;
constexpr int kMaxLinkHops = 40;
constexpr size_t kWriteBufferSize = 64 * 1024;

std::mutex g_hookLock;
std::function<void(const std::string&)> g_beforeRename;

std::string Reason(int err) { return std::strerror(err); }

EStreamError WriteError(const std::string& fileName, const std::string& why) {
  return EStreamError("cannot write \"" + fileName + "\": " + why);
}

bool IsProtection(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// Throws the error for a failed call, as write-protected when the system says so.
[[noreturn]] void ThrowFor(const std::string& fileName, int err, const std::string& what = {}) {
  std::string why = what.empty() ? Reason(err) : what + ": " + Reason(err);
  if (IsProtection(err)) throw EFileWriteProtected("cannot write \"" + fileName + "\": " + why);
  throw WriteError(fileName, why);
}

// The folder part in a form the system calls accept: "a.txt" gives ".", "/a.txt" gives "/" and
// "/x/a.txt" gives "/x".
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Permission bits as a user reads them: root is refused too when no write bit is set.
bool BitsAllowWrite(const struct stat& st) {
  if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  return true;  // access() below decides for everyone else
}

// Why the target or its folder refuses a write; empty when it does not.
// protectedTarget: the refusal is one of permission.
std::string RefusalReason(const std::string& target, const std::string& folder, bool& exists, struct stat& st,
                          bool& protectedTarget) {
  protectedTarget = false;
  exists = ::stat(target.c_str(), &st) == 0;
  // ENOENT is no refusal: the write will create the file.
  if (!exists && errno != ENOENT) return Reason(errno);
  struct stat dst {};
  if (::stat(folder.c_str(), &dst) != 0) return "the folder \"" + folder + "\" cannot be used: " + Reason(errno);
  if (!S_ISDIR(dst.st_mode)) return "\"" + folder + "\" is not a folder";
  // Cleared because the bits test can refuse root after access() has succeeded; errno is then
  // still 0 and the message falls back to EACCES instead of naming some earlier failure.
  errno = 0;
  if (::access(folder.c_str(), W_OK | X_OK) != 0 || !BitsAllowWrite(dst)) {
    protectedTarget = true;
    return "the folder \"" + folder + "\" is write protected (" + Reason(errno ? errno : EACCES) + ")";
  }
  if (exists) {
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    errno = 0;
    if (::access(target.c_str(), W_OK) != 0 || !BitsAllowWrite(st)) {
      protectedTarget = true;
      return "the file is write protected (" + Reason(errno ? errno : EACCES) + ")";
    }
  }
  return {};
}

// Read from /proc because umask() can only tell the value by setting it, which would change it for
// the other threads meanwhile. The field is octal; 022 stands in when it cannot be read.
mode_t CurrentUmask() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::strtol(line.c_str() + 6, nullptr, 8));
  return 022;
}

bool IsTempRandomChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Removes leftovers of killed writes: only this program's exact pattern, only
// regular files old enough, and only when no running write holds their lock.
void RemoveLeftovers(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  time_t now = std::time(nullptr);
  while (dirent* e = ::readdir(d)) {
    if (!IsSafeWriteTempName(e->d_name)) continue;
    std::string path = folder + "/" + e->d_name;
    // The name alone proves nothing about the entry: O_NOFOLLOW refuses a symbolic link, and
    // O_NONBLOCK keeps a FIFO from holding up the save.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {}, again {};
    // The order matters. The age test covers the moment between a new file's creation and its
    // lock, and the lock shows that no writer holds it. Since unlink goes by name, lstat then
    // confirms that the name still means the file that was locked. A file exactly 10 seconds old
    // stays.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime > kLeftoverAgeSeconds &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::lstat(path.c_str(), &again) == 0 && again.st_ino == st.st_ino &&
        again.st_dev == st.st_dev)
      ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(d);
}

void SyncFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);  // the data is in place already; a folder that cannot sync changes nothing
  ::close(fd);
}

// A buffered stream over the temporary file that keeps the first error's errno.
class TTempFileStream final : public TStream {
 public:
  explicit TTempFileStream(int fd, std::string name) : Fd_(fd), Name_(std::move(name)) {}

  size_t Read(void* buffer, size_t count) override {
    // Buffered bytes must reach the file first, or pread would miss them.
    if (!Flush() || count == 0) return 0;
    ssize_t n;
    do n = ::pread(Fd_, buffer, count, Position_);
    while (n < 0 && errno == EINTR);
    if (n < 0) return Fail(errno), 0;
    Position_ += n;
    return static_cast<size_t>(n);
  }

  size_t Write(const void* buffer, size_t count) override {
    if (Errno_ || count == 0) return 0;
    // The buffer holds one unbroken run of bytes starting at BufStart_. After 10 bytes at 0 and a
    // seek back to 4, the run ends at 10, not 4, so it is flushed and a new run starts at 4; Size_
    // stays 10 unless the new bytes pass it.
    if (Position_ != BufStart_ + static_cast<int64_t>(Buf_.size())) {
      if (!Flush()) return 0;
      BufStart_ = Position_;
    }
    const auto* p = static_cast<const uint8_t*>(buffer);
    Buf_.insert(Buf_.end(), p, p + count);
    Position_ += static_cast<int64_t>(count);
    Size_ = std::max(Size_, Position_);
    if (Buf_.size() >= kWriteBufferSize && !Flush()) return 0;
    return count;
  }

  int64_t GetPosition() const override { return Position_; }
  // Clamped to what has been written, so a seek cannot leave a hole in the file.
  void SetPosition(int64_t position) override { Position_ = std::clamp<int64_t>(position, 0, Size_); }
  int64_t GetSize() const override { return Size_; }
  std::string Name() const override { return Name_; }

  // Writes what is buffered; false (and the errno kept) on failure.
  bool Flush() {
    // An error is final: later writes and flushes fail at once, so a caller that ignores one
    // failure still meets it at the last flush.
    if (Errno_) return false;
    size_t done = 0;
    while (done < Buf_.size()) {
      // pwrite may take only part of the data; the loop goes on from there, with explicit offsets
      // that do not depend on the descriptor's own position.
      ssize_t n = ::pwrite(Fd_, Buf_.data() + done, Buf_.size() - done, BufStart_ + static_cast<int64_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    // Moves to the end of the flushed run, so a sequential writer continues without another flush.
    BufStart_ += static_cast<int64_t>(Buf_.size());
    Buf_.clear();
    return true;
  }
  int Errno() const { return Errno_; }

 private:
  void Fail(int err) {
    if (!Errno_) Errno_ = err;
  }
  int Fd_;
  std::string Name_;
  std::vector<uint8_t> Buf_;
  int64_t BufStart_ = 0;
  int64_t Position_ = 0;
  int64_t Size_ = 0;
  int Errno_ = 0;
};

// Owns the temporary file until the rename: closes and removes it on failure.
struct TTempFile {
  int Fd = -1;
  // Set only once the file has been created, so a failed creation removes nothing.
  std::string Path;
  bool Renamed = false;
  ~TTempFile() {
    if (Fd >= 0) ::close(Fd);
    if (!Path.empty() && !Renamed) ::unlink(Path.c_str());
  }
};

}  // namespace

bool IsSafeWriteTempName(std::string_view name) {
  const size_t prefix = std::strlen(kTempPrefix), suffix = std::strlen(kTempSuffix);
  // 7 + 6 + 4 = 17 characters, as in ".zarvo-a1B2c3.tmp". Testing the length first keeps the
  // substr calls below in range.
  if (name.size() != prefix + kTempRandomChars + suffix) return false;
  if (name.substr(0, prefix) != kTempPrefix || name.substr(prefix + kTempRandomChars) != kTempSuffix) return false;
  return std::all_of(name.begin() + prefix, name.begin() + prefix + kTempRandomChars, IsTempRandomChar);
}

std::string ResolveWriteTarget(const std::string& fileName) {
  std::string path = fileName;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    struct stat st {};
    // A path that lstat cannot find is an answer too: this is where a dangling link ends.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    // Some links, such as those in /proc, report size 0, hence the 4096. The extra byte reveals a
    // link that grew: for 5 expected characters the buffer holds 6, and a result of 6 means it may
    // be cut off.
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) throw WriteError(fileName, Reason(errno));
    if (static_cast<size_t>(n) >= buf.size()) throw WriteError(fileName, "the link changed while it was read");
    std::string link(buf.data(), static_cast<size_t>(n));
    // A relative link counts from the folder of the link itself: "/a/b" pointing to "c/d" gives
    // "/a/c/d".
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
  // A chain of 40 links ends here as well, reported like a loop.
  throw WriteError(fileName, Reason(ELOOP));
}

void SetSafeWriteBeforeRenameHook(std::function<void(const std::string&)> hook) {
  std::lock_guard<std::mutex> g(g_hookLock);
  g_beforeRename = std::move(hook);
}

namespace {
// The resolved target and its state; throws when it refuses a write.
std::string CheckedTarget(const std::string& fileName, bool& exists, struct stat& st) {
  if (fileName.empty()) throw EStreamError("cannot write a file without a name");
  const std::string target = ResolveWriteTarget(fileName);
  bool protectedTarget = false;
  std::string refused = RefusalReason(target, FolderOf(target), exists, st, protectedTarget);
  // Messages name the file as the caller gave it, not the resolved target.
  if (protectedTarget) throw EFileWriteProtected("cannot write \"" + fileName + "\": " + refused);
  if (!refused.empty()) throw WriteError(fileName, refused);
  return target;
}
}  // namespace

void CheckFileWritable(const std::string& fileName) {
  bool exists = false;
  struct stat st {};
  // Creates nothing and keeps no claim on the target; WriteFileSafely runs the same check again
  // when it writes.
  CheckedTarget(fileName, exists, st);
}

void WriteFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write,
                     const TSafeWriteOptions& options) {
  bool exists = false;
  struct stat st {};
  const std::string target = CheckedTarget(fileName, exists, st);
  const std::string folder = FolderOf(target);
  RemoveLeftovers(folder);

  TTempFile temp;
  std::string pattern = folder + "/" + kTempPrefix + std::string(kTempRandomChars, 'X') + kTempSuffix;
  // Replaces the X's in pattern with the name it chose. The file starts private to its owner
  // (0600) until fchmod below, and being in the target's folder lets rename replace the target in
  // one step.
  temp.Fd = ::mkostemps(pattern.data(), static_cast<int>(std::strlen(kTempSuffix)), O_CLOEXEC);
  if (temp.Fd < 0) ThrowFor(fileName, errno, "cannot create a temporary file in \"" + folder + "\"");
  temp.Path = pattern;
  // Held until the rename, so a save elsewhere never takes the file for a leftover.
  ::flock(temp.Fd, LOCK_EX);

  TTempFileStream stream(temp.Fd, fileName);
  try {
    write(stream);
  } catch (const std::exception& e) {
    // A stream error is the likelier cause of the callback's exception, so the system's reason (a
    // full disk, say) takes its place.
    if (stream.Errno()) throw WriteError(fileName, Reason(stream.Errno()));
    throw;
  }
  // The stream does not flush when destroyed; without this the last bytes, up to 64 KB, would be
  // missing.
  if (!stream.Flush()) throw WriteError(fileName, Reason(stream.Errno()));

  // When the owner cannot be changed, the group alone is tried and a refusal is accepted; a mode
  // that cannot be set stops the write. A new file gets the usual mode: umask 022 gives 0644.
  if (exists) {
    // Owner first: a change of owner clears set-id bits the mode then restores.
    if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) && ::fchown(temp.Fd, st.st_uid, st.st_gid) != 0)
      (void)::fchown(temp.Fd, static_cast<uid_t>(-1), st.st_gid);
    if (::fchmod(temp.Fd, st.st_mode & 07777) != 0) throw WriteError(fileName, Reason(errno));
  } else if (::fchmod(temp.Fd, 0666 & ~CurrentUmask()) != 0) {
    throw WriteError(fileName, Reason(errno));
  }
  // Before the rename, so that the target's name does not come to stand for data that is not yet
  // on the disk.
  if (options.Durable && ::fsync(temp.Fd) != 0) throw WriteError(fileName, Reason(errno));
  {
    // Copied out and called without the lock, so a hook may itself set or clear the hook.
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard<std::mutex> g(g_hookLock);
      hook = g_beforeRename;
    }
    if (hook) hook(temp.Path);
  }
  int fd = temp.Fd;
  // Given up before close, so the destructor cannot close the number again after another thread
  // has been given it.
  temp.Fd = -1;
  // Checked because some file systems report a failed write only on close.
  if (::close(fd) != 0) throw WriteError(fileName, Reason(errno));
  // Renames over the resolved target, so a symbolic link named by the caller stays a link.
  if (::rename(temp.Path.c_str(), target.c_str()) != 0) ThrowFor(fileName, errno);
  temp.Renamed = true;
  if (options.Durable) SyncFolder(folder);
}

void WriteFileSafely(const std::string& fileName, std::string_view data, const TSafeWriteOptions& options) {
  // The view is captured without a copy; the callback runs before this call returns.
  WriteFileSafely(fileName, [data](TStream& s) { s.WriteBuffer(data.data(), data.size()); }, options);
}

bool TryWriteFileSafely(const std::string& fileName, std::string_view data, std::string* error,
                        const TSafeWriteOptions& options) {
  try {
    WriteFileSafely(fileName, data, options);
    return true;
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return false;
  }
}
