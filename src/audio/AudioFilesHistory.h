#pragma once
// A most-recently-used list of file (or folder) names kept in a text file: the
// song history, the plug-in and sampler file histories.

#include <functional>
#include <string>
#include <vector>

class TAudioFilesHistory {
 public:
  static constexpr size_t kMaxEntries = 23;
  std::vector<std::string> Items;  // most recent first
  std::function<void(TAudioFilesHistory*)> OnChange;
  bool FoldersMode = false;

  // Inserted at the top; trimmed to 23; later case-insensitive duplicates removed.
  void Add(const std::string& fileName);
  void TrimToMax();
  void RemoveDuplicates();
  void DoChange() {
    if (OnChange) OnChange(this);
  }
  void Changed() { DoChange(); }
  // Clears, then reads the file when it exists; false when it does not.
  bool LoadFromFile(const std::string& path);
  bool SaveToFile(const std::string& path) const;

  struct TMenuEntry {
    std::string Caption;  // the name without folder (whole name in folders mode)
    std::string Hint;     // the whole name
  };
  // The names whose file (or folder) still exists, most recent first.
  std::vector<TMenuEntry> MenuEntries() const;
};

void AddToAudioHistory(const std::string& name, const std::string& historyFile);
std::vector<TAudioFilesHistory::TMenuEntry> AudioHistoryMenuEntries(const std::string& historyFile);
