/*
 * Parses the preset file and the dialog settings from bytes in memory. The file functions fetch
 * the whole content through ReadBytes and pass it to the byte parsers, which share TByteReader and
 * so get zeros, not errors, from short data. Current follows the record last read, found or added,
 * and returns to -1 on Clear or a deletion. Saving and deleting names changes only the records in
 * memory.
 */
#include "sampler/SoundFontPresetFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/Cp1252.h"
#include "base/DataFolderTree.h"
#include "base/IniFile.h"

namespace {

// Reads little-endian values while bytes remain; past the end it answers 0.
class TByteReader {
 public:
  // Keeps a view, not a copy: the bytes must outlive the reader.
  explicit TByteReader(std::span<const uint8_t> bytes) : Bytes_(bytes) {}
  size_t Left() const { return Bytes_.size() - Pos_; }
  uint32_t Take(size_t width) {
    uint32_t v = 0;
    // The first byte is the lowest: 34 12 (hex) gives 0x1234. Missing bytes count as zero.
    for (size_t i = 0; i < width && Pos_ < Bytes_.size(); ++i) v |= static_cast<uint32_t>(Bytes_[Pos_++]) << (8 * i);
    return v;
  }
  // A length byte and `room` characters (the length cut to both).
  std::string ShortString(size_t room) {
    const size_t start = Pos_;
    const size_t length = std::min<size_t>(Take(1), room);
    std::string text;
    for (size_t i = 0; i < length && Pos_ < Bytes_.size(); ++i) text.push_back(static_cast<char>(Bytes_[Pos_++]));
    // Skips the whole fixed field whatever the length byte said: with room 64 and a 5-character
    // name at offset 0, the position moves from 6 to 65.
    Pos_ = std::min(Bytes_.size(), start + 1 + room);
    return Cp1252ToUtf8(text);
  }

 private:
  std::span<const uint8_t> Bytes_;
  size_t Pos_ = 0;
};

std::string Trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  // Blank text must leave here, since substr throws when it starts at npos.
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

bool ReadBytes(const std::string& fileName, std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fileName, ec)) return false;
  std::string data;
  if (!ReadWholeFile(fileName, data)) return false;
  bytes.assign(data.begin(), data.end());
  return true;
}

}  // namespace

std::string SoundFontPresetFileName() { return DataFolders().ConfigFolder + "envSoundfont.env"; }
std::string SoundFontDialogSettingsFileName() { return DataFolders().ConfigFolder + "envsfb.pth"; }

// Count is left as it was.
void TSoundFontPresetFile::Clear() {
  while (!Items.empty()) Items.pop_back();
  Current = -1;
}

void TSoundFontPresetFile::Load() { LoadFromFile(SoundFontPresetFileName()); }

bool TSoundFontPresetFile::LoadFromFile(const std::string& fileName) {
  std::vector<uint8_t> bytes;
  // Read before anything is cleared, so a failure keeps the old records.
  if (!ReadBytes(fileName, bytes)) return false;
  LoadFromBytes(bytes);
  return true;
}

void TSoundFontPresetFile::LoadFromBytes(std::span<const uint8_t> bytes) {
  Clear();
  TByteReader in(bytes);
  Count = std::max<int32_t>(0, static_cast<int32_t>(in.Take(4)));
  // The count is only a promise: a record needs at least one byte of the file.
  for (int32_t r = 0; r < Count && in.Left() > 0; ++r) {
    auto preset = std::make_unique<TSoundFontPreset>();
    preset->Name = in.ShortString(kNameLength);
    // The count is signed: 0xFFFF reads as -1 and becomes 0 banks.
    const int32_t banks = std::max<int32_t>(0, static_cast<int16_t>(in.Take(2)));
    // Only whole entries count: 10 announced banks with 18 bytes left give 4.
    const size_t present = std::min<size_t>(static_cast<size_t>(banks), in.Left() / 4);
    preset->Banks.reserve(present);
    for (size_t b = 0; b < present; ++b) preset->Banks.push_back(in.Take(4));
    // Uses up the odd bytes, at most 3, so that the loop ends instead of reading them as another
    // record.
    if (present < static_cast<size_t>(banks)) in.Take(in.Left());
    Items.push_back(std::move(preset));
    Current = static_cast<int>(Items.size()) - 1;
  }
}

// The match is exact, including case. A hit moves Current; a miss leaves it.
TSoundFontPreset* TSoundFontPresetFile::FindByName(const std::string& name) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->Name == name) {
      Current = static_cast<int>(i);
      return Items[i].get();
    }
  return nullptr;
}

bool TSoundFontPresetFile::DeleteByName(const std::string& name) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i]->Name == name) {
      // Destroys the preset, so pointers to it end here; those to other presets stay valid because
      // Items holds them by unique_ptr.
      Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(i));
      Current = -1;
      return true;
    }
  return false;
}

bool TSoundFontPresetFile::SaveName(const std::string& text) {
  const std::string name = Trimmed(text);
  if (name.empty()) return false;
  // FindByName has set Current on a hit, so both branches end with the saved record current.
  if (TSoundFontPreset* found = FindByName(name)) {
    found->Name = name.substr(0, kNameLength);
    return true;
  }
  auto preset = std::make_unique<TSoundFontPreset>();
  preset->Name = name.substr(0, kNameLength);
  Items.push_back(std::move(preset));
  Current = static_cast<int>(Items.size()) - 1;
  return true;
}

TSoundFontDialogSettings ReadSoundFontDialogSettings(std::span<const uint8_t> bytes) {
  TSoundFontDialogSettings s;
  // 264 is 4 widths of 2 bytes, a length byte and 255 characters. The minimum is needed because
  // first() must not ask for more than the span holds.
  TByteReader in(bytes.first(std::min<size_t>(bytes.size(), 264)));
  for (auto& w : s.ColumnWidths) w = static_cast<uint16_t>(in.Take(2));
  s.Folder = in.ShortString(255);
  return s;
}

TSoundFontDialogSettings LoadSoundFontDialogSettings(const std::string& fileName) {
  std::vector<uint8_t> bytes;
  // Here the default widths 90, 90, 40 and 150 survive, whereas an existing but empty file gives
  // zeros.
  if (!ReadBytes(fileName, bytes)) return {};
  return ReadSoundFontDialogSettings(bytes);
}
