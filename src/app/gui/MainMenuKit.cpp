/*
 * Builds menu items that start out disabled, and marks each with a dynamic property meaning that
 * its status tip was written here. SetAvailable removes a marked tip when it enables the item, and
 * ClearNotAvailableTips does so for items that were enabled by other means. A tip without the mark
 * is left alone when the item is enabled.
 */
#include "app/gui/MainMenuKit.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QWidget>
#include <cstring>

namespace {
constexpr const char* kNotAvailable = "notAvailable";

// "Save &As..." becomes "Save As"; the second trim removes a blank that stood before the dots.
QString PlainCaption(QString caption) {
  caption.remove('&');
  caption = caption.trimmed();
  while (caption.endsWith('.')) caption.chop(1);
  return caption.trimmed();
}
}  // namespace

QString NotAvailableTip(const QString& caption) { return PlainCaption(caption) + ": its window is missing here"; }

void MarkNotAvailable(QAction* a) {
  a->setEnabled(false);
  a->setStatusTip(NotAvailableTip(a->text()));
  a->setProperty(kNotAvailable, true);
}

void MarkNotAvailable(QWidget* button, const QString& caption) {
  button->setEnabled(false);
  button->setStatusTip(NotAvailableTip(caption));
  button->setToolTip(NotAvailableTip(caption));
}

void SetAvailable(QAction* a, bool available) {
  if (!available) {
    MarkNotAvailable(a);
    return;
  }
  if (a->property(kNotAvailable).toBool()) {
    a->setStatusTip(QString());
    a->setProperty(kNotAvailable, false);
  }
  a->setEnabled(true);
}

QAction* AddItem(QMenu* menu, const char* caption, const char* shortcut) {
  QAction* a = menu->addAction(QString::fromUtf8(caption));
  if (shortcut) a->setShortcut(QKeySequence(QString::fromUtf8(shortcut)));
  MarkNotAvailable(a);  // until the command is wired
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

void LeaveOut(QAction* a, const QString& reason, bool hide) {
  a->setEnabled(false);
  // Without the mark, a later SetAvailable keeps the reason as the tip.
  a->setProperty(kNotAvailable, false);
  a->setStatusTip(reason);
  if (hide) a->setVisible(false);
}

void ClearNotAvailableTips(QWidget* window) {
  for (QMenu* m : window->findChildren<QMenu*>()) {
    for (QAction* a : m->actions())
      if (a->isEnabled() && a->property(kNotAvailable).toBool()) SetAvailable(a, true);
    // The entry that opens a submenu can be disabled as a whole; it gets the tip too, unless it
    // already has one.
    QAction* self = m->menuAction();
    if (!self->isEnabled() && self->statusTip().isEmpty()) MarkNotAvailable(self);
  }
}
