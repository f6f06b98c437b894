#pragma once
// The library a fuzzed plug-in cache entry is checked against: its size comes
// from the input, its time and content hash are fixed (the seed carries them).
#include <cstdint>

#include "plugin/PluginScan.h"

inline TPluginFileIdentity FuzzPluginIdentity(uint32_t size) {
  TPluginFileIdentity identity;
  identity.Size = size;
  identity.ModifiedNs = 1765000000123456789;
  identity.Sha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
  return identity;
}
