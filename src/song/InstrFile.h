#pragma once
// MIDI instrument definitions: the whole definitions file kept as lines and
// answered by scanning them. Every scan stops at the last line.

#include <string>
#include <vector>

using TStringLines = std::vector<std::string>;

class TInstrFile {
 public:
  TStringLines Lines;

  // A missing file is first written as the skeleton; then loaded and the built-in General MIDI lists added.
  void LoadFromFile(const std::string& fileName);
  void WriteEmptyFile(const std::string& fileName);
  void AddGeneralMidi();
  void GetBankList(const std::string& instrument, TStringLines& dest) const;
  std::string GetPatchListName(const std::string& instrument, const std::string& bankText) const;
  void GetPatchNames(const std::string& list, TStringLines& dest) const;
  std::string GetPatchName(const std::string& list, const std::string& programText) const;
  void GetNames(const std::string& section, const std::string& list, TStringLines& dest) const;
  std::string GetNoteListName(const std::string& instrument, const std::string& bankText,
                              const std::string& programText, bool useFallbacks) const;
  bool HasKey(const std::string& instrument, const std::string& key) const;
  std::string GetInstrumentValue(const std::string& instrument, const std::string& key) const;
  int GetBankSelMethod(const std::string& instrument) const;
  bool HasList(const std::string& section, const std::string& list) const;
  void AddListHeader(const std::string& section, const std::string& list);
  int FindSection(const std::string& section) const;
  // Index of the "[list]" header after the section line; the line count when there is none.
  int FindList(const std::string& section, const std::string& list) const;
  int FindInstrument(const std::string& instrument) const { return FindList(".Instrument Definitions", instrument); }
};
