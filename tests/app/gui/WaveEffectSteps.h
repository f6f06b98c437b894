#pragma once
// The wave side of the main-window effect test, kept in its own file: the wave
// object's header and the sequencer's cannot share one translation unit.

#include <string>

struct TWaveEffectRun {
  bool Loaded = false;
  std::string CardName;
  bool Applied = false;
  bool Freed = false;
  bool Changed = false;
  bool UndoRestores = false;
};

// Opens the file, selects part of it, loads "Delay > Delay" from the Effects
// menu, triggers "Apply Effect..." and undoes it.
TWaveEffectRun RunMenuDelayOnWave(const std::string& file);
