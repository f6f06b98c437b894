#include "audio/WaveMenus.h"

#include "audio/WaveFile.h"

void BuildWaveEffectsMenu(TWaveFileObject&, TMenuModel&) {}
