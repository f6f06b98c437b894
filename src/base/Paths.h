#pragma once
// The user's search folders for eight kinds of files, each kept in a text
// file of its own in the configuration folder; plus the folder chooser and a
// few small system queries.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum TPathKind : int {
  pkAudioFile = 0,
  pkSamplerBank = 1,
  pkVst = 2,
  pkScdInstr = 3,
  pkScdFx = 4,
  pkSynthInstr = 5,
  pkSynthFx = 6,
  pkSoundFont = 7,
};
constexpr int kPathKindCount = 8;

class TPaths {
 public:
  TPaths();
  ~TPaths();

  // Loads every list file; answers the bit mask of the missing files (0 = all present).
  int LoadAll();
  void SaveAll();
  void Clear();
  std::vector<std::string>* GetList(int kind);
  const std::vector<std::string>* GetList(int kind) const;
  void CopyPathsTo(int kind, std::vector<std::string>& strings) const;
  // Asks for a folder and appends it unless listed already (then an error box). Always true.
  bool AddPath(int kind);
  bool DeletePath(int kind, int index);
  static std::string KindName(int kind);
  static int KindBit(int kind);
  static std::string ListFileName(int kind);
  void Assign(const TPaths& other);
  // Looks for the file's name in the kind's folders, then in the program folder,
  // asking the user to accept each hit. On acceptance fileName is replaced.
  bool FindFileInPaths(int kind, std::string& fileName);
  void RemoveMissingFolders();
  // Appends the folder when it exists and is not listed yet (compared without case).
  bool AddExistingFolder(int kind, const std::string& folder);

 private:
  std::vector<std::string> Lists_[kPathKindCount];
};

// The global search paths; null until created.
TPaths* GlobalPaths();
// Frees any existing instance, creates a new one and loads its lists.
void CreateGlobalPaths();
void FreeGlobalPaths();

// Folder chooser: true and the folder when chosen; on cancel folder is emptied.
bool GetDirectory(std::string& folder);
// Millisecond tick count modulo 2147483647.
int32_t GetTickCountWrapped();
// There is no Windows folder here: answers an empty text.
std::string GetWindowsFolder();
// The kernel's major version; 3 when the query fails.
int GetWindowsMajorVersion();
// No task bar to ask: answers 40.
int GetTaskbarHeight();
