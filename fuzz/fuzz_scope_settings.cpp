// The oscilloscope's settings file as the window reads it: every value it
// takes is one the menus offer; what it read is written back, read again and
// written again: the two writes match.
#include "FuzzSupport.h"
#include "base/IniFile.h"
#include "views/ScopeCapture.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("envScopeSettings.env");
  FuzzWriteFile(file, data, size);
  const TScopeSettings first = ReadScopeSettings(TIniFile(file));
  if (!ScopeFrameSizeOffered(first.FrameSize) || !ScopeBandsOffered(first.Bands) || first.Fps < 1 ||
      first.Fps > 15 || first.Mode < kScopeAmplitude || first.Mode > kScopeBands || first.Scale < 1 ||
      first.Scale > 1000 || first.FrequencyRange < 10 || first.FrequencyRange > 100 ||
      (first.HasPlace && (first.Width < 1 || first.Height < 1)))
    FuzzOwnOutputRefused("scope settings", "a value outside the menus was taken");
  TIniFile once;
  WriteScopeSettings(first, once);
  TIniFile again;
  again.LoadFromText(once.SaveToText());
  const TScopeSettings second = ReadScopeSettings(again);
  if (!(second == first)) FuzzOwnOutputRefused("scope settings", "its own file read back differently");
  TIniFile twice;
  WriteScopeSettings(second, twice);
  const std::string a = once.SaveToText(), b = twice.SaveToText();
  FuzzExpectSameBytes("scope settings", TFuzzBytes(a.begin(), a.end()), TFuzzBytes(b.begin(), b.end()));
  return 0;
}
