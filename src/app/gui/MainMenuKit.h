#pragma once
// Menu building shared by the main window's menus.

#include <initializer_list>

class QAction;
class QMenu;
class QString;
class QWidget;

// An item of a command whose window is missing: shown, disabled, its status tip says so.
// Wiring the item enables it (EnableItem, or setEnabled plus ClearNotAvailableTips).
QAction* AddItem(QMenu* menu, const char* caption, const char* shortcut = nullptr);
// A submenu of such items ("-" is a separator).
QMenu* AddSubmenu(QMenu* menu, const char* caption, std::initializer_list<const char*> items);
// "Export Audio: its window is missing here": the status tip of a command whose window this run lacks.
QString NotAvailableTip(const QString& caption);
// Disables the item and says why in its status tip and tool tip.
void MarkNotAvailable(QAction* action);
void MarkNotAvailable(QWidget* button, const QString& caption);
// Enables or marks an item by whether its command can run now; `available` false marks it.
void SetAvailable(QAction* action, bool available);
// An item the menu keeps but does not offer: disabled (hidden when hide), its tip saying why.
void LeaveOut(QAction* action, const QString& reason, bool hide);
// Drops the missing-window tip of every enabled item under the window (after the menus are wired).
void ClearNotAvailableTips(QWidget* window);
