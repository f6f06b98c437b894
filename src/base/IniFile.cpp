#include "base/IniFile.h"

#include "base/GlobalSettings.h"
#include "base/SafeFileWrite.h"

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

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

}  // namespace

bool TryParseInt(const std::string& text, int& value) {
  std::string t = Trim(text);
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
    if (v > 0x100000000LL) return false;
  }
  if (neg) v = -v;
  if (base == 16 && !neg && v > INT_MAX && v <= 0xFFFFFFFFLL) v -= 0x100000000LL;  // hex bit patterns
  if (v < INT_MIN || v > INT_MAX) return false;
  value = static_cast<int>(v);
  return true;
}

bool ReadWholeFile(const std::string& fileName, std::string& data) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  data = ss.str();
  return true;
}

TIniFile::TIniFile(std::string fileName) : FileName_(std::move(fileName)) {
  struct stat st {};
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
  BadLines_ = 0;
  TSection* current = nullptr;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() + 1 : nl + 1;
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // A name of blanks and control characters only would be written back as "[]".
      std::string name = line.back() == ']' && line.size() >= 3 ? Trim(line.substr(1, line.size() - 2)) : "";
      if (name.empty()) {
        ++BadLines_;
        current = nullptr;  // keys below a broken header belong to no section
        continue;
      }
      current = FindSection(name);
      if (!current) current = &AddSection(name);
      continue;
    }
    size_t eq = line.find('=');
    if (!current || eq == std::string::npos || eq == 0 || line.find('\0') != std::string::npos) {
      ++BadLines_;
      continue;
    }
    std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    if (key.empty()) {
      ++BadLines_;
      continue;
    }
    bool replaced = false;
    for (auto& e : current->Entries)
      if (SameText(e.Key, key)) {
        e.Value = value;
        replaced = true;
        break;
      }
    if (!replaced) current->Entries.push_back({key, value});
  }
  Modified_ = false;
}

std::string TIniFile::SaveToText() const {
  std::string out;
  for (size_t i = 0; i < Sections_.size(); ++i) {
    if (i) out += "\n";
    out += "[" + Sections_[i].Name + "]\n";
    for (const auto& e : Sections_[i].Entries) out += e.Key + "=" + e.Value + "\n";
  }
  return out;
}

const TIniFile::TSection* TIniFile::FindSection(const std::string& name) const {
  for (const auto& s : Sections_)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

TIniFile::TSection* TIniFile::FindSection(const std::string& name) {
  for (auto& s : Sections_)
    if (SameText(s.Name, name)) return &s;
  return nullptr;
}

TIniFile::TSection& TIniFile::AddSection(const std::string& name) {
  Sections_.push_back({name, {}});
  return Sections_.back();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const TSection* s = FindSection(section);
  if (!s) return false;
  for (const auto& e : s->Entries)
    if (SameText(e.Key, key)) return true;
  return false;
}

bool TIniFile::SectionExists(const std::string& section) const { return FindSection(section) != nullptr; }

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
  const TSection* s = FindSection(section);
  if (!s) return def;
  for (const auto& e : s->Entries)
    if (SameText(e.Key, key)) return e.Value;
  return def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
  if (!ValueExists(section, key)) return def;
  int v;
  return TryParseInt(ReadString(section, key, ""), v) ? v : def;
}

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
  std::string t = Trim(ReadString(section, key, ""));
  if (t.empty()) return def;
  char* end = nullptr;
  double v = std::strtod(t.c_str(), &end);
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
  for (auto& e : s->Entries)
    if (SameText(e.Key, key)) {
      if (e.Value != v) {
        e.Value = v;
        Modified_ = true;
      }
      return;
    }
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
  std::snprintf(buf, sizeof buf, "%.17g", value);
  WriteString(section, key, buf);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TSection* s = FindSection(section);
  if (!s) return;
  for (auto it = s->Entries.begin(); it != s->Entries.end(); ++it)
    if (SameText(it->Key, key)) {
      s->Entries.erase(it);
      Modified_ = true;
      return;
    }
}

void TIniFile::EraseSection(const std::string& section) {
  for (auto it = Sections_.begin(); it != Sections_.end(); ++it)
    if (SameText(it->Name, section)) {
      Sections_.erase(it);
      Modified_ = true;
      return;
    }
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
  WriteErrorShown_ = false;
  LastWriteError_.clear();
  Modified_ = false;
  return true;
}
