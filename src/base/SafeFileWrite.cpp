#include "base/SafeFileWrite.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

void WriteFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write) {
  std::string temp = fileName + ".tmp" + std::to_string(::getpid());
  try {
    {
      TFileStream f(temp, TFileMode::Create);
      write(f);
      f.Close();
    }
    if (std::rename(temp.c_str(), fileName.c_str()) != 0)
      throw EStreamError("cannot replace \"" + fileName + "\": " + std::strerror(errno));
  } catch (...) {
    std::remove(temp.c_str());
    throw;
  }
}
