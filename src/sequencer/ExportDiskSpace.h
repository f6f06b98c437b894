#pragma once
// Free room on the disk an export writes to, asked while it writes, so that a
// render that outgrows the disk ends with a message instead of filling it.

#include <cstdint>
#include <string>

// Bytes free to this user on the file system holding path (a file or folder;
// a path not made yet is asked through its nearest existing folder). -1 when
// the system does not say.
int64_t FreeDiskBytes(const std::string& path);
