/*
 * Turns the entry tree of a sub-preset group into a QMenu, calling itself for submenus, and
 * connects each plain entry to the code that runs it. ShowSubPresetMenu builds such a menu, runs
 * it and deletes it.
 */
#include "plugin/gui/SubPresetMenu.h"

#include <QMenu>

#include "plugin/DSPPluginX.h"
#include "plugin/SubPresetMenu.h"

namespace {

void SubPresetMenuFill(QMenu* menu, TDSPPLuginX& card, int32_t groupId, const std::vector<TSubPresetMenuItem>& items) {
  for (const auto& item : items) {
    if (item.Action == TSubPresetAction::Separator) {
      menu->addSeparator();
    } else if (item.Action == TSubPresetAction::Submenu) {
      QMenu* sub = menu->addMenu(QString::fromStdString(item.Caption));
      SubPresetMenuFill(sub, card, groupId, item.Children);
    } else {
      QAction* a = menu->addAction(QString::fromStdString(item.Caption));
      a->setEnabled(item.Enabled);
      // The entry is copied into the lambda because the list it comes from is gone once the menu
      // is built; the card is held by reference and must outlive the menu.
      QObject::connect(a, &QAction::triggered, menu, [&card, groupId, item] { RunSubPresetMenuItem(card, groupId, item); });
    }
  }
}

}  // namespace

QMenu* BuildSubPresetQMenu(TDSPPLuginX& card, int32_t groupId, QWidget* parent) {
  auto* menu = new QMenu(parent);
  SubPresetMenuFill(menu, card, groupId, BuildSubPresetMenu(card, groupId));
  return menu;
}

void ShowSubPresetMenu(TDSPPLuginX& card, int32_t groupId, const QPoint& globalPos, QWidget* parent) {
  QMenu* menu = BuildSubPresetQMenu(card, groupId, parent);
  menu->exec(globalPos);
  delete menu;
}
