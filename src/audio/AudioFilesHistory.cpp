/*
 * Updates the history with the newest name first, reads and writes it as text, and builds menu
 * entries from it. The two free functions load the list, use it and drop it, so the text file is
 * the only state that lasts between their calls.
 */
#include "audio/AudioFilesHistory.h"

#include <filesystem>

#include "base/GlobalSettings.h"

namespace {
// Folds only ASCII A to Z: Song.WAV equals song.wav, while accented letters must match byte for
// byte.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
    if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}
}  // namespace

void TAudioFilesHistory::Add(const std::string& fileName) {
  Items.insert(Items.begin(), fileName);
  TrimToMax();
  RemoveDuplicates();
}

void TAudioFilesHistory::TrimToMax() {
  if (Items.size() > kMaxEntries) Items.resize(kMaxEntries);
}

void TAudioFilesHistory::RemoveDuplicates() {
  // The inner loop runs from the end down, so an erase does not shift entries still to be
  // compared; the copy nearest the top survives.
  for (size_t i = 0; i < Items.size(); ++i)
    for (size_t j = Items.size(); j-- > i + 1;)
      if (SameNameIgnoringCase(Items[i], Items[j])) Items.erase(Items.begin() + static_cast<std::ptrdiff_t>(j));
}

bool TAudioFilesHistory::LoadFromFile(const std::string& path) {
  Items.clear();
  std::error_code ec;
  if (path.empty() || !std::filesystem::exists(path, ec) || !LoadTextList(path, Items)) return false;
  while (!Items.empty() && Items.back().empty()) Items.pop_back();
  TrimToMax();
  return true;
}

bool TAudioFilesHistory::SaveToFile(const std::string& path) const { return !path.empty() && SaveTextList(path, Items); }

std::vector<TAudioFilesHistory::TMenuEntry> TAudioFilesHistory::MenuEntries() const {
  std::vector<TMenuEntry> out;
  for (const auto& name : Items) {
    std::error_code ec;
    const bool there = FoldersMode ? std::filesystem::is_directory(name, ec) : std::filesystem::is_regular_file(name, ec);
    // A missing name is left out of the menu but stays in Items, so it shows again once the file
    // is back.
    if (!there) continue;
    out.push_back({FoldersMode ? name : std::filesystem::path(name).filename().string(), name});
  }
  return out;
}

void AddToAudioHistory(const std::string& name, const std::string& historyFile) {
  TAudioFilesHistory h;
  // A failed load, as before the file first exists, leaves the list empty, and the new name then
  // starts it.
  h.LoadFromFile(historyFile);
  h.Add(name);
  h.SaveToFile(historyFile);
}

std::vector<TAudioFilesHistory::TMenuEntry> AudioHistoryMenuEntries(const std::string& historyFile) {
  TAudioFilesHistory h;
  h.LoadFromFile(historyFile);
  return h.MenuEntries();
}
