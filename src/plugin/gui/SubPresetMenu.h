#pragma once
// The Qt menu of a sub-preset group: shows the model's entries (rebuilt at
// every call) and runs the chosen one. GUI thread.

#include <QPoint>

class QMenu;
class QWidget;
class TDSPPLuginX;

// A menu of the group's entries; each action runs its entry when triggered. Owned by the caller.
QMenu* BuildSubPresetQMenu(TDSPPLuginX& card, int32_t groupId, QWidget* parent = nullptr);
// Builds the menu, shows it at the global position and runs the choice.
void ShowSubPresetMenu(TDSPPLuginX& card, int32_t groupId, const QPoint& globalPos, QWidget* parent = nullptr);
