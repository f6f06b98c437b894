/*
 * Holds eight lists of search folders in memory, one for each kind of file, and moves them between
 * the lists and text files in the configuration folder. A kind number indexes both kKinds and
 * Lists_, and the public methods that take one check its range first. Loading empties the lists,
 * converts stored lines to local folders, then drops folders that do not exist; saving writes
 * whatever the lists hold at that time. One shared instance sits in g_paths and is null until
 * CreateGlobalPaths runs.
 */
#include "base/Paths.h"

#include <ctime>
#include <strings.h>
#include <sys/utsname.h>

#include "base/GlobalSettings.h"
#include "base/StoredPaths.h"
#include "base/UiServices.h"
#include "base/DataFolderTree.h"
#include "base/FileSearch.h"

namespace {

struct TKindInfo {
  const char* Name;
  const char* File;
  int Bit;
};
// Row order must match TPathKind, because the kind is the index: pkVst = 2 picks the third row.
// The bits follow their own order, so pkAudioFile is kind 0 but has bit 64.
const TKindInfo kKinds[kPathKindCount] = {
    {"Audio file", "envWavePath.pth", 64},        {"Sampler bank", "envWaveBankPath.pth", 32},
    {"VST", "envVstPath.pth", 1},                 {"SCD Instr", "envSCDInstrPath.pth", 2},
    {"SCD FX", "envSCDFXPath.pth", 4},            {"Synth Instr", "envSynthGenPath.pth", 8},
    {"Synth FX", "envSynthEffectPath.pth", 16},   {"Soundfont", "envSoundFontPath.pth", 128},
};
// Load order of the list files.
const int kLoadOrder[kPathKindCount] = {pkVst, pkScdInstr, pkScdFx, pkSynthInstr, pkSynthFx, pkSamplerBank,
                                        pkAudioFile, pkSoundFont};

// Lengths must agree first, so a folder does not match its own prefix, and "/a/b" and "/a/b/"
// count as two folders.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool Holds(const std::vector<std::string>& list, const std::string& folder) {
  for (const auto& f : list)
    if (SameText(f, folder)) return true;
  return false;
}

std::unique_ptr<TPaths> g_paths;

}  // namespace

TPaths::TPaths() = default;
TPaths::~TPaths() = default;

std::string TPaths::KindName(int kind) {
  return kind >= 0 && kind < kPathKindCount ? kKinds[kind].Name : "Unknown";
}
int TPaths::KindBit(int kind) { return kind >= 0 && kind < kPathKindCount ? kKinds[kind].Bit : 0; }
std::string TPaths::ListFileName(int kind) {
  if (kind < 0 || kind >= kPathKindCount) return "";
  return DataFolders().ConfigFolder + kKinds[kind].File;
}

int TPaths::LoadAll() {
  Clear();
  int missing = 0;
  for (int kind : kLoadOrder) {
    std::vector<std::string> lines;
    if (!LoadTextList(ListFileName(kind), lines)) {
      // A kind without a file keeps an empty list and the loop goes on; with the VST and Soundfont
      // files missing the answer is 1 + 128 = 129.
      missing |= kKinds[kind].Bit;
      continue;
    }
    // Lists written on another system may hold Windows folders.
    for (auto& l : lines) Lists_[kind].push_back(StoredPathToLocal(l));
  }
  // Folders dropped here are also gone from the files after the next SaveAll.
  RemoveMissingFolders();
  return missing;
}

void TPaths::SaveAll() {
  // With no configuration folder the names would be bare, such as "envVstPath.pth", and so
  // relative to the current directory.
  if (DataFolders().ConfigFolder.empty()) return;
  for (int k = 0; k < kPathKindCount; ++k) SaveTextList(ListFileName(k), Lists_[k]);
}

void TPaths::Clear() {
  for (auto& l : Lists_) l.clear();
}

// Hands out the list itself, so a caller's edits change what SaveAll writes.
std::vector<std::string>* TPaths::GetList(int kind) {
  return kind >= 0 && kind < kPathKindCount ? &Lists_[kind] : nullptr;
}
const std::vector<std::string>* TPaths::GetList(int kind) const {
  return kind >= 0 && kind < kPathKindCount ? &Lists_[kind] : nullptr;
}

