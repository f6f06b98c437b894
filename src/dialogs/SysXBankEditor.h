#pragma once
// The SysEx bank editor's model: the grid's cell texts, the commands of its
// buttons and menu, ".syx" files and the copy that Cancel brings back. It edits
// the song's banks in place; the banks' own routines make each change under the
// audio lock. Messages go through Ui(). GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "song/SysXBanks.h"

class TSysXBankEditor {
 public:
  // Row 0 holds the headings; row n edits bank number n.
  static constexpr int kRowCount = 8191;
  static constexpr int kColumnCount = 5;
  static constexpr int kNameColumn = 1, kSizeColumn = 2, kAutoColumn = 3, kPortColumn = 4;
  // A dump is kilobytes; a larger file (or a bank that would grow past it) is refused.
  static constexpr int64_t kMaxBankBytes = 1 << 20;
  static constexpr size_t kMaxNameBytes = 255;

  // Takes the copy Cancel restores.
  explicit TSysXBankEditor(TSysXBanks& banks);
  TSysXBanks& Banks() { return Banks_; }

  enum class TMark { None, Check, Cross };
  // The bank a row edits; null for row 0 and rows without one.
  TSysXBank* BankAt(int row) const;
  std::string CellText(int row, int column) const;
  // The Auto column is drawn as a mark.
  TMark AutoMark(int row) const;
  static bool CellEditable(int column) { return column == kNameColumn; }
  // The bank number of the row when it has a bank, else -1.
  int SelectedBank(int row) const { return BankAt(row) ? row : -1; }

  // Text typed into a cell; answers what the cell keeps ("" in a row without a bank).
  std::string SetCellText(int row, int column, const std::string& text);
  void ToggleAuto(int row);
  // The port editor's value (1..16) and its change, stored only when it differs.
  int PortShown(int row) const;
  void SetPort(int row, int value);

  // False with an error box when the row already has a bank.
  bool NewBank(int row);
  void ClearBank(int row);
  void ClearAll();
  void SetBytes(int row, std::vector<uint8_t> bytes);
  // "Load New" (add false) and "Load Add": the open dialog, then the file into
  // the row's bank. True when the bank changed.
  bool Load(int row, bool add);
  // "Save Bank ...": the save dialog with the bank's name, the bytes as they are.
  bool Save(int row);
  void Send(int row);
  void SendAll();
  // Cancel: the banks as they were when the editor opened.
  void Restore();
  bool Changed();

  // Off while a file is loaded: the name the loader sets is not taken for typing.
  bool NameEditEnabled() const { return NameEditEnabled_; }

 private:
  TSysXBanks& Banks_;
  TSysXBanks Backup_;
  std::vector<uint8_t> BackupBytes_;
  bool NameEditEnabled_ = true;
};

// Cut to at most maxBytes of UTF-8 without splitting a character.
std::string CutToBytes(const std::string& text, size_t maxBytes);
// Reads a whole file of at most maxBytes; false with the message (naming the
// file and the reason) in error, bytes then untouched.
bool ReadSysXFile(const std::string& fileName, int64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error);
// Writes the bytes through the safe writer; false with the message in error.
bool WriteSysXFile(const std::string& fileName, const std::vector<uint8_t>& bytes, std::string& error);
