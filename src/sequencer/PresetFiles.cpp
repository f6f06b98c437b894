/*
 * Keeps lists of fixed-size preset records in memory and moves them to and from disk, either as
 * one tagged file per preset or as a single bank. A TPresetKind constant supplies the markers,
 * record size and name position, so the same code serves each dialog's presets. Single files and
 * banks go through separate readers, but both pass each record through HoldPresetRecord before it
 * joins Records, so loaded names and operation codes are within range. Writers copy the records
 * out unchanged behind the marker or bank header. DescribePresetFile picks the kind from a file's
 * first bytes, then loads it through the same class.
 */
#include "sequencer/PresetFiles.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "base/FileUtils.h"
#include "base/SafeFileWrite.h"
#include "sequencer/EditRecords.h"
#include "sequencer/EventRange.h"
#include "sequencer/HarmonyPresets.h"
#include "song/xsStreamUtils.h"

namespace fs = std::filesystem;

// The record structs are the file layout: sizeof sets how many bytes are read and written, so
// changing a struct's size or field order changes what existing files mean.
const TPresetKind kEventLimiterPresets = {"event limiter",           "KVRMEVTL", "ElDf", sizeof(TEventRangeRecord),
                                          offsetof(TEventRangeRecord, Name), "SeqPresets/EventFilter/", true, false};
const TPresetKind kQuantizePresets = {"quantize", "KVRMQUAN", "QtZf", sizeof(TQuantizePresetRecord), 0,
                                      "SeqPresets/Quantize/", false, true};
const TPresetKind kChordPresets = {"chord sequence", "KVRMCHRD", "ChDf", sizeof(TChordPresetRecord), 0,
                                   "SeqPresets/Chords/", false, false};
const TPresetKind kHarmonyPresets = {"harmony", "KVRMHMNY", "HmYf", sizeof(THarmonyPresetRecord), 0,
                                     "SeqPresets/Harmony/", false, true};
const TPresetKind kNoteTablePresets = {"note table", "KVRMNTBL", "NtBf", sizeof(TNoteTablePresetRecord), 0,
                                       "SeqPresets/NoteTable/", false, true};

// DetectPresetKind searches only this list, so a new kind must be added here to be recognised from
// its bytes.
const std::vector<const TPresetKind*>& PresetKinds() {
  static const std::vector<const TPresetKind*> kinds = {&kEventLimiterPresets, &kQuantizePresets, &kChordPresets,
                                                                &kHarmonyPresets, &kNoteTablePresets};
  return kinds;
}

namespace {

// 8 bytes of signature, 4 of version and 4 of record count; the count therefore sits at offset 12.
constexpr size_t kBankHeader = 16;
constexpr char kBankVersion[] = "3.03";

// Changes ASCII letters only, whatever the locale; other bytes pass unchanged, so accented letters
// still compare by exact case.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Little-endian regardless of the host: bytes 01 02 00 00 give 1 + 2 * 256 = 513. Assembling in
// uint32_t keeps the shift of the top byte out of the sign bit.
int32_t ReadInt32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}
void PutInt32(std::vector<uint8_t>& out, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(u >> (8 * i)));
}

// Up to limit bytes of a file; empty when it cannot be opened.
bool ReadHead(const std::string& path, size_t limit, std::vector<uint8_t>& out) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.resize(limit);
  f.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(limit));
  // Cuts the buffer to what was really read, so callers can take its size as the number of valid
  // bytes.
  out.resize(static_cast<size_t>(f.gcount()));
  return true;
}

// A record read from a file: the name reads no further than its 64
// characters, and an event limiter record's operation code (which picks its
// dialog and the presets it is listed with) is one of the 21 there are (else
// the first). The other fields are kept byte for byte, as they were stored.
void HoldPresetRecord(const TPresetKind& kind, std::vector<uint8_t>& rec) {
  // The byte at NameOffset is the name's length prefix, not its first character.
  if (rec[kind.NameOffset] > 64) rec[kind.NameOffset] = 64;
  if (kind.CodeInFileName) {
    const int32_t code = ReadInt32(rec.data());
    if (code < 0 || code > 20) std::memset(rec.data(), 0, 4);
  }
}

// A failure is not reported here: LoadFolder then finds nothing to list, and in SaveFolder it is
// left to the file write to fail.
void EnsureFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
}

}  // namespace

