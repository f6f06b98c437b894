#pragma once
// The plug-in base's menus as Qt menus: each call asks the plug-in for a
// fresh model (its virtual BuildPopupMenu, BuildBankMenu or
// BuildPresetCategoryMenu, so a card's own items come along) and shows it.
// The actions run the model's handlers. GUI thread.

#include <cstdint>

#include <QPoint>

class QMenu;
class QWidget;
class TDSPBasePlugin;

enum class TPluginMenuKind {
  Plugin,          // "Menu...": the card's items, then the base's
  PresetFiles,     // "Preset": the preset folder and the file commands
  PresetCategory,  // "Auto": the preset categories of the plug-in's flags
};

// A new menu of that kind; owned by the caller (or by parent).
QMenu* BuildPluginQMenu(TDSPBasePlugin& plugin, TPluginMenuKind kind, QWidget* parent = nullptr, uint8_t flag = 0);
// Empties menu and fills it afresh: for a button's menu refilled on aboutToShow.
void RefillPluginQMenu(QMenu& menu, TDSPBasePlugin& plugin, TPluginMenuKind kind, uint8_t flag = 0);
// Builds the menu, shows it at the global position, runs the choice and frees the menu.
void ShowPluginMenu(TDSPBasePlugin& plugin, TPluginMenuKind kind, const QPoint& globalPos, QWidget* parent = nullptr,
                    uint8_t flag = 0);
