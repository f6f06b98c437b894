#include "base/FileUtils.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <set>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/StoredPaths.h"
#include "base/TextTrim.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"
#include "base/FileSearch.h"

namespace {

using TVisited = std::set<std::pair<dev_t, ino_t>>;

bool IsFile(const std::string& p) {
  struct stat st {};
  return !p.empty() && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Slash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}

std::string NamePart(const std::string& path) {
  size_t cut = path.find_last_of('/');
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

bool StartsWithNoCase(const std::string& s, const std::string& prefix) {
  return s.size() >= prefix.size() && strncasecmp(s.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// First time this folder is seen (guards against link loops).
bool Visit(const std::string& folder, TVisited& visited) {
  struct stat st {};
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return visited.insert({st.st_dev, st.st_ino}).second;
}

// folder + name when it exists, the name compared without regard to case.
std::string FileInFolder(const std::string& folder, const std::string& name) {
  if (IsFile(folder + name)) return folder + name;
  std::string found = FindFileIgnoringCase(folder + name);
  return found;
}

std::string LocateFileIn(const std::string& path, const std::string& folder, TVisited& visited) {
  std::string name = NamePart(path);
  std::string f = Slash(folder);
  if (!f.empty() && IsFile(f + name)) return f + name;
  if (!Visit(f.empty() ? "." : f, visited)) return path;
  std::vector<std::string> subs;
  ListSubFolders(subs, f);
  // The folder order on disk is arbitrary: sorted, the same file wins every time.
  std::sort(subs.begin(), subs.end());
  for (const auto& s : subs)
    if (IsFile(f + s + "/" + name)) return f + s + "/" + name;
  for (const auto& s : subs) {
    std::string r = LocateFileIn(path, f + s, visited);
    if (IsFile(r)) return r;
  }
  return path;
}

void SearchFolderTree(const std::string& folder, const std::string& name, std::vector<std::string>& hits,
                      TVisited& visited) {
  if (folder.empty()) return;
  std::string f = Slash(folder);
  if (!Visit(f, visited)) return;
  std::string hit = FileInFolder(f, name);
  if (!hit.empty()) hits.push_back(hit);
  std::vector<std::string> entries;
  ForEachLineOfFile(entries, f + "*.");
  for (const auto& e : entries) {
    if (e.empty() || e == "." || e == ".." || e == "...") continue;
    struct stat st {};
    if (::stat((f + e).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    SearchFolderTree(f + e + "/", name, hits, visited);
  }
}

}  // namespace

std::string FloatToStrTrimmed(const std::string& pattern, double value) {
  size_t dot = pattern.find('.');
  int decimals = dot == std::string::npos ? 0 : static_cast<int>(pattern.size() - dot - 1);
  char buf[512];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  return s;
}

std::string TrimNumberText(const std::string& text) {
  if (text.find('.') == std::string::npos) return text;
  std::string s = text;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s.empty() ? "0" : s;
}

std::string TrimAtNul(const std::string& text) {
  std::string s = TrimText(text);
  size_t nul = s.find('\0');
  return nul == std::string::npos ? s : s.substr(0, nul);
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

uint8_t HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

int32_t HexToInt(const std::string& text) {
  std::string t = TrimText(text);
  uint32_t v = 0;
  size_t n = t.size();
  for (size_t k = 1; k <= n; ++k) v += static_cast<uint32_t>(HexDigitValue(t[n - k])) << ((4 * (k - 1)) % 32);
  return static_cast<int32_t>(v);
}

std::string MakeValidFileName(const std::string& text) {
  std::string s = text;
  for (char bad : {'?', '\\', '/', ':', '*', '"', '<', '>', '|'}) std::replace(s.begin(), s.end(), bad, '_');
  return s;
}

std::string ExtractFileTitle(const std::string& path) {
  std::string name = path.substr(path.find_last_of("/\\") == std::string::npos ? 0 : path.find_last_of("/\\") + 1);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

std::string ChangeFileExtension(const std::string& path, const std::string& extension) {
  size_t cut = path.find_last_of("/\\");
  if (cut == std::string::npos) return ExtractFileTitle(path) + extension;
  return path.substr(0, cut + 1) + ExtractFileTitle(path) + extension;
}

std::string NewTemporaryFile(const std::string& folder, const std::string& stem, const std::string& suffix) {
  std::string name = folder + stem + "XXXXXX" + suffix;
  const int fd = ::mkstemps(name.data(), static_cast<int>(suffix.size()));  // a new temporary file
  if (fd < 0) return {};
  ::close(fd);
  return name;
}

std::string UniqueFileName(const std::string& name, const std::string& folder, const std::string& extension) {
  if (!IsExistingFolder(folder)) return "AName" + extension;
  for (long n = 1;; ++n) {
    std::string candidate = folder + name + std::to_string(n) + extension;
    if (::access(candidate.c_str(), F_OK) != 0) return candidate;
  }
}

int32_t FileSizeOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xFFFFFFFFu));
}

void ListSubFolders(std::vector<std::string>& list, const std::string& folder) {
  std::string f = Slash(folder);
  DIR* d = ::opendir(f.empty() ? "." : f.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n.empty() || n[0] == '.') continue;
    struct stat st {};
    if (::stat((f + n).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) list.push_back(n);
  }
  ::closedir(d);
}

std::string LocateFile(const std::string& path, const std::string& folder) {
  if (IsFile(path)) return path;
  // A folder not set names none: the current folder is wherever the program
  // was started (the home folder, or the root from a desktop launcher).
  if (folder.empty()) return path;
  TVisited visited;
  std::string r = LocateFileIn(path, folder, visited);
  return IsFile(r) ? r : path;
}

void DeleteMatchingFiles(const std::string& folder, const std::string& mask) {
  std::vector<std::string> names;
  std::string f = Slash(folder);
  ForEachLineOfFile(names, f + mask);
  for (const auto& n : names) {
    struct stat st {};
    if (::lstat((f + n).c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) ::unlink((f + n).c_str());
  }
}

std::string LocateMissingFile(const std::string& fileName, const std::vector<std::string>* folders, bool askUser) {
  struct TBusy {
    TBusy() { Ui().SetBusyCursor(true); }
    ~TBusy() { Ui().SetBusyCursor(false); }
  } busy;
  std::string result = ResolveStoredPath(fileName);
  std::string name = NamePart(StoredPathToLocal(fileName));
  if (result.empty() && !name.empty()) {
    struct TProgress {
      TProgress() { Ui().ShowProgress(50, "File Search", "Locating File", "", 0); }
      ~TProgress() { Ui().HideProgress(); }
    } progress;
    std::vector<std::string> list;
    if (folders && !folders->empty())
      list = *folders;
    else
      list.push_back(DataFolders().ProgramFolder);
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (!list[i].empty() && list[i] == list[j]) list[i].clear();
    for (size_t i = 0; i < list.size(); ++i)
      for (size_t j = 0; j < list.size(); ++j)
        if (i != j && !list[i].empty() && !list[j].empty() && list[i].size() > list[j].size() &&
            StartsWithNoCase(list[i], list[j]))
          list[i].clear();
    std::vector<std::string> hits;
    TVisited visited;
    for (const auto& f : list) {
      if (f.empty()) continue;
      std::string part = f.back() == '/' ? f : f.substr(0, f.find_last_of('/') + 1);
      SearchFolderTree(part, name, hits, visited);
    }
    if (hits.size() > 1) {
      for (size_t i = 0; i < hits.size(); ++i)
        for (size_t j = 0; j < i; ++j)
          // Exact comparison: on this file system names differing in case are different files.
          if (!hits[i].empty() && TrimText(hits[i]) == TrimText(hits[j])) hits[i].clear();
      hits.erase(std::remove(hits.begin(), hits.end(), std::string()), hits.end());
      result = Ui().SelectFoundFile(hits);
    } else if (hits.size() == 1) {
      result = hits[0];
    }
  }
  result = TrimText(result);
  if (!result.empty() && !IsFile(result)) result.clear();
  if (result.empty() && askUser && !name.empty()) {
    if (Ui().ConfirmYesNo("The system needed file " + name + " but it did not exist in any of the program folders.\r\n"
                          " Would you like to try to find it yourself ?")) {
      std::string chosen = name;
      if (Ui().OpenFileDialog("Locate File", "All Files (*)", chosen)) result = chosen;
    }
  }
  return result;
}

bool TestBit(int n, const uint8_t* bytes) { return (bytes[n / 8] & (1u << (n % 8))) != 0; }

void SetBit(int n, bool value, uint8_t* bytes) {
  if (value)
    bytes[n / 8] = static_cast<uint8_t>(bytes[n / 8] | (1u << (n % 8)));
  else
    bytes[n / 8] = static_cast<uint8_t>(bytes[n / 8] & ~(1u << (n % 8)));
}

void CopyBits(const uint8_t* source, uint8_t* destination, int start, int count) {
  for (int i = 0; i < count; ++i) SetBit(i, TestBit(start + i, source), destination);
}
