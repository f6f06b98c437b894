#include "base/FileSearch.h"

#include <dirent.h>
#include <fnmatch.h>
#include <stdexcept>
#include <sys/stat.h>
#include <system_error>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

bool IsSep(char c) { return c == '/' || c == '\\'; }

void ListMask(std::vector<std::string>& list, const std::string& mask, int* added) {
  size_t cut = mask.find_last_of("/\\");
  std::string folder = cut == std::string::npos ? "." : mask.substr(0, cut + 1);
  std::string pattern = cut == std::string::npos ? mask : mask.substr(cut + 1);
  if (folder.empty()) folder = "/";
  DIR* d = ::opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (MatchesMask(name, pattern)) {
      list.push_back(name);
      if (added) ++*added;
    }
  }
  ::closedir(d);
}

std::string TrimCtl(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return s.substr(b, e - b);
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& pattern) {
  if (pattern == "*" || pattern == "*.*") return true;
  if (pattern == "*.") return name.find('.') == std::string::npos || name == "." || name == "..";
  return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0;
}

void ForEachLineOfFile(std::vector<std::string>& list, const std::string& mask) { ListMask(list, mask, nullptr); }

void AddMatchingNames(std::vector<std::string>& list, const std::string& mask) {
  ListMask(list, mask.substr(0, 255), nullptr);
}

void ListFolderNames(const std::string& folder, const std::string& mask, std::vector<std::string>& list) {
  list.clear();
  if (!IsExistingFolder(folder)) return;
  std::vector<std::string> all;
  ListMask(all, (folder + mask).substr(0, 255), nullptr);
  for (auto& n : all)
    if (!TrimCtl(n).empty()) list.push_back(n);
}

int CountFolderNames(std::vector<std::string>& list, const std::string& folder, const std::string& mask) {
  int added = 0;
  std::string f = folder;
  if (f.empty() || !IsSep(f.back())) f += "/";
  ListMask(list, f + mask, &added);
  return added;
}

bool ForceFolderPath(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  if (ec) return false;
  return IsExistingFolder(path);
}

bool IsExistingFolder(const std::string& path) {
  if (path.empty()) return false;
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int LastPosOfAny(const std::string& text, const std::string& chars) {
  size_t p = text.find_last_of(chars);
  return p == std::string::npos ? static_cast<int>(text.size()) : static_cast<int>(p) + 1;
}

std::string FolderPartOf(const std::string& path) {
  return path.substr(0, static_cast<size_t>(LastPosOfAny(path, "/\\:")));
}

std::string ExtensionOf(const std::string& name) {
  std::string file = name.substr(name.find_last_of("/\\:") == std::string::npos ? 0 : name.find_last_of("/\\:") + 1);
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return file.substr(dot + 1, 3);
}

std::string ExtractFolderOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\:");
  std::string file = cut == std::string::npos ? path : path.substr(cut + 1);
  size_t dot = file.rfind('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  return file;
}

std::string TailOfPath(const std::string& path, int n) {
  int found = 0;
  if (n >= 1)
    for (size_t i = path.size(); i-- > 0;)
      if (IsSep(path[i]) && ++found == n) return path.substr(i + 1);
  throw std::runtime_error("Original path is too short, unable to cut enough elements from the tail.");
}

std::string FolderFileName(const std::string& path, const std::string& ext) {
  if (path.empty()) return "." + ext;
  std::string r = path;
  if (!IsSep(r.back())) r += "/";
  return r + ExtractFolderOf(path) + "." + ext;
}
