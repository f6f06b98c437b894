/*
 * Loads and stores an oscillator picture and turns its pixels into audio samples. The file, dialog
 * and chunk readers gather their data first and hand it to Install, which decodes before it calls
 * OnBeforeChange and then only swaps, so the owner's lock is held briefly. ReadChunk leaves the
 * name of a linked file it cannot find in Missing_, and AskForMissingFile takes it from there
 * later. RenderWave reads only the finished work bitmap and carries its position from call to call
 * in the request.
 */
#include "plugin/PluginImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <utility>

#include "base/DataFolderTree.h"
#include "base/FileSearch.h"
#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"
#include "base/StoredPaths.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;

namespace {

constexpr int kEmptySize = 25;
// Larger files are no oscillator pictures; refusing them keeps a hostile name from eating memory.
constexpr std::uintmax_t kMaxImageFileBytes = 64u << 20;
constexpr const char* kImageFilter = "Pictures (*.bmp *.png *.jpg *.jpeg *.gif);;All Files (*)";

// Both separators count, so a stored path with backslashes splits as well.
size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

std::string OwnName(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The folder part with its separator; empty for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t p = LastSeparator(path);
  return p == std::string::npos ? std::string() : path.substr(0, p + 1);
}

// The error_code overload keeps an unreadable path from throwing; folders and devices answer
// false.
bool IsRegularFile(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(path, ec);
}

std::string WithSlash(std::string folder) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// One spelling for the dialogs' default and the search of missing files.
std::string ZivFolder() {
  const std::string root = DataFolders().ProgramFolder;
  return root.empty() ? std::string() : WithSlash(root) + "Images/ZIV/";
}

TPicture BlankBitmap() {
  TPicture p;
  p.Width = p.Height = kEmptySize;
  p.Pixels.assign(static_cast<size_t>(kEmptySize * kEmptySize), 0xFFFFFFFFu);
  return p;
}

// The picture drawn over a white brush: every pixel opaque.
TPicture WorkBitmapOf(bool hasImage, const TPictureData& data) {
  TPicture decoded;
  // A picture that does not decode becomes the blank bitmap. The pixel count is checked too,
  // because the loop's result is later indexed by width and height.
  if (!hasImage || data.Empty() || !DecodePicture(std::string(data.Bytes.begin(), data.Bytes.end()), decoded) ||
      decoded.Empty() || decoded.Pixels.size() < static_cast<size_t>(decoded.Width) * static_cast<size_t>(decoded.Height))
    return BlankBitmap();
  for (uint32_t& px : decoded.Pixels) {
    const uint32_t a = px >> 24;
    if (a == 255) continue;
    // Blends one channel with white, rounded to nearest. Black at alpha 128 gives (0 + 255 * 127 +
    // 127) / 255 = 127, and alpha 0 gives 255. The result never exceeds 255, so it cannot spill
    // into the neighbouring channel when shifted.
    auto over = [a](uint32_t c) { return (c * a + 255u * (255u - a) + 127u) / 255u; };
    px = 0xFF000000u | over((px >> 16) & 0xFF) << 16 | over((px >> 8) & 0xFF) << 8 | over(px & 0xFF);
  }
  return decoded;
}

// A trial decode whose pixels are dropped: callers use it to refuse a file before any state
// changes. Install decodes again for the work bitmap.
bool Decodes(const TPictureData& data) {
  TPicture p;
  return !data.Empty() && DecodePicture(std::string(data.Bytes.begin(), data.Bytes.end()), p) && !p.Empty();
}

// A stored linked name as a local file that exists: as stored (converted and
// case-insensitive), else in the "Images/ZIV/" folder or below. Empty when none.
std::string FindLinkedFile(const std::string& stored) {
  if (stored.empty()) return {};
  if (IsRegularFile(stored)) return stored;
  std::string found = ResolveStoredPath(stored);
  if (IsRegularFile(found)) return found;
  const std::string ziv = ZivFolder();
  if (ziv.empty() || !IsExistingFolder(ziv)) return {};
  // Only the file's own name is searched for; the stored folder plays no part any more.
  found = LocateFile(ziv + OwnName(StoredPathToLocal(stored)), ziv);
  return IsRegularFile(found) ? found : std::string();
}

}  // namespace

