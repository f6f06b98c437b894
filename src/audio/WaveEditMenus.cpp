#include "audio/WaveMenus.h"

#include "audio/WaveFile.h"

void BuildWaveEditMenu(TWaveFileObject&, TMenuModel&) {}
void BuildWaveVolumeMenu(TWaveFileObject&, TMenuModel&) {}
void BuildWaveLoopMenu(TWaveFileObject&, TMenuModel&) {}
void BuildWaveOptionsMenu(TWaveFileObject&, TMenuModel&) {}
