/*
 * Builds Qt menus from a plain list of item records. FillQMenu appends the items, with AddItems
 * calling itself for each submenu, and RefillQMenu empties the menu before filling it again.
 * Actions, submenus and radio groups are children of the menu they belong to, and the refill
 * relies on that to find them.
 */
#include "ui/gui/MenuModelQt.h"

#include <QActionGroup>
#include <QMenu>

#include <map>

namespace {

void AddItems(QMenu& menu, const std::vector<TMenuModelItem>& items) {
  // One map per menu level, so the same RadioGroup number in a submenu starts a separate exclusive
  // group.
  std::map<int32_t, QActionGroup*> groups;
  for (const TMenuModelItem& it : items) {
    if (it.Separator) {
      menu.addSeparator();
      continue;
    }
    if (it.IsSubmenu()) {
      QMenu* sub = menu.addMenu(QString::fromStdString(it.Caption));
      sub->setEnabled(it.Enabled);
      if (!it.Hint.empty()) sub->menuAction()->setStatusTip(QString::fromStdString(it.Hint));
      AddItems(*sub, it.SubItems);
      continue;
    }
    QAction* a = menu.addAction(QString::fromStdString(it.Caption));
    a->setEnabled(it.Enabled);
    if (!it.Hint.empty()) {
      a->setStatusTip(QString::fromStdString(it.Hint));
      a->setToolTip(a->statusTip());
    }
    // "Ctrl+Y; Ctrl+Shift+Z": the first key is shown, each one works.
    if (!it.Key.empty()) a->setShortcuts(QKeySequence::listFromString(QString::fromStdString(it.Key)));
    if (it.Checkable || it.Checked || it.RadioGroup != 0) {
      a->setCheckable(true);
      a->setChecked(it.Checked);
    }
    if (it.RadioGroup != 0) {
      QActionGroup*& g = groups[it.RadioGroup];
      if (!g) {
        g = new QActionGroup(&menu);
        g->setExclusive(true);
      }
      g->addAction(a);
    }
    if (it.OnClick) QObject::connect(a, &QAction::triggered, &menu, [f = it.OnClick] { f(); });
  }
}

}  // namespace

void FillQMenu(QMenu& menu, const TMenuModel& model) {
  menu.setToolTipsVisible(true);
  AddItems(menu, model.Items);
}

void RefillQMenu(QMenu& menu, const TMenuModel& model) {
  // Later deletion: a handler may refill the very menu whose action it runs in.
  for (QAction* a : menu.actions()) {
    menu.removeAction(a);
    // A submenu's action belongs to the submenu, not to this menu, and goes with it below.
    if (a->parent() == &menu) a->deleteLater();
  }
  for (QMenu* sub : menu.findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) sub->deleteLater();
  // Must run before the fill, or the new submenus and groups would be found and deleted too.
  for (QActionGroup* g : menu.findChildren<QActionGroup*>(Qt::FindDirectChildrenOnly)) g->deleteLater();
  FillQMenu(menu, model);
}
