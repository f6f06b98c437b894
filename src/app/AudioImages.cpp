/*
 * Loads, saves and seeds the background picture and its display options. Load takes the settings
 * file or built-in defaults, turns the stored name into a local path and decodes the picture; if
 * that fails it falls back to no picture. Save writes names below the System folder in relative
 * form, which Load expands again, so the folder can move. SeedProgramFolder creates the default
 * picture and settings where they are absent, which also matters for Save, as it writes only to an
 * existing settings file.
 */
#include "app/AudioImages.h"

#include <cmath>
#include <fstream>
#include <sys/stat.h>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/IniFile.h"
#include "base/SafeFileWrite.h"
#include "base/StoredPaths.h"
#include "base/TraceLog.h"

namespace {

constexpr const char* kSection = "BACKGROUND";
// 128 MiB; ReadPictureFile checks it before allocating memory for the contents.
constexpr size_t kMaxPictureFileSize = 128u * 1024 * 1024;

bool FileExists(const std::string& f) {
  struct stat st {};
  return !f.empty() && ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Opens at the end so that tellg gives the size, then rewinds. A short read counts as failure, so
// the decoder does not get a partly filled buffer.
bool ReadPictureFile(const std::string& name, std::string& bytes) {
  std::ifstream in(name, std::ios::binary | std::ios::ate);
  if (!in) return false;
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<uint64_t>(size) > kMaxPictureFileSize) return false;
  bytes.assign(static_cast<size_t>(size), '\0');
  in.seekg(0);
  in.read(bytes.data(), size);
  return in.gcount() == size;
}

}  // namespace

TAudioImages::TAudioImages() : TAudioImages(DataFolders().SystemFolder) {}
TAudioImages::TAudioImages(std::string systemFolder) : SystemFolder_(std::move(systemFolder)) {}

std::string TAudioImages::SettingsFileName() const {
  return SystemFolder_.empty() ? "" : SystemFolder_ + kImagesSettingsFile;
}

void TAudioImages::Load() {
  const std::string settings = SettingsFileName();
  bool fromFile = false;
  if (FileExists(settings)) {
    TIniFile ini(settings);
    // The FileName key decides whether the file counts at all. A key that is present but empty is
    // still a stored choice, so the default picture does not replace it.
    if (ini.ValueExists(kSection, "FileName")) {
      FileName = ini.ReadString(kSection, "FileName", "");
      Tile = ini.ReadBool(kSection, "Tile", true);
      Stretch = ini.ReadBool(kSection, "Stretch", false);
      AllForms = ini.ReadBool(kSection, "AllForms", false);
      fromFile = true;
    }
  }
  if (!fromFile) {
    FileName = SystemFolder_ + kDefaultBackgroundPicture;
    Tile = true;
    Stretch = false;
    AllForms = false;
  }
  // A relative name is below the System folder; stored Windows names are converted.
  std::string local = StoredPathToLocal(FileName);
  if (!local.empty() && local[0] != '/') local = SystemFolder_ + local;
  // Only an absolute path is searched for; with no System folder a relative name stays relative
  // and counts as not found. The search ignores case because names stored under Windows may differ
  // in case from the file on disk.
  std::string found = local.empty() || local[0] != '/' ? "" : FindFileIgnoringCase(local);
  if (found.empty() && !local.empty() && local[0] == '/') found = ResolveStoredPath(FileName);
  std::string bytes;
  TPicture picture;
  if (!found.empty() && ReadPictureFile(found, bytes) && DecodePicture(bytes, picture)) {
    // Keeps the expanded name, so Save can cut the System folder off again.
    FileName = local;
    Picture = std::move(picture);
    return;
  }
  if (!found.empty()) TraceLog("TAUDIOIMAGES : PICTURE NOT DECODED, TAKEN AS MISSING");
  FileName.clear();
  Tile = true;
  Stretch = false;
  AllForms = false;
}

void TAudioImages::Save() {
  const std::string settings = SettingsFileName();
  if (!FileExists(settings)) return;
  std::string name = FileName;
  // With a System folder of "/d/System/", the name "/d/System/a.bmp" is stored as "a.bmp";
  // pictures elsewhere keep their full path.
  if (!SystemFolder_.empty() && name.rfind(SystemFolder_, 0) == 0) name = name.substr(SystemFolder_.size());
  // Starts empty rather than from the existing file, so the saved text consists of these four
  // values.
  TIniFile ini;
  ini.WriteString(kSection, "FileName", name);
  ini.WriteBool(kSection, "Tile", Tile);
  ini.WriteBool(kSection, "Stretch", Stretch);
  ini.WriteBool(kSection, "AllForms", AllForms);
  try {
    WriteFileSafely(settings, ini.SaveToText());
  } catch (...) {
    // A settings file that cannot be written is skipped.
  }
}

TPicture DefaultBackgroundPicture() {
  // A quiet dark-slate texture whose waves repeat every 128 pixels, so tiles meet without a seam.
  TPicture p;
  p.Width = p.Height = 128;
  p.Pixels.resize(128 * 128);
  const double k = 2.0 * 3.14159265358979323846 / 128.0;
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) {
      // The weights 0.25, 0.15 and 0.1 add up to 0.5, so v stays between 0 and 1. The factors 1, 3
      // and 2 on k are whole numbers; a fraction would break the repeat at 128 and show a seam.
      double v = 0.5 + 0.25 * std::sin(k * (x + y)) + 0.15 * std::sin(k * 3 * (x - y)) + 0.1 * std::cos(k * 2 * y);
      int r = static_cast<int>(38 + 18 * v), g = static_cast<int>(44 + 20 * v), bl = static_cast<int>(56 + 26 * v);
      // Packs alpha, red, green and blue from the top byte down. With v = 0.5 the colours are 47,
      // 54 and 69, giving 0xFF2F3645. The largest possible value is 82, so no channel spills into
      // the next.
      p.Pixels[static_cast<size_t>(y * 128 + x)] =
          0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(bl);
    }
  return p;
}

// Picture and settings are checked separately, so a user's own files are kept and only what is
// absent is written. One try block covers both: if writing the picture fails, the settings are not
// written either, and the failure is only traced.
void SeedProgramFolder(const std::string& systemFolder) {
  if (systemFolder.empty() || !IsExistingFolder(systemFolder)) return;
  try {
    const std::string picture = systemFolder + kDefaultBackgroundPicture;
    if (FindFileIgnoringCase(picture).empty()) {
      // Passes the part up to and including the last slash, which is the folder that must exist
      // before the file can be written.
      ForceFolderPath(picture.substr(0, picture.rfind('/') + 1));
      WriteFileSafely(picture, EncodeBmp24(DefaultBackgroundPicture()));
    }
    const std::string settings = systemFolder + kImagesSettingsFile;
    if (!FileExists(settings)) {
      ForceFolderPath(settings.substr(0, settings.rfind('/') + 1));
      TIniFile ini;
      ini.WriteString(kSection, "FileName", kDefaultBackgroundPicture);
      ini.WriteBool(kSection, "Tile", true);
      ini.WriteBool(kSection, "Stretch", false);
      ini.WriteBool(kSection, "AllForms", false);
      WriteFileSafely(settings, ini.SaveToText());
    }
  } catch (const std::exception& e) {
    TraceLog(std::string("SEED : ") + e.what());
  }
}
