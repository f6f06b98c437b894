// The port map file (which instrument each channel and port is) as the
// program loads it; it writes the file back as it reads it.
#include "FuzzSupport.h"
#include "song/PortMapFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("envPortMap.env");
  FuzzWriteFile(file, data, size);
  TPortMapFile map;
  map.LoadFromFile(file);
  for (int c = 0; c <= 17; ++c) (void)map.InstrumentName(c, 16 - c);
  TPortMapFile again;
  again.LoadFromFile(file);
  for (int c = 1; c <= 16; ++c)
    for (int p = 1; p <= 16; ++p)
      if (again.InstrumentName(c, p) != map.InstrumentName(c, p))
        FuzzOwnOutputRefused("port map", "an entry changed on the second load");
  return 0;
}
