#pragma once
// The one way readers open a file by name: regular files only, so a FIFO,
// a device or a folder given as a file fails at once with the reason.

#include <cstdint>
#include <string>
#include <vector>

// Opens a regular file (symbolic links followed) without waiting on it: a FIFO,
// a device or a folder is refused at once. `flags` are open(2) flags. Answers
// the descriptor, or -1 with `error` set to the reason ("is a directory", ...).
int OpenRegularFile(const std::string& fileName, int flags, std::string& error, unsigned mode = 0666);
// The whole content of a regular file; throws EStreamError naming the file and the reason.
std::vector<uint8_t> ReadRegularFile(const std::string& fileName);
