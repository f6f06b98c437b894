/*
 * Edits a live set of SysX banks row by row for a grid, where row 0 holds the headings and a
 * bank's number is its row. Changes reach Banks_ at once; the constructor first takes a copy and
 * the saved bytes, from which Restore undoes everything and Changed detects a difference. Row
 * methods go through BankAt, so an empty or invalid row is refused or ignored. Files are read
 * completely and checked before a bank is touched.
 */
#include "dialogs/SysXBankEditor.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "base/SafeFileWrite.h"
#include "base/UiServices.h"

namespace fs = std::filesystem;

// Cuts UTF-8 text without splitting a character. For "aé" (61 C3 A9) and a limit of 2, byte 2 is a
// continuation byte, so n drops to 1 and "a" remains.
std::string CutToBytes(const std::string& text, size_t maxBytes) {
  if (text.size() <= maxBytes) return text;
  size_t n = maxBytes;
  // Back to the first byte of the character that would be split.
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

// The caller's bytes are replaced only on success. A file of exactly maxBytes is accepted.
bool ReadSysXFile(const std::string& fileName, int64_t maxBytes, std::vector<uint8_t>& bytes, std::string& error) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(fileName.c_str(), "rb"), &std::fclose);
  if (!f) {
    error = "Cannot read \"" + fileName + "\": " + std::strerror(errno);
    return false;
  }
  // Read in pieces up to one byte past the limit: the size is never trusted ahead.
  std::vector<uint8_t> data;
  uint8_t buffer[65536];
  for (;;) {
    const size_t n = std::fread(buffer, 1, sizeof buffer, f.get());
    if (n > 0) {
      // Checked before the append, so data never grows past the limit.
      if (static_cast<int64_t>(data.size() + n) > maxBytes) {
        error = "\"" + fileName + "\" is larger than " + std::to_string(maxBytes / 1024) +
                " KB: too large for a SysX bank.";
        return false;
      }
      data.insert(data.end(), buffer, buffer + n);
    }
    // A short read means the end or an error; ferror below tells which.
    if (n < sizeof buffer) break;
  }
  if (std::ferror(f.get())) {
    // fread need not set errno, hence the fallback to EIO.
    error = "Cannot read \"" + fileName + "\": " + std::strerror(errno ? errno : EIO);
    return false;
  }
  bytes = std::move(data);
  return true;
}

// The view carries an explicit length, so zero bytes in the data do not end it.
bool WriteSysXFile(const std::string& fileName, const std::vector<uint8_t>& bytes, std::string& error) {
  return TryWriteFileSafely(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
                            &error);
}

// Banks_ is a reference, so the banks must outlive the editor.
TSysXBankEditor::TSysXBankEditor(TSysXBanks& banks) : Banks_(banks) {
  Backup_.AssignBanks(banks);
  BackupBytes_ = Banks_.SavedBytes();
}

// Null for the heading row, for a row out of range and for a slot without a bank.
TSysXBank* TSysXBankEditor::BankAt(int row) const {
  if (row < 1 || row >= kRowCount) return nullptr;
  return Banks_.GetBankData(row);
}

std::string TSysXBankEditor::CellText(int row, int column) const {
  if (row == 0) {
    static const char* const kHeadings[kColumnCount] = {"", "Bank Name", "Size", "Auto", "Port"};
    return column >= 0 && column < kColumnCount ? kHeadings[column] : "";
  }
  // Row numbers show even where no bank exists.
  if (column == 0) return std::to_string(row);
  const TSysXBank* b = BankAt(row);
  if (!b) return "";
  switch (column) {
    case kNameColumn: return b->Name;
    case kSizeColumn: return std::to_string(b->Data.size());
    case kPortColumn: return std::to_string(b->Port);
    default: return "";  // Auto: a mark
  }
}

TSysXBankEditor::TMark TSysXBankEditor::AutoMark(int row) const {
  const TSysXBank* b = BankAt(row);
  if (!b) return TMark::None;
  return b->Auto ? TMark::Check : TMark::Cross;
}

// Returns the text the cell must show afterwards, which may be the cut name or the old one if the
// edit was refused.
std::string TSysXBankEditor::SetCellText(int row, int column, const std::string& text) {
  TSysXBank* b = BankAt(row);
  if (!b) return "";
  if (column != kNameColumn) return CellText(row, column);
  const std::string name = CutToBytes(text, kMaxNameBytes);
  if (NameEditEnabled_ && name != b->Name) {
    b->Name = name;  // the dispatch never reads names
    Banks_.Changed();
  }
  return b->Name;
}

void TSysXBankEditor::ToggleAuto(int row) {
  // Stored, shown and toggled; nothing in the program acts on it.
  if (TSysXBank* b = BankAt(row)) {
    b->Auto = b->Auto ? 0 : 1;
    Banks_.Changed();
  }
}

