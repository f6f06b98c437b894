#pragma once
// The sub-preset group menu as model actions: the entries in order (rebuilt
// at every click) and the routine that runs a chosen one. The Qt menu in
// gui/ only shows these entries.

#include <cstdint>
#include <string>
#include <vector>

class TDSPPLuginX;

enum class TSubPresetAction {
  Pick,        // a sub-preset of the group (Index)
  PickFile,    // a file of the folder, picked and not kept (Path)
  LoadFile,    // a file of the folder, kept in the group (Path)
  Copy,
  Paste,
  SaveHere,
  SaveToDisk,
  Load,
  LoadBank,
  SaveBank,
  Clear,
  WhatsThis,
  Separator,
  Submenu,     // Children
};

struct TSubPresetMenuItem {
  TSubPresetAction Action = TSubPresetAction::Separator;
  std::string Caption;
  bool Enabled = true;
  int32_t Index = -1;
  std::string Path;
  std::vector<TSubPresetMenuItem> Children;
};

// Empty for an unknown group.
std::vector<TSubPresetMenuItem> BuildSubPresetMenu(TDSPPLuginX& card, int32_t groupId);
// The folder as a submenu: subfolders as submenus, then its ".spi" files (sorted without case).
std::vector<TSubPresetMenuItem> SubPresetFolderMenu(const std::string& folder, TSubPresetAction action);
bool RunSubPresetMenuItem(TDSPPLuginX& card, int32_t groupId, const TSubPresetMenuItem& item);

extern const char* const kSubPresetHelpText;
