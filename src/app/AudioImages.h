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
#include <string>
#include <vector>

#include "ui/PictureDecoder.h"  // TPicture and the shared decoder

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
