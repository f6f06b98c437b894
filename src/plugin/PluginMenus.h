#pragma once
// The plug-in base's three menus as menu models: the plug-in menu (behind a
// card panel's "Menu..." button), the preset-files menu ("Preset" and a
// submenu of the plug-in menu) and the preset category menu ("Auto"). They
// are virtual members of TDSPBasePlugin (declared there, built here) so a
// card appends its own items first and then calls the base. Built afresh at
// every opening; the tick marks read the current options. GUI thread.
//
// Loads from the menu read the file aside and take the audio lock only for
// the swap (LoadBankFile, LoadProgramFileFrom); option changes that the audio
// thread reads are made under the lock; settings are written after it.

#include <cstdint>
#include <functional>
#include <string>

#include "base/MenuModel.h"

class TDSPBasePlugin;

// Reset-group bits of TDSPBasePlugin::ResetGroupFlags; the group number
// ResetParamGroup receives is given beside each.
constexpr int32_t kResetGroupOsc = 1;    // group 0
constexpr int32_t kResetGroupEnv = 2;    // group 1
constexpr int32_t kResetGroupFlt = 4;    // group 2
constexpr int32_t kResetGroupOE = 8;     // group 3
constexpr int32_t kResetGroupFMM = 16;   // group 4

// Preset-category bits of TDSPBasePlugin::PresetCategoryFlags.
constexpr int32_t kPresetCategoryMenu = 1;   // the card panel offers the category menu
constexpr int32_t kPresetCategoryInstr = 2;
constexpr int32_t kPresetCategoryEnv = 4;
constexpr int32_t kPresetCategoryOsc = 8;
constexpr int32_t kPresetCategoryOE = 16;
constexpr int32_t kPresetCategoryFMM = 32;
constexpr int32_t kPresetCategoryShortOsc = 64;  // with 8: only the short oscillator list
// The sets the synth cards offer: the mono cards' patches, and those with FM styles too.
constexpr int32_t kPresetCategoriesMono = kPresetCategoryMenu | kPresetCategoryInstr | kPresetCategoryEnv | kPresetCategoryOsc;
constexpr int32_t kPresetCategoriesFM = kPresetCategoriesMono | kPresetCategoryFMM;

// The folder menu of a preset folder, appended to parent: "Banks" (the .fxb
// files) and a separator when there are any, then the subfolders that hold
// something, then the .fxp files, whose tags run on from counter in the
// order of TDSPBasePlugin::PresetFileList. Nothing when the folder does not exist.
void AddPresetFolderMenu(TDSPBasePlugin& plugin, const std::string& folder, TMenuModel& parent, int32_t& counter);

// The mod-res "Whats this?" text.
extern const char* const kModResHelpText;
// The status tip of an item whose window this run lacks: "<caption>: its window is missing here".
std::string PluginMenuNotAvailableTip(const std::string& caption);

// "Help..." asks this for the plug-in's help context; the program installs its
// help system at start-up. Without one the item is disabled. Null removes it.
void SetPluginMenuHelp(std::function<void(int32_t context)> showHelp);
