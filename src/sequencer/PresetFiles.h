#pragma once
// Named presets of the edit dialogs, one kind per class of records of a fixed
// size: kept in memory as a list, stored one file per preset in the kind's
// folder ("<tag><record>", "*.pst") or all together as a bank
// ("<signature>3.03<count><records>"). Names are Windows-1252 in the records.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct TPresetKind {
  const char* Title;      // for listings
  const char* Signature;  // 8 characters, bank files
  const char* Tag;        // 4 characters, single preset files
  size_t RecordSize;
  size_t NameOffset;      // of the length-prefixed name in a record
  const char* Folder;     // below the program folder, ends with "/"
  bool CodeInFileName;    // event limiter: the operation code's low byte in front of the name
  bool DeleteIgnoresCase;
};

extern const TPresetKind kEventLimiterPresets;
extern const TPresetKind kQuantizePresets;
extern const TPresetKind kChordPresets;
extern const TPresetKind kHarmonyPresets;
extern const TPresetKind kNoteTablePresets;
// The kinds this program stores, for readers that take any of them.
const std::vector<const TPresetKind*>& PresetKinds();

class TPresetFile {
 public:
  // folder: where the single preset files live (created when missing on load and save).
  TPresetFile(const TPresetKind& kind, std::string folder);

  const TPresetKind& Kind() const { return Kind_; }
  const std::string& Folder() const { return Folder_; }
  // Each exactly Kind().RecordSize bytes.
  std::vector<std::vector<uint8_t>> Records;
  // The record count of the last write.
  int32_t RecordCount = 0;

  void Clear() { Records.clear(); }
  // Appends every "*.pst" (any letter case) of the folder that holds the kind's
  // tag, in name order; a short file gives a record zero-filled past its end.
  void LoadFolder();
  // Reads a bank: the list is emptied, then filled with the whole records the
  // file holds (at most its count). False, list empty, when the file is missing
  // or not a bank of this kind.
  bool LoadBank(const std::string& fileName);
  // Rewrites every preset of the list as its single file (safe writes).
  void SaveFolder();
  void SaveBank(const std::string& fileName);
  // Removes the first preset of that name (event limiter: of that operation
  // code too) and its file; true when one was removed.
  bool DeletePreset(const std::string& name, int32_t opCode = -1);

  std::string Name(size_t index) const;
  void SetName(size_t index, const std::string& name);
  // The operation code of an event limiter record (0 for other kinds).
  int32_t OpCode(size_t index) const;
  // The single preset file's name (without folder) of a record.
  std::string FileNameOf(size_t index) const;

  // Parses the bytes of one single preset file or bank into the list (used by
  // the readers above and the fuzz target). False when they are neither.
  bool ReadSingle(const std::vector<uint8_t>& bytes);
  bool ReadBank(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> BankBytes() const;
  std::vector<uint8_t> SingleBytes(size_t index) const;

 private:
  std::string FileNameFor(const std::string& name, int32_t opCode) const;
  const TPresetKind& Kind_;
  std::string Folder_;
};

// Which kind a file is and whether it is a bank, from its first bytes; null when none.
const TPresetKind* DetectPresetKind(const std::vector<uint8_t>& bytes, bool& isBank);

// "<kind> bank|file, n presets" and a line per preset (event limiter: its
// operation code, a blank, the name). Throws std::runtime_error naming the
// file when it cannot be read or is no preset file or bank.
std::string DescribePresetFile(const std::string& fileName);
