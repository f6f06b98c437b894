// A language file as the main window loads it: every section's values with
// their paths split, and the texts the code asks for.
#include "FuzzSupport.h"
#include "app/Localizer.h"
#include "base/IniFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TFspLocalizer localizer;
  localizer.LoadLanguageText(text);
  TIniFile sections;
  sections.LoadFromText(text);
  for (const auto& s : sections.ReadSections())
    for (const auto& [key, value] : localizer.SectionValues(s)) {
      auto names = ParseComponentPath(key);
      if (names.empty()) FuzzOwnOutputRefused("language file", "a path without names");
      (void)localizer.ReadString(s, key, value);
    }
  (void)localizer.ReadString("Common", "STR_OPEN_PROJECT", "Open Project");
  // The same bytes as a file on disk.
  const std::string file = FuzzPath("Zarvo_Fuzz.lng");
  FuzzWriteFile(file, data, size);
  localizer.LoadLanguageFile(file);
  (void)localizer.SectionValues("MainForm");
  return 0;
}
