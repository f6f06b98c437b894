// Loads read the file aside and take the audio lock only to swap the programs
// in (LoadBankFile, LoadProgramFileFrom).

#include <filesystem>
#include <system_error>

#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "plugin/PresetBankDialogs.h"

#include "plugin/DSPBasePlugin.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kBrowseSection = "BROWSEPRESETS";
constexpr const char* kBankFilter = "VST Program Files(*.fxb);;Old Zarvo Bank(*.pch)";
constexpr const char* kBankSaveFilter = "VST Program Files(*.fxb)";
constexpr const char* kPresetFilter = "VST Preset Files(*.fxp)";
constexpr const char* kFactoryQuestion =
    "That is the plugin's factory bank. It will be replaced if or when you upgrade the software. Are you sure you "
    "want to overwrite it?";

std::string StartPath(TDSPBasePlugin& plugin, const std::string& name) {
  std::string folder = ReadGlobalString(kBrowseSection, plugin.GetDisplayName(), plugin.GetPresetFolder());
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + MakeValidFileName(name);
}

void RememberFolder(TDSPBasePlugin& plugin, const std::string& chosen) {
  const std::string folder = fs::path(chosen).parent_path().string();
  if (!folder.empty()) WriteGlobalString(kBrowseSection, plugin.GetDisplayName(), folder);
}

// A save name without an extension gets the default one.
std::string WithDefaultExtension(const std::string& path, const char* ext) {
  return fs::path(path).has_extension() ? path : path + "." + ext;
}

bool Choose(TDSPBasePlugin& plugin, bool save, const char* title, const char* filter, const std::string& name,
            std::string& chosen) {
  chosen = StartPath(plugin, name);
  const bool ok = save ? Ui().SaveFileDialog(title, filter, chosen) : Ui().OpenFileDialog(title, filter, chosen);
  if (!ok || chosen.empty()) return false;
  RememberFolder(plugin, chosen);
  return true;
}

// The same file by identity: a symlink to it is it, "Bank.fxb" beside "bank.fxb" is not.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(a, b, ec) && !ec;
}
}  // namespace

bool OpenBankDialog(TDSPBasePlugin& plugin, bool recover) {
  std::string chosen;
  if (!Choose(plugin, false, "Open Bank", kBankFilter, "", chosen)) return false;
  return plugin.LoadBankFile(chosen, recover);
}

bool SaveBankDialog(TDSPBasePlugin& plugin) {
  std::string chosen;
  if (!Choose(plugin, true, "Save Bank", kBankSaveFilter, plugin.BankName, chosen)) return false;
  chosen = WithDefaultExtension(chosen, "fxb");
  if (SameFile(chosen, plugin.GetFactoryBankFile()) && !ConfirmYesNo(kFactoryQuestion)) return false;
  return plugin.SaveBankFile(chosen);
}

bool OpenPresetDialog(TDSPBasePlugin& plugin) {
  std::string chosen;
  if (!Choose(plugin, false, "Open Preset", kPresetFilter, "", chosen)) return false;
  return plugin.LoadProgramFileFrom(chosen);
}

bool SavePresetDialog(TDSPBasePlugin& plugin) {
  const int32_t current = plugin.GetCurrentProgram();
  std::string chosen;
  if (!Choose(plugin, true, "Save Preset", kPresetFilter, plugin.GetProgramName(current), chosen)) return false;
  chosen = WithDefaultExtension(chosen, "fxp");
  plugin.SetProgramName(current, ExtractFileTitle(chosen));
  const bool saved = plugin.SaveProgramFileTo(chosen);
  plugin.PostRefresh2();
  return saved;
}