std::string MissingImageQuestion(const std::string& name) {
  return "Image (" + name +
         ") not found while loading plugin! Would you like to find it yourself?\n\n"
         "The plugin needs the image or picture for an oscillator source. If the bank being loaded is from someone "
         "else, then the image is most likely stored in the same folder or sub folder where the bank fxb file is."
         "If you cannot find the image then some presets might not work! Contact the bank author and get them to "
         "share the image.";
}

std::string ImageDialogFolder() { return ReadGlobalString(kImageFolderSection, kImageFolderKey, ZivFolder()); }

bool ReadImageFile(const std::string& path, TPictureData& picture) {
  std::error_code ec;
  if (!IsRegularFile(path)) return false;
  // The size is checked before the buffer is allocated.
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec || size > kMaxImageFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  TPictureData p;
  p.Bytes.resize(static_cast<size_t>(size));
  // An empty file skips the read and still answers true with no bytes; Decodes is what turns it
  // down.
  if (size > 0 && !in.read(reinterpret_cast<char*>(p.Bytes.data()), static_cast<std::streamsize>(size))) return false;
  // Assigned only after a complete read, so a failure leaves the caller's picture as it was.
  picture = std::move(p);
  return true;
}

// The callbacks are still unset here, so this Clear notifies nobody.
TOscillatorImage::TOscillatorImage() : WorkBitmap(BlankBitmap()) { Clear(); }

// Sets neither Embedded nor Missing_; callers do that themselves. With hasImage set and bytes that
// do not decode, the bytes are kept and the work bitmap is blank.
void TOscillatorImage::Install(TPictureData picture, std::string fileName, bool hasImage) {
  TPicture work = WorkBitmapOf(hasImage, picture);
  if (OnBeforeChange) OnBeforeChange();
  std::swap(Picture, picture);
  std::swap(FileName, fileName);
  HasImage = hasImage;
  std::swap(WorkBitmap, work);
  if (OnChanged) OnChanged();
  // The old picture and bitmap are freed here, after the unlock.
}

// The callbacks stay with their objects and only this image's are called, so other must not be in
// use by the audio thread.
void TOscillatorImage::SwapState(TOscillatorImage& other) {
  if (OnBeforeChange) OnBeforeChange();
  std::swap(Picture, other.Picture);
  std::swap(FileName, other.FileName);
  std::swap(HasImage, other.HasImage);
  std::swap(Embedded, other.Embedded);
  std::swap(WorkBitmap, other.WorkBitmap);
  std::swap(Missing_, other.Missing_);
  if (OnChanged) OnChanged();
}

void TOscillatorImage::Clear() {
  Install({}, {}, false);
  Embedded = true;
}

// Decoding happens before OnBeforeChange, as in Install, to keep it out of the locked section.
void TOscillatorImage::UpdateWorkBitmap() {
  TPicture work = WorkBitmapOf(HasImage, Picture);
  if (OnBeforeChange) OnBeforeChange();
  std::swap(WorkBitmap, work);
  if (OnChanged) OnChanged();
}

// Embedded keeps its value, so a caller that wants a link sets it afterwards.
bool TOscillatorImage::LoadFromFile(const std::string& path) {
  TPictureData data;
  if (!ReadImageFile(path, data) || !Decodes(data)) {
    ShowErrorMessage("Cannot load \"" + path + "\": not a picture this program reads");
    return false;
  }
  Install(std::move(data), path, true);
  Missing_.clear();
  return true;
}

// Having no image answers false silently; only a failed write shows a message.
bool TOscillatorImage::SaveToFile(const std::string& path) const {
  if (!HasImage || Picture.Empty()) return false;
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(Picture.Bytes.data()), Picture.Bytes.size());
  if (TryWriteFileSafely(path, bytes, &error)) return true;
  ShowErrorMessage(error);
  return false;
}

bool TOscillatorImage::LoadFromDialog() {
  std::string file = ImageDialogFolder();
  // file goes in as the starting folder and comes back as the chosen path.
  if (!Ui().OpenFileDialog("Open Image", kImageFilter, file) || !IsRegularFile(file)) return false;
  // Stored before loading, so the folder is remembered even when the file turns out to be no
  // picture.
  WriteGlobalString(kImageFolderSection, kImageFolderKey, FolderOf(file));
  return LoadFromFile(file);
}

