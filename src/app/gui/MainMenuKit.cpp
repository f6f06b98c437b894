#include "app/gui/MainMenuKit.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <cstring>

QAction* AddItem(QMenu* menu, const char* caption, const char* shortcut) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  if (shortcut) a->setShortcut(QKeySequence(QString::fromUtf8(shortcut)));
  a->setEnabled(false);  // a command of a subsystem that is not built yet
  return a;
}

QMenu* AddSubmenu(QMenu* menu, const char* caption, std::initializer_list<const char*> items) {
  QMenu* sub = menu->addMenu(QString::fromUtf8(caption));
  for (const char* i : items) {
    if (std::strcmp(i, "-") == 0)
      sub->addSeparator();
    else
      AddItem(sub, i);
  }
  return sub;
}

