#include "app/gui/MainWindow.h"

// MIDI, PC-keyboard and audio input of the main window.

// After the start-up: live input reaches the song and the cards.
void TAAForm_Main::WireInput() {}
