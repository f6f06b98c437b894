#pragma once
// Menu building shared by the main window's menus.

#include <initializer_list>

class QAction;
class QMenu;

// An item of a command not available yet: shown, disabled.
QAction* AddItem(QMenu* menu, const char* caption, const char* shortcut = nullptr);
// A submenu of such items ("-" is a separator).
QMenu* AddSubmenu(QMenu* menu, const char* caption, std::initializer_list<const char*> items);
