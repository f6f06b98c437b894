#pragma once
// The two small files behind the SoundFont list dialog: the named presets of
// "envSoundfont.env" and the dialog's settings "envsfb.pth", both in the
// configuration folder, both only read. The readers stop at the end of the
// bytes there are and never trust a count further than that.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

// A named preset. Its bank entries are plain numbers from the file: they cannot
// name the entries of another run, so nothing uses them as references.
struct TSoundFontPreset {
  std::string Name;  // at most 64 characters
  std::vector<uint32_t> Banks;
};

class TSoundFontPresetFile {
 public:
  static constexpr size_t kNameLength = 64;

  // The record count the file announced (a negative one counts as 0).
  int32_t Count = 0;
  // The record last read or found; -1 for none.
  int Current = -1;
  std::vector<std::unique_ptr<TSoundFontPreset>> Items;

  void Clear();
  // The file of the configuration folder; a missing file keeps the records.
  void Load();
  // False (records kept) when the file is missing or cannot be read.
  bool LoadFromFile(const std::string& fileName);
  // Count, then per record a length byte and 64 name bytes, a 16-bit bank count
  // and 4 bytes per bank. Bytes that end early leave the last record's remaining
  // fields empty; nothing is read past the end.
  void LoadFromBytes(std::span<const uint8_t> bytes);

  TSoundFontPreset* FindByName(const std::string& name);
  // Removes the first record of exactly that name; true when there was one.
  bool DeleteByName(const std::string& name);
  // The dialog's "Save": the trimmed text names an existing record (kept in its
  // place) or a new one appended without banks. False for an empty text.
  bool SaveName(const std::string& text);
};

std::string SoundFontPresetFileName();

// "envsfb.pth": four 16-bit column widths, then the open dialog's folder as a
// length byte and up to 255 characters (a Linux path), 264 bytes in all.
struct TSoundFontDialogSettings {
  std::array<uint16_t, 4> ColumnWidths{90, 90, 40, 150};
  std::string Folder;
};
// The first 264 bytes; a shorter file gives zero widths and an empty folder for the part it lacks.
TSoundFontDialogSettings ReadSoundFontDialogSettings(std::span<const uint8_t> bytes);
// The defaults when the file is missing or cannot be read.
TSoundFontDialogSettings LoadSoundFontDialogSettings(const std::string& fileName);
std::string SoundFontDialogSettingsFileName();
