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

TPictureDecoder g_decoder;

constexpr const char* kSection = "BACKGROUND";
// Larger pictures are refused before anything is allocated.
constexpr int64_t kMaxPixels = 64ll * 1024 * 1024;
constexpr size_t kMaxPictureFileSize = 128u * 1024 * 1024;

uint32_t U16(const std::string& b, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t U32(const std::string& b, size_t at) { return U16(b, at) | U16(b, at + 2) << 16; }

void PutU16(std::string& b, uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
void PutU32(std::string& b, uint32_t v) {
  PutU16(b, v & 0xFFFF);
  PutU16(b, v >> 16);
}

bool FileExists(const std::string& f) {
  struct stat st {};
  return !f.empty() && ::stat(f.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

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

bool DecodeBmp(const std::string& b, TPicture& picture) {
  if (b.size() < 26 || b[0] != 'B' || b[1] != 'M') return false;
  const uint32_t dataOffset = U32(b, 10);
  const uint32_t headerSize = U32(b, 14);
  int64_t width, height;
  uint32_t bpp, compression = 0, colorsUsed = 0;
  size_t paletteEntrySize = 4;
  if (headerSize == 12) {
    width = U16(b, 18);
    height = static_cast<int16_t>(U16(b, 20));
    bpp = U16(b, 24);
    paletteEntrySize = 3;
  } else if (headerSize >= 40 && headerSize <= 1024 && b.size() >= 14 + static_cast<size_t>(headerSize)) {
    width = static_cast<int32_t>(U32(b, 18));
    height = static_cast<int32_t>(U32(b, 22));
    bpp = U16(b, 28);
    compression = U32(b, 30);
    colorsUsed = U32(b, 46);
  } else {
    return false;
  }
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width * height > kMaxPixels) return false;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) return false;
  // Bit fields are taken in the usual order of a 32-bit picture only.
  if (compression != 0 && !(compression == 3 && bpp == 32)) return false;

  std::vector<uint32_t> palette;
  if (bpp <= 8) {
    const uint32_t maxColors = 1u << bpp;
    const uint32_t count = colorsUsed == 0 || colorsUsed > maxColors ? maxColors : colorsUsed;
    const size_t at = 14 + headerSize;
    if (at + count * paletteEntrySize > b.size()) return false;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t p = at + i * paletteEntrySize;
      palette.push_back(0xFF000000u | static_cast<uint32_t>(static_cast<uint8_t>(b[p + 2])) << 16 |
                        static_cast<uint32_t>(static_cast<uint8_t>(b[p + 1])) << 8 |
                        static_cast<uint8_t>(b[p]));
    }
  }
  const uint64_t rowSize = ((static_cast<uint64_t>(bpp) * static_cast<uint64_t>(width) + 31) / 32) * 4;
  if (dataOffset > b.size() || rowSize * static_cast<uint64_t>(height) > b.size() - dataOffset) return false;

  TPicture out;
  out.Width = static_cast<int>(width);
  out.Height = static_cast<int>(height);
  out.Pixels.resize(static_cast<size_t>(width * height));
  for (int64_t y = 0; y < height; ++y) {
    const size_t row = dataOffset + static_cast<size_t>(rowSize) * static_cast<size_t>(topDown ? y : height - 1 - y);
    uint32_t* dst = &out.Pixels[static_cast<size_t>(y * width)];
    for (int64_t x = 0; x < width; ++x) {
      uint32_t px;
      if (bpp >= 24) {
        const size_t p = row + static_cast<size_t>(x) * (bpp / 8);
        px = 0xFF000000u | static_cast<uint32_t>(static_cast<uint8_t>(b[p + 2])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(b[p + 1])) << 8 | static_cast<uint8_t>(b[p]);
      } else {
        const uint64_t bit = static_cast<uint64_t>(x) * bpp;
        const uint8_t byte = static_cast<uint8_t>(b[row + static_cast<size_t>(bit / 8)]);
        const uint32_t index = (byte >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // An index past the palette is black, as viewers show it.
        px = index < palette.size() ? palette[index] : 0xFF000000u;
      }
      dst[x] = px;
    }
  }
  picture = std::move(out);
  return true;
}

std::string EncodeBmp24(const TPicture& picture) {
  const uint32_t w = static_cast<uint32_t>(std::max(0, picture.Width));
  const uint32_t h = static_cast<uint32_t>(std::max(0, picture.Height));
  const uint32_t rowSize = (w * 3 + 3) & ~3u;
  std::string b = "BM";
  PutU32(b, 54 + rowSize * h);
  PutU32(b, 0);
  PutU32(b, 54);
  PutU32(b, 40);
  PutU32(b, w);
  PutU32(b, h);
  PutU16(b, 1);
  PutU16(b, 24);
  PutU32(b, 0);
  PutU32(b, rowSize * h);
  PutU32(b, 2835);
  PutU32(b, 2835);
  PutU32(b, 0);
  PutU32(b, 0);
  for (uint32_t y = h; y-- > 0;) {
    for (uint32_t x = 0; x < w; ++x) {
      uint32_t px = picture.Pixels[y * w + x];
      b += static_cast<char>(px & 0xFF);
      b += static_cast<char>((px >> 8) & 0xFF);
      b += static_cast<char>((px >> 16) & 0xFF);
    }
    b.append(rowSize - w * 3, '\0');
  }
  return b;
}

void SetPictureDecoder(TPictureDecoder decoder) { g_decoder = std::move(decoder); }

bool DecodePicture(const std::string& bytes, TPicture& picture) {
  try {
    return g_decoder ? g_decoder(bytes, picture) : DecodeBmp(bytes, picture);
  } catch (...) {
    return false;
  }
}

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
  std::string found = local.empty() || local[0] != '/' ? "" : FindFileIgnoringCase(local);
  if (found.empty() && !local.empty() && local[0] == '/') found = ResolveStoredPath(FileName);
  std::string bytes;
  TPicture picture;
  if (!found.empty() && ReadPictureFile(found, bytes) && DecodePicture(bytes, picture)) {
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
  if (!SystemFolder_.empty() && name.rfind(SystemFolder_, 0) == 0) name = name.substr(SystemFolder_.size());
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
      double v = 0.5 + 0.25 * std::sin(k * (x + y)) + 0.15 * std::sin(k * 3 * (x - y)) + 0.1 * std::cos(k * 2 * y);
      int r = static_cast<int>(38 + 18 * v), g = static_cast<int>(44 + 20 * v), bl = static_cast<int>(56 + 26 * v);
      p.Pixels[static_cast<size_t>(y * 128 + x)] =
          0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(bl);
    }
  return p;
}

void SeedProgramFolder(const std::string& systemFolder) {
  if (systemFolder.empty() || !IsExistingFolder(systemFolder)) return;
  try {
    const std::string picture = systemFolder + kDefaultBackgroundPicture;
    if (FindFileIgnoringCase(picture).empty()) {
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
