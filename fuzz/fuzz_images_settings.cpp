// The background picture settings ("Config/envImages.env") and the picture
// they name. Bit 0 of the first byte: the rest is the picture (named by a good
// settings file), else the settings file (naming a good picture). What Load
// took, Save writes and a second Load reads back the same; a decoded picture
// is written as a bitmap and decodes to the same pixels.
#include <filesystem>

#include "FuzzSupport.h"
#include "app/AudioImages.h"

namespace {

bool SameSettings(const TAudioImages& a, const TAudioImages& b) {
  return a.FileName == b.FileName && a.Tile == b.Tile && a.Stretch == b.Stretch && a.AllForms == b.AllForms;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzSetUp();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TFuzzInput in{data, size};
  const bool picture = in.TakeByte() & 1;
  const std::string sys = FuzzPath("images/System/");
  const std::string settings = sys + kImagesSettingsFile;
  // The seeded default picture stays from run to run; the rest is made afresh.
  static const bool seeded = [&] {
    std::filesystem::create_directories(sys + "Config");
    SeedProgramFolder(sys);
    return true;
  }();
  (void)seeded;
  std::error_code ec;
  std::filesystem::remove(sys + "wall.bmp", ec);
  if (picture) {
    const std::string named = "[BACKGROUND]\nFileName=wall.bmp\nTile=0\n";
    FuzzWriteFile(settings, TFuzzBytes(named.begin(), named.end()));
    FuzzWriteFile(sys + "wall.bmp", in.Data, in.Size);
  } else {
    FuzzWriteFile(settings, in.Data, in.Size);
  }
  TAudioImages images(sys);
  images.Load();
  if (!images.Picture.Empty()) {
    std::string bmp = EncodeBmp24(images.Picture);
    TPicture back;
    if (!DecodeBmp(bmp, back)) FuzzOwnOutputRefused("background picture", "its own bitmap was refused");
    if (back.Width != images.Picture.Width || back.Height != images.Picture.Height)
      FuzzOwnOutputRefused("background picture", "the size changed");
    for (size_t i = 0; i < back.Pixels.size(); ++i)
      if ((back.Pixels[i] & 0xFFFFFF) != (images.Picture.Pixels[i] & 0xFFFFFF))
        FuzzOwnOutputRefused("background picture", "a pixel changed");
  }
  if (images.FileName.empty()) return 0;
  images.Save();
  TAudioImages again(sys);
  again.Load();
  if (!SameSettings(images, again)) FuzzOwnOutputRefused("background settings", "a setting changed on the second load");
  const TFuzzBytes first = FuzzReadFile(settings);
  again.Save();
  FuzzExpectSameBytes("background settings", first, FuzzReadFile(settings));
  return 0;
}
