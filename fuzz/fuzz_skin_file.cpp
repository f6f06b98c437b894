// Skin files (the theme record "SPTT", .pbs): read from the file, written,
// read into a fresh theme and written again; both writes must be the same
// bytes and the second read must take all of them. Every style's work image
// is built on the way (pictures decode as bitmaps here).
#include "FuzzSupport.h"
#include "ui/SkinThemes.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file = FuzzPath("skin.pbs");
  FuzzWriteFile(file, data, size);
  TSPThemes themes;
  const TSPTheme* theme = nullptr;
  try {
    theme = themes.AddFromFile(file);
  } catch (const EStreamError&) {
    return 0;
  }
  TMemoryStream first;
  theme->WriteToStream(first);
  TSPTheme again;
  first.SetPosition(0);
  try {
    again.ReadFromStream(first);
  } catch (const EStreamError& e) {
    FuzzOwnOutputRefused("skin", e.what());
  }
  if (first.GetPosition() != first.GetSize()) FuzzOwnOutputRefused("skin", "its own record was not read whole");
  TMemoryStream second;
  again.WriteToStream(second);
  FuzzExpectSameBytes("skin", first.Bytes(), second.Bytes());
  // The lookups panels use, over every list.
  TSPTheme copy;
  copy.Assign(again);
  for (TSPThemeControlList* list : copy.ListsInFileOrder())
    for (int i = -3; i <= list->Count() + 1; ++i)
      if (TSPThemeControl* c = list->GetWrapped(i)) c->ClearStyles();
  return 0;
}
