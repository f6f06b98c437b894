// Ini-style settings files (the global settings file, the sound engine's
// settings, the port map) as TIniFile reads them from disk. What it reads is
// written as text, read and written again: both texts must be the same.
#include "FuzzSupport.h"
#include "base/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("settings.ini");
  FuzzWriteFile(file, data, size);
  TIniFile ini(file);
  for (const std::string& section : ini.ReadSections()) {
    for (const std::string& key : ini.ReadSection(section)) {
      (void)ini.ReadString(section, key, "");
      (void)ini.ReadInteger(section, key, 7);
      (void)ini.ReadBool(section, key, false);
      (void)ini.ReadFloat(section, key, 0.5);
    }
  }
  const std::string first = ini.SaveToText();
  TIniFile again;
  again.LoadFromText(first);
  const std::string second = again.SaveToText();
  FuzzExpectSameBytes("settings text", TFuzzBytes(first.begin(), first.end()), TFuzzBytes(second.begin(), second.end()));
  // The writer's own path: temp file and rename over the read file.
  ini.WriteInteger("FUZZ", "N", 1);
  ini.UpdateFile();
  return 0;
}
