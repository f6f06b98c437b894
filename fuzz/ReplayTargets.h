#pragma once
// Every fuzz target linked into the one replay program: each target's source is
// compiled with its entry points renamed (fuzz/CMakeLists.txt), and the build
// writes the table.

#include <cstddef>
#include <cstdint>

struct TReplayTarget {
  const char* Name;
  int (*Init)(int*, char***);  // may be null
  int (*Run)(const uint8_t*, size_t);
  size_t MaxLen;  // the largest input scripts/fuzz tries for this format
};

const TReplayTarget* FindReplayTarget(const char* name);
