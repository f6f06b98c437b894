/*
 * Climbs from the path to something that exists and asks statvfs about the file system there.
 */
#include "sequencer/ExportDiskSpace.h"

#include <sys/statvfs.h>

#include <filesystem>

int64_t FreeDiskBytes(const std::string& path) {
  std::filesystem::path p = path.empty() ? std::filesystem::path(".") : std::filesystem::path(path);
  std::error_code ec;
  while (!p.empty() && !std::filesystem::exists(p, ec)) {
    const std::filesystem::path parent = p.parent_path();
    // The root is its own parent, so the climb would never end without this.
    if (parent == p) break;
    p = parent;
  }
  // A relative "new/take.wav" can climb to an empty path, meaning the current folder.
  if (p.empty()) p = ".";
  struct statvfs fs {};
  if (::statvfs(p.c_str(), &fs) != 0) return -1;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}