bool TOscillatorImage::SaveToDialog() {
  if (!HasImage || Picture.Empty()) return false;
  std::string file = ImageDialogFolder() + OwnName(FileName);
  if (!Ui().SaveFileDialog("Save Image", kImageFilter, file) || file.empty()) return false;
  WriteGlobalString(kImageFolderSection, kImageFolderKey, FolderOf(file));
  // The original bytes, never a re-encoding: keep the original's extension so the name tells the format.
  const std::string ext = fs::path(OwnName(FileName)).extension().string();
  std::string chosenExt = fs::path(file).extension().string();
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The extension is appended, not replaced: a JPEG from "a.jpg" saved as "b.png" becomes
  // "b.png.jpg", while "b.JPG" stays because case is ignored.
  if (!ext.empty() && lower(chosenExt) != lower(ext)) file += ext;
  return SaveToFile(file);
}

// Order in the stream: tag, 16-bit version, image flag, embedded flag, then either picture and
// name or the name alone. ReadChunk relies on exactly this order.
int64_t TOscillatorImage::WriteChunk(TStream& s) {
  const int64_t start = s.GetPosition();
  WriteTag(s, "DsIg");
  WriteInt16(s, 1);
  WriteByte(s, HasImage ? 1 : 0);
  WriteByte(s, Embedded ? 1 : 0);
  if (HasImage) {
    if (Embedded) {
      WritePictureToStream(s, Picture, FileName);
    } else {
      const std::string local = StoredPathToLocal(FileName);
      const std::string folder = FolderOf(local);
      const std::string root = DataFolders().DataRoot;
      if ((folder.empty() || !IsExistingFolder(folder)) && !root.empty()) {
        const std::string dir = WithSlash(root) + "PluginImage/";
        ForceFolderPath(dir);
        // Changes the image itself, not just the stream: with the data root "/data", a link to
        // "/gone/pic.png" becomes "/data/PluginImage/pic.png" from now on.
        FileName = dir + OwnName(local);
      }
      WriteAnsiStrToStream(s, FileName);
      // Only a missing file is written: the user's own picture is never re-saved.
      const std::string target = StoredPathToLocal(FileName);
      std::error_code ec;
      // The name is already in the stream, so a failed save is reported but does not change the
      // chunk.
      if (!Picture.Empty() && !fs::exists(target, ec) && IsExistingFolder(FolderOf(target))) SaveToFile(target);
    }
  }
  return s.GetPosition() - start;
}

int64_t TOscillatorImage::ReadChunk(TStream& s) {
  return GuardedChunkRead(s, "QARNImages.TQARNImage.ReadChunk", [&]() -> int64_t {
    const int64_t start = s.GetPosition();
    if (!ReadTag(s, "DsIg")) return 0;
    // The value is not used, but it must be consumed to reach the flags.
    ReadInt16(s);  // version
    const bool hasImage = ReadByte(s) != 0;
    const bool embedded = ReadByte(s) != 0;
    Missing_.clear();
    if (!hasImage) {
      Clear();
      return s.GetPosition() - start;
    }
    if (embedded) {
      TPictureData picture;
      std::string name;
      ReadPictureFromStream(s, picture, name);
      const std::string folder = FolderOf(StoredPathToLocal(name));
      // A folder that does not exist here is dropped from the name. If the image is later written
      // as a link, WriteChunk sees the bare name and places the file under the data root.
      if (!folder.empty() && !IsExistingFolder(folder)) name = OwnName(name);
      // Reached only after the whole picture has been read, so a read that throws leaves the
      // installed picture alone.
      Install(std::move(picture), std::move(name), true);
      Embedded = true;
      return s.GetPosition() - start;
    }
    std::string name;
    ReadAnsiStrFromStream(s, name);
    const int64_t read = s.GetPosition() - start;
    const std::string found = FindLinkedFile(name);
    TPictureData picture;
    if (!found.empty() && ReadImageFile(found, picture) && Decodes(picture)) {
      // The stored name is kept when it works as it stands; otherwise the link now points to where
      // the file was found.
      Install(std::move(picture), IsRegularFile(name) ? name : found, true);
      Embedded = false;
    } else {
      Clear();
      Missing_ = name;
    }
    return read;
  });
}

bool TOscillatorImage::AskForMissingFile() {
  // Taking the name out first means one load leads to at most one question, whatever the answer.
  const std::string name = std::exchange(Missing_, {});
  if (name.empty() || IsBatchRun()) return false;
  if (!ConfirmYesNo(MissingImageQuestion(OwnName(name)))) return false;
  if (LoadFromDialog()) {
    // ReadChunk's Clear had set Embedded, and LoadFromFile does not touch it; without this the
    // found file would be stored as embedded instead of linked.
    Embedded = false;
    return true;
  }
  Clear();
  return false;
}

