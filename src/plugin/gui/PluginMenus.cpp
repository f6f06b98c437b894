/*
 * Turns a plug-in's menu models into Qt menus. All three entry points get their model from ModelOf
 * and differ only in whether the menu is returned, refilled or run at once.
 */
#include "plugin/gui/PluginMenus.h"

#include <QMenu>

#include <memory>

#include "base/MenuModel.h"
#include "plugin/DSPBasePlugin.h"
#include "ui/gui/MenuModelQt.h"

namespace {

// The plug-in fills an empty model that is built anew for each call, so changed plug-in state
// shows up in the next menu.
TMenuModel ModelOf(TDSPBasePlugin& plugin, TPluginMenuKind kind, uint8_t flag) {
  TMenuModel model;
  switch (kind) {
    case TPluginMenuKind::Plugin: plugin.BuildPopupMenu(model, flag); break;
    case TPluginMenuKind::PresetFiles: plugin.BuildBankMenu(model, flag); break;
    case TPluginMenuKind::PresetCategory: plugin.BuildPresetCategoryMenu(model, flag); break;
  }
  return model;
}

}  // namespace

QMenu* BuildPluginQMenu(TDSPBasePlugin& plugin, TPluginMenuKind kind, QWidget* parent, uint8_t flag) {
  auto* menu = new QMenu(parent);
  FillQMenu(*menu, ModelOf(plugin, kind, flag));
  return menu;
}

void RefillPluginQMenu(QMenu& menu, TDSPBasePlugin& plugin, TPluginMenuKind kind, uint8_t flag) {
  RefillQMenu(menu, ModelOf(plugin, kind, flag));
}

void ShowPluginMenu(TDSPBasePlugin& plugin, TPluginMenuKind kind, const QPoint& globalPos, QWidget* parent,
                    uint8_t flag) {
  // Frees the menu after exec returns, even if it has a parent; otherwise each call would leave
  // another menu on that parent until the parent dies.
  std::unique_ptr<QMenu> menu(BuildPluginQMenu(plugin, kind, parent, flag));
  menu->exec(globalPos);
}
