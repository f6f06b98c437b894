#pragma once
// Writes a user file through a temporary file in the same folder and a rename,
// so a failed save never destroys the previous good file.

#include <functional>
#include <string>

#include "base/Streams.h"

// Throws EStreamError naming the file when writing or renaming fails; the
// temporary file is removed then.
void WriteFileSafely(const std::string& fileName, const std::function<void(TStream&)>& write);