void TOscillatorImage::RenderWave(TImageWaveRequest& r, double* output) const {
  const int32_t count = std::max(r.Count, 0);
  const int64_t w = WorkBitmap.Width, h = WorkBitmap.Height;
  // Also guards the indexing below: the bitmap must hold at least w * h pixels. In the silent case
  // the scan position does not move.
  if (!HasImage || w <= 0 || h <= 0 || WorkBitmap.Pixels.size() < static_cast<size_t>(w * h)) {
    std::fill(output, output + count, 0.0);
    return;
  }
  // Factors that bring the channels to a value of about 0 to 1. In mode 1 a white pixel gives 3 *
  // 255 / 768, about 0.996; weights up to 1 stay within the same range.
  double fr, fg, fb;
  switch (r.ColourMode) {
    case 1: fr = fg = fb = 1.0 / 768.0; break;
    case 2: fr = r.RedWeight / 256.0, fg = fb = 0.0; break;
    case 3: fg = r.GreenWeight / 256.0, fr = fb = 0.0; break;
    case 4: fb = r.BlueWeight / 256.0, fr = fg = 0.0; break;
    default: fr = r.RedWeight / 768.0, fg = r.GreenWeight / 768.0, fb = r.BlueWeight / 768.0; break;
  }
  // A NaN step stands still; an infinite one stops at its bound.
  auto bounded = [](double v, double bound) { return std::isnan(v) ? 0.0 : std::clamp(v, -bound, bound); };
  const double wd = static_cast<double>(w), size = static_cast<double>(w * h);
  // Keeping the step shorter than a row means the single wrap per sample in the loop is enough.
  const double colStep = bounded((r.ColF + 1.0) * (r.ColD + r.ColE), wd - 0.5);

  double pos = std::isfinite(r.ScanPosition) ? r.ScanPosition : 0.0;
  if (pos >= size) pos -= size;
  else if (pos < 0.0) pos += size;
  // Still outside after one wrap (a far-off position): start at the first pixel.
  const int64_t index = pos >= 0.0 && pos < size ? static_cast<int64_t>(pos) : 0;
  // Splits the pixel index into column and row: at width 100, index 250 is column 50 of row 2.
  double column = static_cast<double>(index % w);
  int64_t row = index / w;
  if (row >= h) row = 0;

  // Advanced once per call, not per sample; the loop's own walk over columns and rows does not
  // feed back. From a position inside the image the bounded step stays less than one image away,
  // so the next call's single wrap brings it back.
  r.ScanPosition = pos + bounded((r.RowC + 1.0) * (r.RowA + r.RowB), size - 0.5);

  for (int32_t i = 0; i < count; ++i) {
    // Rounding can reach the width itself: at width 100, column 99.6 rounds to 100 and is clamped
    // to 99.
    const int64_t x = std::clamp<int64_t>(static_cast<int64_t>(std::nearbyint(column)), 0, w - 1);
    const uint32_t px = WorkBitmap.Pixels[static_cast<size_t>(row * w + x)];
    const double value = static_cast<double>((px >> 16) & 0xFF) * fr + static_cast<double>((px >> 8) & 0xFF) * fg +
                         static_cast<double>(px & 0xFF) * fb;
    double out;
    switch (r.WaveShape) {
      // Values 0 to 1 cover one full sine period, so 0.25 gives 1 and 0.5 gives about 0.
      case 1: out = std::sin(2.0 * std::numbers::pi * value); break;
      case 2: out = value < 0.5 ? -1.0 : 1.0; break;
      // The two slopes meet at 1 for a value of 0.5 and fall to -1 at 0 and 1.
      case 3: out = value < 0.5 ? 4.0 * value - 1.0 : 3.0 - 4.0 * value; break;
      default: out = 2.0 * value - 1.0; break;
    }
    output[i] = out;
    column += colStep;
    // The step's sign decides which edge can be crossed. At width 100, column 99.5 plus step 1
    // becomes 0.5 on the next row, and past the last row the walk starts again at the first.
    if (colStep >= 0.0) {
      if (column >= wd) {
        column -= wd;
        if (++row >= h) row = 0;
      }
    } else if (column < 0.0) {
      // Walking left, the column re-enters from the right edge one row up; above the first row
      // comes the last.
      column += wd;
      if (--row < 0) row = h - 1;
    }
  }
}
