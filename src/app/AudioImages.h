#pragma once
// The background picture (wallpaper) settings with the picture itself, and
// the envelope-tools list holder. Settings file: System folder +
// "Config/envImages.env", an ini file:
//   [BACKGROUND]
//   FileName=MEDIA/IMAGES/BACKGROUND/synthBackground.bmp   (relative: below the System folder)
//   Tile=1
//   Stretch=0
//   AllForms=0
// A file without that section (an older layout) counts as absent.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A decoded picture: 0xAARRGGBB pixels, rows top first.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Pixels;
  bool Empty() const { return Width <= 0 || Height <= 0; }
};

// Uncompressed Windows bitmaps (1, 4, 8, 24 and 32 bits a pixel). False for
// anything else, and for sizes or offsets that do not fit the bytes.
bool DecodeBmp(const std::string& bytes, TPicture& picture);
// A 24-bit bitmap of the picture.
std::string EncodeBmp24(const TPicture& picture);
// The decoder of picture files: the GUI installs one that knows more formats;
// by default DecodeBmp. Null restores the default.
using TPictureDecoder = std::function<bool(const std::string& bytes, TPicture& picture)>;
void SetPictureDecoder(TPictureDecoder decoder);
bool DecodePicture(const std::string& bytes, TPicture& picture);

constexpr const char* kImagesSettingsFile = "Config/envImages.env";
constexpr const char* kDefaultBackgroundPicture = "MEDIA/IMAGES/BACKGROUND/synthBackground.bmp";

class TAudioImages {
 public:
  // The System folder (with "/") is the program's unless set otherwise.
  TAudioImages();
  explicit TAudioImages(std::string systemFolder);

  std::string FileName;
  bool Tile = true;
  bool Stretch = false;
  bool AllForms = false;
  TPicture Picture;

  // Settings from the file (defaults without one), then the picture; a
  // picture that is missing or cannot be decoded clears the settings.
  void Load();
  // Rewrites the settings file when it exists; writes nothing otherwise.
  void Save();
  const std::string& SystemFolder() const { return SystemFolder_; }
  std::string SettingsFileName() const;

 private:
  std::string SystemFolder_;
};

// An empty list holder that the application object keeps.
class TEnvToolsFile {
 public:
  std::vector<void*> List;
};

// The program folder's seed: the background settings and the default picture
// below the System folder, each written only when missing.
void SeedProgramFolder(const std::string& systemFolder);
// The default picture (our own artwork, drawn here).
TPicture DefaultBackgroundPicture();
