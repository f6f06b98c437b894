/*
 * Turns a path stored on another system into one that exists here. The stored text is first
 * rewritten with local separators, then walked folder by folder, and a component missing in its
 * exact case is looked up in its parent's listing. If the path isn't found as it stands, tails of
 * it are tried below the data root. Lookups go to the disk on each call, and not found is an empty
 * string.
 */
#include "base/StoredPaths.h"

#include <algorithm>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

#include "base/DataFolderTree.h"

namespace {

bool Exists(const std::string& p, bool fileOnly) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return false;
  return !fileOnly || S_ISREG(st.st_mode);
}

// Drops empty and "." parts but keeps "..": "/Songs//./Kick.wav/" gives {"Songs", "Kick.wav"}.
std::vector<std::string> SplitComponents(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    std::string part = path.substr(pos, next == std::string::npos ? std::string::npos : next - pos);
    if (!part.empty() && part != ".") parts.push_back(part);
    if (next == std::string::npos) break;
    pos = next + 1;
  }
  return parts;
}

std::string MatchInFolder(const std::string& folder, const std::string& name) {
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!d) return "";
  std::vector<std::string> hits;
  while (dirent* e = ::readdir(d))
    if (strcasecmp(e->d_name, name.c_str()) == 0) hits.push_back(e->d_name);
  ::closedir(d);
  if (hits.empty()) return "";
  // Byte order puts capitals first, so "KICK.WAV" wins over "Kick.wav" whatever order readdir
  // returns.
  std::sort(hits.begin(), hits.end());  // same answer on every run
  return hits.front();
}

std::string FindIgnoringCase(const std::string& path, bool fileOnly) {
  if (path.empty()) return "";
  if (Exists(path, fileOnly)) return path;
  bool absolute = path[0] == '/';
  std::string current = absolute ? "/" : "";
  auto parts = SplitComponents(path);
  // For "/songs/kick.wav" with "/Songs/Kick.wav" on disk, current goes "/", "/Songs/",
  // "/Songs/Kick.wav". Each component is settled before the next, without going back to try
  // another spelling. fileOnly must wait for the end, because the earlier components are folders.
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string next = current + part;
    if (part != ".." && !Exists(next, false)) {
      std::string m = MatchInFolder(current, part);
      if (m.empty()) return "";
      next = current + m;
    }
    current = next + (i + 1 < parts.size() ? "/" : "");
  }
  return Exists(current, fileOnly) ? current : "";
}

const char* const kDataFolderNames[] = {"System",   "Waves",     "SamplerBanks", "SamplerConfig", "Synth",
                                        "SynthConfig", "Projects", "Midi",       "Images",        "Plugins",
                                        "Templates", "Autosave", "Work",         "SeqPresets",    "Presets",
                                        "help"};

}  // namespace

std::string StoredPathToLocal(const std::string& stored) {
  bool drive = stored.size() >= 2 && stored[1] == ':' &&
               ((stored[0] >= 'A' && stored[0] <= 'Z') || (stored[0] >= 'a' && stored[0] <= 'z'));
  if (!drive && stored.find('\\') == std::string::npos) return stored;
  std::string s = drive ? stored.substr(2) : stored;
  std::replace(s.begin(), s.end(), '\\', '/');
  // "C:kick.wav" has no separator after the drive and becomes "/kick.wav".
  if (drive && (s.empty() || s[0] != '/')) s = "/" + s;
  return s;
}

std::string FindPathIgnoringCase(const std::string& path) { return FindIgnoringCase(path, false); }
std::string FindFileIgnoringCase(const std::string& path) { return FindIgnoringCase(path, true); }

std::string ResolveStoredPath(const std::string& stored) {
  std::string local = StoredPathToLocal(stored);
  std::string found = FindFileIgnoringCase(local);
  if (!found.empty()) return found;
  const std::string& root = DataFolders().DataRoot;
  if (root.empty()) return "";
  auto parts = SplitComponents(local);
  // The last component is the file name, so it is not compared with the folder names. A miss goes
  // on to the next known folder: "/Projects/Waves/a.wav" tries "Projects/Waves/a.wav", then
  // "Waves/a.wav".
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    bool known = false;
    for (const char* name : kDataFolderNames) known = known || strcasecmp(parts[i].c_str(), name) == 0;
    if (!known) continue;
    std::string tail;
    for (size_t k = i; k < parts.size(); ++k) tail += (k > i ? "/" : "") + parts[k];
    // Nothing is put between root and tail, so DataRoot has to end in "/".
    found = FindFileIgnoringCase(root + tail);
    if (!found.empty()) return found;
  }
  return "";
}
