/*
 * Keeps an ini file in memory as an ordered list of sections, each with an ordered list of
 * entries, and finds names through hash maps from folded name to list position. Loading fills
 * lists and maps together, the typed reads convert the stored text on each call, and the typed
 * writes all end in WriteString. Appending adds one map slot, while deleting shifts later
 * positions and so rebuilds the map. Edits stay in memory until UpdateFile writes the whole text,
 * and a file that existed but could not be read blocks that write.
 */
#include "base/IniFile.h"

#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"
#include "base/RegularFile.h"
#include "base/TextTrim.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Names compare as strncasecmp does: ASCII letters without case, and nothing
// after a NUL counts but the length. Equal folds are equal names.
std::string Fold(const std::string& name) {
  // "Ab" folds to "ab". A name of "A", NUL and "xy" is 4 long and folds to "a", NUL and "4", which
  // keeps it apart from plain "A".
  const size_t nul = name.find('\0');
  std::string f = name.substr(0, nul);
  for (char& c : f)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  if (nul != std::string::npos) {
    f.push_back('\0');
    f += std::to_string(name.size());
  }
  return f;
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

// value is set only after the last range check, so it is untouched when the result is false.
bool TryParseInt(const std::string& text, int& value) {
  std::string t = TrimText(text);
  if (t.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (t[i] == '+' || t[i] == '-') {
    neg = t[i] == '-';
    ++i;
  }
  int base = 10;
  if (i < t.size() && t[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Catches a sign or prefix with no digit after it, such as "-", "$" or "0x".
  if (i >= t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    char c = t[i];
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * base + d;
    // Checked after each digit, so v enters the next multiplication at 2^32 at most and a long run
    // of digits cannot overflow long long.
    if (v > 0x100000000LL) return false;
  }
  if (neg) v = -v;
  // "$FFFFFFFF" is 4294967295 here and becomes -1. The same number in decimal or with a minus sign
  // fails the range check below.
  if (base == 16 && !neg && v > INT_MAX && v <= 0xFFFFFFFFLL) v -= 0x100000000LL;  // hex bit patterns
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

// The text gathers in a local string and moves to data only at end of file, so a failed read
// leaves data as it was.
bool ReadWholeFile(const std::string& fileName, std::string& data) {
  std::string error;
  const int fd = OpenRegularFile(fileName, O_RDONLY, error);
  if (fd < 0) return false;
  std::string text;
  char buf[65536];
  for (;;) {
    // A read may deliver less than asked, so only 0 means the end; a call interrupted by a signal
    // is repeated.
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  data = std::move(text);
  return true;
}

TIniFile::TIniFile(std::string fileName) : FileName_(std::move(fileName)) {
  struct stat st {};
  // When stat fails the object stays empty with ReadFailed_ false, so UpdateFile may still create
  // the file.
  if (::stat(FileName_.c_str(), &st) != 0) return;
  std::string text;
  if (!ReadWholeFile(FileName_, text)) {
    ReadFailed_ = true;
    return;
  }
  LoadFromText(text);
}

void TIniFile::LoadFromText(const std::string& text) {
  Sections_.clear();
  SectionIndex_.clear();
  BadLines_ = 0;
  TSection* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    // Without a further newline pos goes one past the size, which ends the loop. Text ending in a
    // newline yields one last empty line, skipped below.
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    line = TrimText(line);
    // Comments and blank lines are not stored, so SaveToText cannot write them back.
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // A name of blanks and control characters only would be written back as "[]".
      std::string name = line.back() == ']' && line.size() >= 3 ? TrimText(line.substr(1, line.size() - 2)) : "";
      if (name.empty()) {
        ++BadLines_;
        current = nullptr;  // keys below a broken header belong to no section
        continue;
      }
      // A section given twice is one section, at its first place.
      current = FindSection(name);
      // AddSection may move the sections in memory, so current has to take the reference it
      // returns.
      if (!current) current = &AddSection(name);
      continue;
    }
    // The first "=" splits the line: "a=b=c" gives key "a" and value "b=c".
    size_t eq = line.find('=');
    if (!current || eq == std::string::npos || eq == 0 || line.find('\0') != std::string::npos) {
      ++BadLines_;
      continue;
    }
    std::string key = TrimText(line.substr(0, eq));
    std::string value = TrimText(line.substr(eq + 1));
    if (key.empty()) {
      ++BadLines_;
      continue;
    }
    // A key given twice keeps its first place and its last value.
    if (TEntry* e = current->Find(key)) {
      e->Value = value;
    } else {
      // The size before push_back is the position the new entry will get, so the map is filled
      // first.
      current->KeyIndex.emplace(Fold(key), current->Entries.size());
      current->Entries.push_back({key, value});
    }
  }
  Modified_ = false;
}

std::string TIniFile::SaveToText() const {
  std::string out;
  for (size_t i = 0; i < Sections_.size(); ++i) {
    // The blank line goes between sections, not before the first. Names keep the spelling they
    // were first stored with.
    if (i) out += "\n";
    out += "[" + Sections_[i].Name + "]\n";
    for (const auto& e : Sections_[i].Entries) out += e.Key + "=" + e.Value + "\n";
  }
  return out;
}

// The pointer leads into Entries, so adding or deleting an entry can invalidate it.
const TIniFile::TEntry* TIniFile::TSection::Find(const std::string& key) const {
  const auto it = KeyIndex.find(Fold(key));
  return it == KeyIndex.end() ? nullptr : &Entries[it->second];
}

TIniFile::TEntry* TIniFile::TSection::Find(const std::string& key) {
  const auto it = KeyIndex.find(Fold(key));
  return it == KeyIndex.end() ? nullptr : &Entries[it->second];
}

// Needed after an erase, since the entries behind the erased one move down by one.
void TIniFile::TSection::Reindex() {
  KeyIndex.clear();
  for (size_t i = 0; i < Entries.size(); ++i) KeyIndex.emplace(Fold(Entries[i].Key), i);
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
  const auto it = SectionIndex_.find(Fold(name));
  return it == SectionIndex_.end() ? nullptr : &Sections_[it->second];
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
  const auto it = SectionIndex_.find(Fold(name));
  return it == SectionIndex_.end() ? nullptr : &Sections_[it->second];
}

// The caller must have found no section of this name first: emplace would keep the old position
// while a second section is appended.
TIniFile::TSection& TIniFile::AddSection(const std::string& name) {
  SectionIndex_.emplace(Fold(name), Sections_.size());
  Sections_.push_back({name, {}, {}});
  return Sections_.back();
}

void TIniFile::ReindexSections() {
  SectionIndex_.clear();
  for (size_t i = 0; i < Sections_.size(); ++i) SectionIndex_.emplace(Fold(Sections_[i].Name), i);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const TSection* s = FindSection(section);
  return s && s->Find(key);
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

// A key with an empty value gives the empty text, not def.
std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const TSection* s = FindSection(section);
  const TEntry* e = s ? s->Find(key) : nullptr;
  return e ? e->Value : def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  if (!ValueExists(section, key)) return def;
  int v;
  return TryParseInt(ReadString(section, key, ""), v) ? v : def;
}

// Numbers are tried first, so "-1" and "$10" are true and "0x0" is false; "yes" matches nothing
// and gives def.
bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
  if (!ValueExists(section, key)) return def;
  std::string t = ReadString(section, key, "");
  int v;
  if (TryParseInt(t, v)) return v != 0;
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  return def;
}

double TIniFile::ReadFloat(const std::string& section, const std::string& key, double def) const {
  if (!ValueExists(section, key)) return def;
  std::string t = TrimText(ReadString(section, key, ""));
  if (t.empty()) return def;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
  // The whole text has to be a number: for "1.5x" end stops at the "x" and def is returned.
  if (end == t.c_str() || *end != '\0') return def;
  return v;
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  // Line breaks would split the entry into garbage lines on the next read.
  std::string v = value;
  for (char& c : v)
    if (c == '\n' || c == '\r') c = ' ';
  TSection* s = FindSection(section);
  if (!s) s = &AddSection(section);
  if (TEntry* e = s->Find(key)) {
    // Writing an equal value leaves Modified_ alone. The comparison uses the text after its line
    // breaks became blanks.
    if (e->Value != v) {
      e->Value = v;
      Modified_ = true;
    }
    return;
  }
  s->KeyIndex.emplace(Fold(key), s->Entries.size());
  s->Entries.push_back({key, v});
  Modified_ = true;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const std::string& section, const std::string& key, double value) {
  char buf[64];
  // 17 significant digits are enough to read back the same double: 0.1 is stored as
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", value);
  WriteString(section, key, buf);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TSection* s = FindSection(section);
  const TEntry* e = s ? s->Find(key) : nullptr;
  if (!e) return;
  // Entries lie side by side, so the pointer difference is the position. A section that loses its
  // last key stays in the list.
  s->Entries.erase(s->Entries.begin() + (e - s->Entries.data()));
  s->Reindex();
  Modified_ = true;
}

void TIniFile::EraseSection(const std::string& section) {
  const TSection* s = FindSection(section);
  if (!s) return;
  Sections_.erase(Sections_.begin() + (s - Sections_.data()));
  ReindexSections();
  Modified_ = true;
}

std::vector<std::string> TIniFile::ReadSections() const {
  std::vector<std::string> r;
  for (const auto& s : Sections_) r.push_back(s.Name);
  return r;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  std::vector<std::string> r;
  if (const TSection* s = FindSection(section))
    for (const auto& e : s->Entries) r.push_back(e.Key);
  return r;
}

// Writes even when Modified_ is false, so a caller that wants to skip needless writes has to test
// it. A failed write leaves Modified_ as it was.
bool TIniFile::UpdateFile() {
  // Never replace a file we could not read with what little we know.
  if (FileName_.empty() || ReadFailed_) return false;
  std::string error;
  if (!TryWriteFileSafely(FileName_, SaveToText(), &error)) {
    // One message per run of failures, not one per key written.
    if (!WriteErrorShown_) ReportSettingsWriteError(error);
    WriteErrorShown_ = true;
    LastWriteError_ = error;
    return false;
  }
  // Rearms the message, so the first failure after a success is reported again.
  WriteErrorShown_ = false;
  LastWriteError_.clear();
  Modified_ = false;
  return true;
}
