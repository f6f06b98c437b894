#pragma once
// The program's raw-data resources by name (pictures of the built-in skins and
// the like), registered at start-up and read by name. Any thread.

#include <memory>
#include <string>
#include <vector>

#include "base/Streams.h"

void RegisterResource(const std::string& name, std::vector<uint8_t> bytes);
// A new stream on a copy of the named resource, at position 0; null when absent or empty.
std::unique_ptr<TMemoryStream> LoadResourceStream(const std::string& name);
