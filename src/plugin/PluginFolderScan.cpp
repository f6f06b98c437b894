#include "plugin/PluginFolderScan.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <system_error>

#include "plugin/PluginScan.h"

namespace fs = std::filesystem;

namespace {

// A library's identity, hashed again only when its size or time changed: the
// menu lists every library each time it opens (GUI thread only).
bool IdentityOf(const std::string& file, TPluginFileIdentity& identity) {
  static std::map<std::string, TPluginFileIdentity> known;
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return false;
  const int64_t ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  if (auto it = known.find(file);
      it != known.end() && it->second.Size == static_cast<uint64_t>(st.st_size) && it->second.ModifiedNs == ns) {
    identity = it->second;
    return true;
  }
  if (!MeasurePluginFile(file, identity)) return false;
  known[file] = identity;
  return true;
}

// The cache's facts about a library; false when it has none for the file as it is now.
bool CachedInfo(const std::string& file, TVSTDllInfo& info) {
  TPluginFileIdentity identity;
  if (!IdentityOf(file, identity)) return false;
  return ReadPluginInfoFile(PluginInfoCachePath(file), identity, info);
}

template <class Visit>
void EachLibrary(const std::vector<std::string>& folders, Visit visit) {
  std::set<std::string> seen;  // a folder listed twice, or inside another, lists its files once
  for (const std::string& folder : folders) {
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) continue;
    const fs::path root = fs::path(folder).lexically_normal();
    for (const std::string& file : PluginLibrariesUnder(folder)) {
      const std::string canonical = fs::weakly_canonical(file, ec).string();
      if (!seen.insert(ec ? file : canonical).second) continue;
      std::string sub = fs::path(file).parent_path().lexically_relative(root).string();
      if (sub == ".") sub.clear();
      visit(file, sub);
    }
  }
}

}  // namespace

std::vector<TPluginLibrary> ListPluginLibraries(const std::vector<std::string>& folders) {
  std::vector<TPluginLibrary> out;
  EachLibrary(folders, [&](const std::string& file, const std::string& sub) {
    TPluginLibrary lib{file, sub, fs::path(file).stem().string(), false, false};
    // A library never probed (or changed since) is not offered: only a scan runs it, in a child.
    TVSTDllInfo info;
    if (!CachedInfo(file, info) || !info.IsVST || info.ProbeFault) return;
    lib.Probed = true;
    lib.IsSynth = info.IsSynth;
    if (!info.Name.empty()) lib.Caption = info.Name;
    out.push_back(std::move(lib));
  });
  return out;
}

int ScanPluginLibraries(const std::vector<std::string>& folders,
                        const std::function<bool(int, int, const std::string&)>& progress) {
  std::vector<std::string> unknown;
  EachLibrary(folders, [&](const std::string& file, const std::string&) {
    TVSTDllInfo info;
    if (!CachedInfo(file, info)) unknown.push_back(file);
  });
  int probed = 0;
  for (const std::string& file : unknown) {
    if (progress && !progress(probed, static_cast<int>(unknown.size()), file)) break;
    (void)GetVSTDllInfo(file);
    ++probed;
  }
  return probed;
}
