#pragma once
// The wave editor's menus as plain data, built fresh each time a menu opens so
// captions, enabled states and checks follow the wave's current state. The
// editor window turns them into real menus.

#include "base/MenuModel.h"

class TWaveFileObject;

void BuildWaveEditMenu(TWaveFileObject& wave, TMenuModel& menu);
void BuildWaveVolumeMenu(TWaveFileObject& wave, TMenuModel& menu);
void BuildWaveLoopMenu(TWaveFileObject& wave, TMenuModel& menu);
void BuildWaveOptionsMenu(TWaveFileObject& wave, TMenuModel& menu);
void BuildWaveEffectsMenu(TWaveFileObject& wave, TMenuModel& menu);
