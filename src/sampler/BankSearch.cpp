/*
 * Path questions are answered from the global settings and the data folders as they stand at the
 * call; nothing is cached in these functions. Joining and splitting work on the text alone, while
 * adding to the history and comparing two names also go to the file system.
 */
#include "sampler/BankSearch.h"

#include <filesystem>

#include "audio/AudioFilesHistory.h"
#include "base/DataFolderTree.h"
#include "base/GlobalSettings.h"
#include "base/Paths.h"
#include "base/TextTrim.h"

std::string SamplerBanksFolder() {
  return ReadGlobalString("PATHS", "SAMPLERPATH", DataFolders().SamplerBanksFolder);
}

std::vector<std::string> SamplerSearchPaths() {
  if (const TPaths* paths = GlobalPaths())
    if (const std::vector<std::string>* list = paths->GetList(pkSamplerBank)) return *list;
  return {};
}

std::string BankFileNamePart(const std::string& name) {
  const size_t cut = name.find_last_of("/\\");
  return cut == std::string::npos ? name : name.substr(cut + 1);
}

std::string JoinBankPath(const std::string& folder, const std::string& name) {
  // An empty folder gives the bare name; adding the slash would turn "a.bnk" into the root path
  // "/a.bnk".
  if (folder.empty()) return name;
  std::string f = folder;
  if (f.back() == '\\') f.back() = '/';
  if (f.back() != '/') f += '/';
  return f + name;
}

std::string SamplerHistoryFile() {
  const std::string& folder = DataFolders().SamplerConfigFolder;
  return folder.empty() ? std::string() : JoinBankPath(folder, "SamplerFiles.txt");
}

void AddToSamplerHistory(const std::string& fileName) {
  const std::string history = SamplerHistoryFile();
  if (history.empty()) return;
  std::error_code ec;
  // A failure only lands in ec, which is not looked at: the history call follows either way.
  std::filesystem::create_directories(DataFolders().SamplerConfigFolder, ec);
  AddToAudioHistory(fileName, history);
}

bool SameBankFile(const std::string& a, const std::string& b) {
  const std::string x = TrimText(a), y = TrimText(b);
  if (x.empty() || y.empty()) return false;
  std::error_code e1, e2;
  // The weak form also accepts a path whose last parts do not exist; if either call fails, the
  // trimmed texts are compared instead.
  const std::filesystem::path px = std::filesystem::weakly_canonical(x, e1);
  const std::filesystem::path py = std::filesystem::weakly_canonical(y, e2);
  return e1 || e2 ? x == y : px == py;
}