// Clamps what is shown only: a stored 0 appears as 1 and stays 0.
int TSysXBankEditor::PortShown(int row) const {
  const TSysXBank* b = BankAt(row);
  return b ? std::clamp<int>(b->Port, 1, 16) : 1;
}

void TSysXBankEditor::SetPort(int row, int value) {
  // Clamped before the narrowing cast: 257 becomes 16, whereas casting first would wrap it to 1.
  if (BankAt(row)) Banks_.SetBankPort(row, static_cast<int8_t>(std::clamp(value, 1, 16)));
}

// Never replaces a bank. Row 5 gets the name "SysX5", number 5 and port 1.
bool TSysXBankEditor::NewBank(int row) {
  if (row < 1 || row >= kRowCount) return false;
  if (BankAt(row)) {
    Ui().ShowErrorMessage("Bank already assigned for that row ...");
    return false;
  }
  auto b = std::make_unique<TSysXBank>();
  b->Name = "SysX" + std::to_string(row);
  b->BankNumber = static_cast<int16_t>(row);
  b->Auto = 0;
  b->Port = 1;
  Banks_.InsertBank(std::move(b));
  return true;
}

void TSysXBankEditor::ClearBank(int row) {
  if (BankAt(row)) Banks_.DeleteBank(row);
}

void TSysXBankEditor::ClearAll() { Banks_.Clear(); }

void TSysXBankEditor::SetBytes(int row, std::vector<uint8_t> bytes) {
  if (BankAt(row)) Banks_.SetBankData(row, std::move(bytes));
}

bool TSysXBankEditor::Load(int row, bool add) {
  // Back on however the load ends.
  struct TNameEditPause {
    bool& Flag;
    // While this object lives, SetCellText keeps the old name, so a cell edit during the file
    // dialog cannot rename the bank.
    explicit TNameEditPause(bool& f) : Flag(f) { Flag = false; }
    ~TNameEditPause() { Flag = true; }
  } pause(NameEditEnabled_);
  if (!BankAt(row)) {
    Ui().ShowErrorMessage("Create that bank first.");
    return false;
  }
  std::string fileName;
  if (!Ui().OpenFileDialog("Open SysX File", "SysX Files (*.syx)", fileName) || fileName.empty()) return false;
  std::vector<uint8_t> bytes;
  std::string error;
  // Read before anything changes, outside the audio lock.
  if (!ReadSysXFile(fileName, kMaxBankBytes, bytes, error)) {
    Ui().ShowErrorMessage(error);
    return false;
  }
  // An empty file leaves the bank as it was, without a message.
  if (bytes.empty()) return false;
  // Fetched again because the dialog ran since the first check.
  TSysXBank* b = BankAt(row);
  if (!b) return false;
  // Adding to an empty bank falls through to the replacement below and so takes the file's name.
  if (add && !b->Data.empty()) {
    // Two parts within the limit can exceed it together.
    if (static_cast<int64_t>(b->Data.size() + bytes.size()) > kMaxBankBytes) {
      Ui().ShowErrorMessage("\"" + fileName + "\" would make the bank larger than " +
                            std::to_string(kMaxBankBytes / 1024) + " KB: too large for a SysX bank.");
      return false;
    }
    std::vector<uint8_t> joined;
    joined.reserve(b->Data.size() + bytes.size());
    joined = b->Data;
    joined.insert(joined.end(), bytes.begin(), bytes.end());
    Banks_.SetBankData(row, std::move(joined));
    return true;
  }
  Banks_.SetBankData(row, std::move(bytes));
  // Relies on SetBankData keeping the same bank object. "Lead.syx" gives the name "Lead".
  b->Name = CutToBytes(fs::path(fileName).stem().string(), kMaxNameBytes);
  Banks_.Changed();
  return true;
}

bool TSysXBankEditor::Save(int row) {
  const TSysXBank* b = BankAt(row);
  if (!b) return false;
  if (b->Data.empty()) {
    Ui().ShowErrorMessage("No bytes in that bank .");
    return false;
  }
  // The bank's name is the suggested file name.
  std::string fileName = b->Name;
  if (!Ui().SaveFileDialog("Save Bytes ...", "SysX Files (*.syx)", fileName) || fileName.empty()) return false;
  if (!fs::path(fileName).has_extension()) fileName += ".syx";
  // The dialog asked before replacing a file; the safe writer keeps the old one on failure.
  std::string error;
  if (!WriteSysXFile(fileName, b->Data, error)) {
    Ui().ShowErrorMessage(error);
    return false;
  }
  return true;
}

void TSysXBankEditor::Send(int row) {
  if (BankAt(row)) Banks_.SendBank(row);
}

void TSysXBankEditor::SendAll() { Banks_.SendAll(); }

// The backup is kept, so this can be repeated.
void TSysXBankEditor::Restore() { Banks_.AssignBanks(Backup_); }

// Compares content, so an edit that was undone by hand counts as no change.
bool TSysXBankEditor::Changed() { return Banks_.SavedBytes() != BackupBytes_; }
