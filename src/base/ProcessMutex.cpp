#include "base/ProcessMutex.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"

namespace {

std::string CurrentProgramFolder() {
  std::string folder = DataFolders().ProgramFolder;
  return folder.empty() ? ProgramFolderFromEnvironment() : folder;
}

int OpenLockFile(const std::string& name) {
  std::string folder = CurrentProgramFolder();
  if (folder.empty()) return -1;
  ForceFolderPath(folder);
  return ::open(ProcessLockFileName(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);  // a lock file, never written
}

int FlockRetry(int fd, int op) {
  int r;
  do r = ::flock(fd, op);
  while (r != 0 && errno == EINTR);
  return r;
}

}  // namespace

std::string ProcessLockFileName(const std::string& name) {
  std::string safe;
  for (char c : name) safe += (isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  std::string folder = CurrentProgramFolder();
  // The file lives in the folder itself: every spelling of the folder (extra
  // slashes, links, another runtime folder) reaches the same lock.
  char* real = ::realpath(folder.c_str(), nullptr);
  if (real) {
    folder = real;
    std::free(real);
  }
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + ".zarvo-" + safe + ".lock";
}

bool TExclusiveProcessLock::TryAcquire(const std::string& name) {
  if (Fd_ >= 0) return true;
  int fd = OpenLockFile(name);
  // No lock file can be made (odd runtime folder): run without the guard
  // rather than refuse every start with a wrong message.
  if (fd < 0) return true;
  if (FlockRetry(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  Fd_ = fd;
  return true;
}

void TExclusiveProcessLock::Release() {
  if (Fd_ < 0) return;
  ::close(Fd_);  // closing drops the lock
  Fd_ = -1;
}

bool TExclusiveProcessLock::IsHeldElsewhere(const std::string& name) {
  int fd = OpenLockFile(name);
  if (fd < 0) return false;
  bool held = FlockRetry(fd, LOCK_EX | LOCK_NB) != 0;
  ::close(fd);
  return held;
}

bool TSharedProcessLock::Join(const std::string& name, const std::function<void()>& whenFirst) {
  if (Fd_ >= 0) return false;
  int fd = OpenLockFile(name);
  if (fd < 0) return false;
  bool others = FlockRetry(fd, LOCK_EX | LOCK_NB) != 0;
  if (!others && whenFirst) whenFirst();
  // Turn into a shared hold; another process holds its exclusive lock only for a moment.
  FlockRetry(fd, LOCK_SH);
  Fd_ = fd;
  return others;
}

bool TSharedProcessLock::Leave(const std::function<void()>& whenLast) {
  if (Fd_ < 0) return false;
  bool others = FlockRetry(Fd_, LOCK_EX | LOCK_NB) != 0;
  if (!others && whenLast) whenLast();
  ::close(Fd_);
  Fd_ = -1;
  return others;
}
