// The SoundFont list dialog's named presets ("envSoundfont.env"): read from
// the file; every record is bounded by the bytes there are, whatever the counts say.
#include "FuzzSupport.h"
#include "sampler/SoundFontPresetFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("envSoundfont.env");
  FuzzWriteFile(file, data, size);
  TSoundFontPresetFile presets;
  presets.LoadFromFile(file);
  size_t banks = 0;
  for (const auto& p : presets.Items) {
    if (p->Name.size() > 3 * TSoundFontPresetFile::kNameLength) __builtin_trap();  // UTF-8 of 64 characters at most
    banks += p->Banks.size();
  }
  // Each record takes at least one byte and each bank entry four.
  if (presets.Items.size() > size || banks * 4 > size) __builtin_trap();
  if (!presets.Items.empty() && presets.Current != static_cast<int>(presets.Items.size()) - 1) __builtin_trap();
  return 0;
}