// Kind_ is kept as a reference, so the kind must outlive this object. The slash lets file names be
// appended directly; an empty folder stays empty rather than becoming the root.
TPresetFile::TPresetFile(const TPresetKind& kind, std::string folder) : Kind_(kind), Folder_(std::move(folder)) {
  if (!Folder_.empty() && Folder_.back() != '/') Folder_ += '/';
}

std::string TPresetFile::Name(size_t index) const {
  TShortName64 n;
  // Copied out because the record is a plain byte buffer with no alignment promised for the
  // struct. An index past the list throws from at().
  std::memcpy(static_cast<void*>(&n), Records.at(index).data() + Kind_.NameOffset, sizeof n);
  return n.Get();
}

void TPresetFile::SetName(size_t index, const std::string& name) {
  TShortName64 n;
  n.Set(name);
  std::memcpy(Records.at(index).data() + Kind_.NameOffset, &n, sizeof n);
}

int32_t TPresetFile::OpCode(size_t index) const {
  return Kind_.CodeInFileName ? ReadInt32(Records.at(index).data()) : 0;
}

std::string TPresetFile::FileNameFor(const std::string& name, int32_t opCode) const {
  std::string f = MakeValidFileName(name) + ".pst";
  // Code 5 and the name "Soft" give "5Soft.pst", so equal names under different operation codes
  // get separate files.
  if (Kind_.CodeInFileName) f = std::to_string(opCode & 0xFF) + f;
  return f;
}

std::string TPresetFile::FileNameOf(size_t index) const { return FileNameFor(Name(index), OpCode(index)); }

bool TPresetFile::ReadSingle(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 4 || std::memcmp(bytes.data(), Kind_.Tag, 4) != 0) return false;
  std::vector<uint8_t> rec(Kind_.RecordSize, 0);
  // Takes at most one record: bytes beyond it are ignored, and a file holding just the tag yields
  // an all-zero record.
  std::memcpy(rec.data(), bytes.data() + 4, std::min(bytes.size() - 4, Kind_.RecordSize));
  HoldPresetRecord(Kind_, rec);
  Records.push_back(std::move(rec));
  return true;
}

bool TPresetFile::ReadBank(const std::vector<uint8_t>& bytes) {
  Records.clear();
  if (bytes.size() < kBankHeader || std::memcmp(bytes.data(), Kind_.Signature, 8) != 0) return false;
  const int64_t count = std::max<int32_t>(ReadInt32(bytes.data() + 12), 0);
  // The stored count is not relied on alone. With 100-byte records, 250 bytes after the header and
  // a count of 5, whole is 2 and two records are read. The size check above keeps the subtraction
  // from wrapping.
  const int64_t whole = static_cast<int64_t>((bytes.size() - kBankHeader) / Kind_.RecordSize);
  const int64_t n = std::min(count, whole);
  for (int64_t i = 0; i < n; ++i) {
    const uint8_t* p = bytes.data() + kBankHeader + static_cast<size_t>(i) * Kind_.RecordSize;
    std::vector<uint8_t> rec(p, p + Kind_.RecordSize);
    HoldPresetRecord(Kind_, rec);
    Records.push_back(std::move(rec));
  }
  return true;
}

