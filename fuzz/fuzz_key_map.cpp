// A PC key map file (.KBM) as the program reads it at start, into a table
// that starts from the default layout; the table is saved, read into another
// and saved again: both saves match, and so do the tables.
#include "FuzzSupport.h"
#include "rack/MidiKeyboard.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("DSKEYBOARDMAP.KBM");
  FuzzWriteFile(file, data, size);
  TPCKeyMap map;
  SetDefaultPCKeyMap(map);
  LoadPCKeyMap(file, map);
  for (uint16_t key = 0; key < 256; ++key) (void)PCKeyToMapIndex(key, map);
  const std::string once = FuzzPath("once.kbm"), twice = FuzzPath("twice.kbm");
  if (!SavePCKeyMap(once, map)) FuzzOwnOutputRefused("key map", "the first save failed");
  TPCKeyMap again{};
  if (!LoadPCKeyMap(once, again)) FuzzOwnOutputRefused("key map", "its own file did not load");
  if (again != map) FuzzOwnOutputRefused("key map", "an entry changed on the second load");
  if (!SavePCKeyMap(twice, again)) FuzzOwnOutputRefused("key map", "the second save failed");
  FuzzExpectSameBytes("key map", FuzzReadFile(once), FuzzReadFile(twice));
  return 0;
}
