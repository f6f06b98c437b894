#pragma once
// Turns a plain menu model (base/MenuModel.h) into real menu items.

#include "base/MenuModel.h"

class QMenu;
class QWidget;

// Appends the model's items to the menu. Each action keeps its own copy of the
// item's handler, so the model may go away once this returns. Keys become the
// actions' shortcuts (active while the menu's window holds the actions).
void FillQMenu(QMenu& menu, const TMenuModel& model);
// Clears the menu first, then fills it.
void RefillQMenu(QMenu& menu, const TMenuModel& model);