std::vector<uint8_t> TPresetFile::BankBytes() const {
  std::vector<uint8_t> out(Kind_.Signature, Kind_.Signature + 8);
  // Four characters without the terminating zero, which would push the count off offset 12.
  out.insert(out.end(), kBankVersion, kBankVersion + 4);
  PutInt32(out, static_cast<int32_t>(Records.size()));
  for (const auto& r : Records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

std::vector<uint8_t> TPresetFile::SingleBytes(size_t index) const {
  std::vector<uint8_t> out(Kind_.Tag, Kind_.Tag + 4);
  const auto& r = Records.at(index);
  out.insert(out.end(), r.begin(), r.end());
  return out;
}

void TPresetFile::LoadFolder() {
  EnsureFolder(Folder_);
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(Folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (n.size() > 4 && Lower(n.substr(n.size() - 4)) == ".pst" && !it->is_directory(ec)) names.push_back(n);
  }
  // Directory order is unspecified, so sorting makes the list repeatable. The comparison is by
  // bytes: "10A.pst" comes before "2A.pst", and capitals before small letters.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    std::vector<uint8_t> bytes;
    // ReadSingle's result is ignored on purpose of the loop: a file with another kind's tag adds
    // nothing and the rest still load. Records is not emptied first, so a second call without
    // Clear() adds the presets again.
    if (ReadHead(Folder_ + n, 4 + Kind_.RecordSize, bytes)) ReadSingle(bytes);
  }
}

bool TPresetFile::LoadBank(const std::string& fileName) {
  Records.clear();
  std::ifstream f(fileName, std::ios::binary);
  if (!f) return false;
  std::vector<uint8_t> head(kBankHeader);
  f.read(reinterpret_cast<char*>(head.data()), kBankHeader);
  if (static_cast<size_t>(f.gcount()) < kBankHeader || std::memcmp(head.data(), Kind_.Signature, 8) != 0) return false;
  const int32_t count = std::max<int32_t>(ReadInt32(head.data() + 12), 0);
  for (int32_t i = 0; i < count; ++i) {
    // Allocates one record at a time, so a huge count in a damaged header costs no memory beyond
    // the records actually present.
    std::vector<uint8_t> rec(Kind_.RecordSize);
    f.read(reinterpret_cast<char*>(rec.data()), static_cast<std::streamsize>(rec.size()));
    if (static_cast<size_t>(f.gcount()) < rec.size()) break;  // whole records only
    HoldPresetRecord(Kind_, rec);
    Records.push_back(std::move(rec));
  }
  return true;
}

// Only writes: a file left under a preset's earlier name stays in the folder and is loaded again
// by LoadFolder.
void TPresetFile::SaveFolder() {
  EnsureFolder(Folder_);
  RecordCount = static_cast<int32_t>(Records.size());
  for (size_t i = 0; i < Records.size(); ++i) {
    const std::vector<uint8_t> bytes = SingleBytes(i);
    WriteFileSafely(Folder_ + FileNameOf(i),
                    std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }
}

void TPresetFile::SaveBank(const std::string& fileName) {
  const std::vector<uint8_t> bytes = BankBytes();
  WriteFileSafely(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  // Set after the write, so an exception from it leaves the previous count.
  RecordCount = static_cast<int32_t>(Records.size());
}

bool TPresetFile::DeletePreset(const std::string& name, int32_t opCode) {
  const std::string want = Kind_.DeleteIgnoresCase ? Lower(name) : name;
  for (size_t i = 0; i < Records.size(); ++i) {
    std::string have = Name(i);
    if (Kind_.DeleteIgnoresCase) have = Lower(have);
    if (have != want) continue;
    // The default opCode of -1 matches any code, so the first preset of that name goes.
    if (Kind_.CodeInFileName && opCode >= 0 && OpCode(i) != opCode) continue;
    // The file was written from the record's own name (its letter case may differ from the one asked).
    const std::string file = Folder_ + FileNameOf(i);
    // The file name had to be built before this, since FileNameOf reads the record being erased.
    Records.erase(Records.begin() + static_cast<std::ptrdiff_t>(i));
    std::error_code ec;
    // A file that is missing or cannot be removed does not change the result; true means the
    // record left the list.
    fs::remove(file, ec);
    return true;
  }
  return false;
}

// isBank is set only when a kind is found; on null it keeps the caller's value.
const TPresetKind* DetectPresetKind(const std::vector<uint8_t>& bytes, bool& isBank) {
  for (const TPresetKind* k : PresetKinds()) {
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), k->Signature, 8) == 0) {
      isBank = true;
      return k;
    }
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), k->Tag, 4) == 0) {
      isBank = false;
      return k;
    }
  }
  return nullptr;
}

std::string DescribePresetFile(const std::string& fileName) {
  std::vector<uint8_t> head;
  if (!ReadHead(fileName, 8, head)) throw std::runtime_error(fileName + ": cannot open the file");
  bool isBank = false;
  const TPresetKind* kind = DetectPresetKind(head, isBank);
  if (!kind) throw std::runtime_error(fileName + ": not a preset file or bank");
  // No folder is needed, as LoadBank and ReadSingle never use it.
  TPresetFile f(*kind, "");
  if (isBank) {
    if (!f.LoadBank(fileName)) throw std::runtime_error(fileName + ": not a preset bank");
  } else {
    std::vector<uint8_t> bytes;
    if (!ReadHead(fileName, 4 + kind->RecordSize, bytes) || !f.ReadSingle(bytes))
      throw std::runtime_error(fileName + ": not a preset file");
  }
  std::string out = std::string(kind->Title) + (isBank ? " bank, " : " file, ") + std::to_string(f.Records.size()) +
                    (f.Records.size() == 1 ? " preset\n" : " presets\n");
  for (size_t i = 0; i < f.Records.size(); ++i) {
    if (kind->CodeInFileName) out += std::to_string(f.OpCode(i)) + " ";
    out += f.Name(i) + "\n";
  }
  return out;
}
