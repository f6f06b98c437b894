#pragma once
// Fills the main window's "AudioX" menu: driver, qualities, latencies, block
// size, voices and timer items with their tags; opening it marks the values
// in force.

class QMenu;

void BuildAudioDeviceMenu(QMenu* audio);
// Marks the items from the engine and the options (the menu's opening step).
void MarkAudioDeviceMenu(QMenu* audio);
