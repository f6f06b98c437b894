#pragma once
// Ini-style settings files: "[Section]" lines followed by "Key=Value" lines.
// Section and key names compare without case; order is kept as read.

#include <string>
#include <unordered_map>
#include <vector>

class TIniFile {
 public:
  TIniFile() = default;
  // Reads the file when it exists; a missing file is empty (created on the first UpdateFile).
  explicit TIniFile(std::string fileName);

  const std::string& FileName() const { return FileName_; }
  // Lines that were neither a section, a key line, a comment nor blank.
  int BadLineCount() const { return BadLines_; }
  // True when the file existed but could not be read.
  bool ReadFailed() const { return ReadFailed_; }

  bool ValueExists(const std::string& section, const std::string& key) const;
  bool SectionExists(const std::string& section) const;
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // The default when the key is missing or its text is no 32-bit number.
  int ReadInteger(const std::string& section, const std::string& key, int def) const;
  // "1"/"0" (any number: non-zero is true) or "true"/"false"; anything else gives the default.
  bool ReadBool(const std::string& section, const std::string& key, bool def) const;
  double ReadFloat(const std::string& section, const std::string& key, double def) const;
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  void WriteBool(const std::string& section, const std::string& key, bool value);
  void WriteFloat(const std::string& section, const std::string& key, double value);
  void DeleteKey(const std::string& section, const std::string& key);
  void EraseSection(const std::string& section);
  std::vector<std::string> ReadSections() const;
  std::vector<std::string> ReadSection(const std::string& section) const;  // key names

  // Writes the whole file through WriteFileSafely; false on failure, which is
  // reported to the user once until a write succeeds again.
  bool UpdateFile();
  // Why the last UpdateFile failed ("cannot write \"file\": reason"); empty after a success.
  const std::string& LastWriteError() const { return LastWriteError_; }
  bool Modified() const { return Modified_; }
  // The text as it stands was handed to a writer of its own (SaveToText).
  void MarkHandedOver() { Modified_ = false; }

  void LoadFromText(const std::string& text);
  std::string SaveToText() const;

 private:
  struct TEntry {
    std::string Key;
    std::string Value;
  };
  struct TSection {
    std::string Name;
    std::vector<TEntry> Entries;
    std::unordered_map<std::string, size_t> KeyIndex;  // folded key -> position in Entries
    const TEntry* Find(const std::string& key) const;
    TEntry* Find(const std::string& key);
    void Reindex();
  };
  const TSection* FindSection(const std::string& name) const;
  TSection* FindSection(const std::string& name);
  TSection& AddSection(const std::string& name);
  void ReindexSections();

  std::string FileName_;
  std::vector<TSection> Sections_;  // in file order
  std::unordered_map<std::string, size_t> SectionIndex_;  // folded name -> position in Sections_
  int BadLines_ = 0;
  bool ReadFailed_ = false;
  bool Modified_ = false;
  bool WriteErrorShown_ = false;
  std::string LastWriteError_;
};

// Parses a 32-bit integer the way settings are stored: optional blanks and
// sign, decimal digits, or hex with "$" or "0x". False for anything else.
bool TryParseInt(const std::string& text, int& value);

// Reads a whole file; false when it cannot be opened.
bool ReadWholeFile(const std::string& fileName, std::string& data);
