#include "base/RegularFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/Streams.h"

int OpenRegularFile(const std::string& fileName, int flags, std::string& error, unsigned mode) {
  // Non-blocking, so a FIFO with no writer cannot hold the open; the type is
  // checked on the open file itself, not on a name that may change meanwhile.
  const int fd = ::open(fileName.c_str(), flags | O_NONBLOCK | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) {
    error = errno == EISDIR ? "is a directory" : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  const char* why = nullptr;
  if (::fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else if (S_ISDIR(st.st_mode))
    why = "is a directory";
  else if (!S_ISREG(st.st_mode))
    why = "is not a regular file";
  if (why) {
    error = why;
    ::close(fd);
    return -1;
  }
  const int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
  return fd;
}

std::vector<uint8_t> ReadRegularFile(const std::string& fileName) {
  TFileStream f(fileName, TFileMode::OpenRead);
  std::vector<uint8_t> bytes(static_cast<size_t>(f.GetSize()));
  f.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}
