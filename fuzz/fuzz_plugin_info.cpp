// The plug-in information cache (.pli) as the scan reads it from disk, and the
// answer line of a probe child (which ran unknown code). Each is written back,
// read and written again: both writes must be the same.
#include <cstring>

#include "FuzzPluginInfo.h"
#include "FuzzSupport.h"
#include "plugin/PluginScan.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t kind = data[0];
  ++data;
  --size;
  if (kind & 1) {
    TPluginProbeAnswer answer;
    if (!ParseProbeAnswer(std::string_view(reinterpret_cast<const char*>(data), size), answer)) return 0;
    const std::string first = FormatProbeAnswer(answer);
    TPluginProbeAnswer again;
    if (!ParseProbeAnswer(first, again)) std::abort();
    const std::string second = FormatProbeAnswer(again);
    FuzzExpectSameBytes("probe answer", TFuzzBytes(first.begin(), first.end()), TFuzzBytes(second.begin(), second.end()));
    return 0;
  }
  // Then the plug-in file's size the cache is checked against, then the file;
  // the time and hash checked are the seed's.
  if (size < 4) return 0;
  uint32_t pluginSize;
  std::memcpy(&pluginSize, data, 4);
  const TPluginFileIdentity identity = FuzzPluginIdentity(pluginSize);
  const std::string file = FuzzPath("plugin.pli");
  FuzzWriteFile(file, data + 4, size - 4);
  TVSTDllInfo info;
  if (!ReadPluginInfoFile(file, identity, info)) return 0;
  const std::string first = WritePluginInfoText(info, identity);
  TVSTDllInfo again;
  if (!ReadPluginInfoText(first, identity, again)) std::abort();
  const std::string second = WritePluginInfoText(again, identity);
  FuzzExpectSameBytes("plugin info", TFuzzBytes(first.begin(), first.end()), TFuzzBytes(second.begin(), second.end()));
  return 0;
}
