/*
 * Builds the entries of one sub-preset group's menu and carries out the chosen one.
 * BuildSubPresetMenu lists the group's own sub-presets, then the fixed commands, and walks the
 * same folder twice with different actions, so each file entry already carries what choosing it
 * means. RunSubPresetMenuItem finds the group again by id and passes the entry's Index or Path to
 * the card. An Index is a position in the list at build time, so a menu built before the list
 * changed can point at another sub-preset.
 */
#include "plugin/SubPresetMenu.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "base/UiServices.h"
#include "plugin/DSPPluginX.h"

namespace fs = std::filesystem;

const char* const kSubPresetHelpText =
    "Sub-Presets for each effect group and also one for the effects combined.\n\n"
    "You can edit or create your own and also save and re-load them in the other Zarvo plugins that use Sub Presets.";

namespace {
std::string Lower(std::string s) {
  // std::tolower is undefined for negative arguments, which a plain char can give for bytes above
  // 127, hence the cast to unsigned char first.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
TSubPresetMenuItem Item(TSubPresetAction action, const std::string& caption, bool enabled = true) {
  TSubPresetMenuItem i;
  i.Action = action;
  i.Caption = caption;
  i.Enabled = enabled;
  return i;
}
}  // namespace

// Calls itself for each subfolder with the same action, so files at every depth behave alike. An
// empty folder name or a path that is not a directory gives an empty list.
std::vector<TSubPresetMenuItem> SubPresetFolderMenu(const std::string& folder, TSubPresetAction action) {
  std::vector<TSubPresetMenuItem> items;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) return items;
  std::vector<fs::path> subs, files;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // Leaves out hidden files and folders, whose names start with a dot.
    if (name.empty() || name[0] == '.') continue;
    if (e.is_directory(ec)) subs.push_back(e.path());
    else if (Lower(e.path().extension().string()) == ".spi") files.push_back(e.path());
  }
  // A directory iterator gives entries in no particular order, so both lists are sorted to keep
  // the menu stable between openings.
  auto byName = [](const fs::path& a, const fs::path& b) {
    return Lower(a.filename().string()) < Lower(b.filename().string());
  };
  std::sort(subs.begin(), subs.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  for (const auto& s : subs) {
    TSubPresetMenuItem sub = Item(TSubPresetAction::Submenu, s.filename().string());
    sub.Children = SubPresetFolderMenu(s.string() + "/", action);
    items.push_back(std::move(sub));
  }
  for (const auto& f : files) {
    // The caption drops the extension while Path keeps the full name for loading: "Warm.SPI"
    // passes the lower-cased extension test and is shown as "Warm".
    TSubPresetMenuItem i = Item(action, f.stem().string());
    i.Path = f.string();
    items.push_back(std::move(i));
  }
  return items;
}

std::vector<TSubPresetMenuItem> BuildSubPresetMenu(TDSPPLuginX& card, int32_t groupId) {
  std::vector<TSubPresetMenuItem> items;
  TSubPresetGroup* g = card.FindSubPresetGroup(groupId);
  if (!g) return items;
  for (size_t i = 0; i < g->SubPresets.size(); ++i) {
    TSubPresetMenuItem pick = Item(TSubPresetAction::Pick, g->SubPresets[i].Name);
    pick.Index = static_cast<int32_t>(i);
    items.push_back(std::move(pick));
  }
  // Added only below at least one sub-preset, so the menu of an empty group does not open with a
  // separator.
  if (!g->SubPresets.empty()) items.push_back(Item(TSubPresetAction::Separator, ""));
  const std::string folder = card.GetSubPresetFolder(g->Name);
  TSubPresetMenuItem pickFile = Item(TSubPresetAction::Submenu, "Pick Sub-Preset");
  pickFile.Children = SubPresetFolderMenu(folder, TSubPresetAction::PickFile);
  items.push_back(std::move(pickFile));
  items.push_back(Item(TSubPresetAction::Copy, "Copy Sub-Preset"));
  // Paste stays in the menu when the card cannot take the clipboard, but disabled;
  // RunSubPresetMenuItem refuses a disabled entry as well.
  items.push_back(Item(TSubPresetAction::Paste, "Paste Sub-Preset", card.CanPasteSubPreset(groupId)));
  items.push_back(Item(TSubPresetAction::SaveHere, "Save Sub-Preset Here"));
  items.push_back(Item(TSubPresetAction::Separator, ""));
  items.push_back(Item(TSubPresetAction::SaveToDisk, "Save Sub-Preset To Disk"));
  TSubPresetMenuItem loadFile = Item(TSubPresetAction::Submenu, "Load Sub-Preset File");
  loadFile.Children = SubPresetFolderMenu(folder, TSubPresetAction::LoadFile);
  items.push_back(std::move(loadFile));
  items.push_back(Item(TSubPresetAction::Load, "Load Sub-Preset"));
  items.push_back(Item(TSubPresetAction::LoadBank, "Load Sub-Preset Bank"));
  items.push_back(Item(TSubPresetAction::SaveBank, "Save Sub-Preset Bank"));
  items.push_back(Item(TSubPresetAction::Clear, "Clear these sub-presets"));
  items.push_back(Item(TSubPresetAction::WhatsThis, "Whats this?"));
  return items;
}

bool RunSubPresetMenuItem(TDSPPLuginX& card, int32_t groupId, const TSubPresetMenuItem& item) {
  TSubPresetGroup* g = card.FindSubPresetGroup(groupId);
  if (!g || !item.Enabled) return false;
  switch (item.Action) {
    case TSubPresetAction::Pick: card.PickSubPreset(groupId, item.Index); return true;
    case TSubPresetAction::PickFile: {
      // The size from before the load tells whether the file added an entry. With 3 sub-presets
      // before and 4 after, the one at index is erased and the group is back to 3; with the size
      // unchanged nothing is taken out.
      const size_t before = g->SubPresets.size();
      int32_t index = -1;
      if (!card.LoadSubPresetFile(groupId, item.Path, true, true, &index)) return false;
      // Picked only: an entry the file added is taken out again.
      if (g->SubPresets.size() > before && index >= 0) g->SubPresets.erase(g->SubPresets.begin() + index);
      return true;
    }
    case TSubPresetAction::LoadFile: return card.LoadSubPresetFile(groupId, item.Path, true, true);
    case TSubPresetAction::Copy: return card.CopySubPreset(groupId);
    case TSubPresetAction::Paste: return card.PasteSubPreset(groupId);
    case TSubPresetAction::SaveHere: return card.SaveSubPresetHere(groupId);
    case TSubPresetAction::SaveToDisk: return card.SaveSubPresetToDisk(groupId);
    case TSubPresetAction::Load: return card.LoadSubPresetDialog(groupId);
    case TSubPresetAction::LoadBank: return card.LoadSubPresetBankDialog(groupId);
    case TSubPresetAction::SaveBank: return card.SaveSubPresetBankDialog(groupId);
    case TSubPresetAction::Clear: return card.ClearSubPresetsAsk(groupId);
    case TSubPresetAction::WhatsThis: ShowInfoMessage(kSubPresetHelpText); return true;
    // Separator and Submenu entries have nothing to run, so they answer false.
    default: return false;
  }
}