void TPaths::CopyPathsTo(int kind, std::vector<std::string>& strings) const {
  strings.clear();
  if (const auto* l = GetList(kind)) strings = *l;
}

bool TPaths::AddPath(int kind) {
  std::string folder;
  auto* list = GetList(kind);
  if (!GetDirectory(folder) || !list) return true;
  if (Holds(*list, folder))
    Ui().ShowErrorMessage("That directory is already being used as a file search path .");
  else
    list->push_back(folder);
  return true;
}

bool TPaths::DeletePath(int kind, int index) {
  auto* list = GetList(kind);
  if (!list || index < 0 || index >= static_cast<int>(list->size())) return false;
  list->erase(list->begin() + index);
  return true;
}

void TPaths::Assign(const TPaths& other) {
  for (int k = 0; k < kPathKindCount; ++k) Lists_[k] = other.Lists_[k];
}

// Drops the stored folder and searches by name alone: "/old/kick.wav" is looked for as "kick.wav".
// A declined hit moves on to the next folder, and fileName stays as it was unless a hit is
// accepted.
bool TPaths::FindFileInPaths(int kind, std::string& fileName) {
  std::string local = StoredPathToLocal(fileName);
  size_t cut = local.find_last_of('/');
  std::string name = cut == std::string::npos ? local : local.substr(cut + 1);
  if (name.empty()) return false;
  auto ask = [&](const std::string& candidate) {
    std::string found = FindFileIgnoringCase(candidate);
    if (found.empty()) return false;
    if (!Ui().ConfirmYesNo("Found file \"" + found + "\" ,  would you like to use it ?")) return false;
    fileName = found;
    return true;
  };
  if (const auto* list = GetList(kind))
    for (const auto& folder : *list) {
      std::string f = folder;
      if (f.empty() || f.back() != '/') f += "/";
      if (ask(f + name)) return true;
    }
  const std::string& program = DataFolders().ProgramFolder;
  // Joined without adding a slash, so ProgramFolder must end in one.
  return !program.empty() && ask(program + name);
}

// The index advances only past a kept folder, since erasing moves the next one into the same
// place.
void TPaths::RemoveMissingFolders() {
  for (auto& list : Lists_)
    for (size_t i = 0; i < list.size();)
      if (!IsExistingFolder(list[i]))
        list.erase(list.begin() + static_cast<long>(i));
      else
        ++i;
}

bool TPaths::AddExistingFolder(int kind, const std::string& folder) {
  auto* list = GetList(kind);
  if (!list || !IsExistingFolder(folder) || Holds(*list, folder)) return false;
  list->push_back(folder);
  return true;
}

TPaths* GlobalPaths() { return g_paths.get(); }

void CreateGlobalPaths() {
  // Destroys the old instance without saving it; pointers obtained earlier from GlobalPaths or
  // GetList are invalid from here on.
  g_paths.reset();
  g_paths = std::make_unique<TPaths>();
  g_paths->LoadAll();
}

void FreeGlobalPaths() { g_paths.reset(); }

bool GetDirectory(std::string& folder) {
  std::string chosen = folder;
  if (Ui().ChooseFolder("Select Folder", chosen) && !chosen.empty()) {
    folder = chosen;
    return true;
  }
  folder.clear();
  return false;
}

int32_t GetTickCountWrapped() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
  // Keeps the result in 0..2147483646, so it is never negative. It restarts at 0 about every 24.9
  // days, and a difference taken across that point comes out negative.
  return static_cast<int32_t>(ms % 2147483647u);
}

std::string GetWindowsFolder() { return ""; }

int GetWindowsMajorVersion() {
  utsname u{};
  if (uname(&u) != 0) return 3;
  int major = 0;
  // Stops at the first character that is not a digit: "6.8.0" gives 6. A release text without
  // leading digits leaves 0 and falls back to 3.
  for (const char* p = u.release; *p >= '0' && *p <= '9'; ++p) major = major * 10 + (*p - '0');
  return major > 0 ? major : 3;
}

int GetTaskbarHeight() { return 40; }
