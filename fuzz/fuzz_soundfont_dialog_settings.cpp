// The SoundFont list dialog's settings ("envsfb.pth"): four column widths and
// the open dialog's folder, read from the first 264 bytes of the file.
#include "FuzzSupport.h"
#include "sampler/SoundFontPresetFile.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("envsfb.pth");
  FuzzWriteFile(file, data, size);
  const TSoundFontDialogSettings s = LoadSoundFontDialogSettings(file);
  if (s.Folder.size() > 3 * 255) __builtin_trap();  // UTF-8 of 255 characters at most
  return 0;
}
