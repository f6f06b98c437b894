#pragma once
// The structure editor's look, an application option: eleven colours
// (0x00BBGGRR or a system colour code), the desktop palette instead when so
// set, the font and the port size. The program copies its options in at
// start-up and takes them back through Store. GUI thread.

#include <QColor>
#include <QFont>
#include <cstdint>
#include <functional>
#include <string>

#include "designer/StructureColors.h"

enum TStructureColor : int {
  scBackground = 0, scForeground, scWireDefault, scFeedbackWire, scCriticalWire, scConstantWire, scSelected,
  scUnselected, scSelectedText, scUnselectedText, scIO
};

struct TStructureScheme {
  int32_t Colors[11] = {};
  bool UseWindowsColors = false;
  std::string FontName = "Arial";
  int32_t FontColor = 0;
  int32_t FontSize = 8;
  int32_t IOSize = 8;  // 5, 8 or 11
  bool KeepOnTop = false;
  // Default set 1..4; without a hook the built-in sets.
  std::function<void(int)> ApplyDefaultSet;
  // The scheme changed: the program stores it in its options.
  std::function<void()> Store;

  TStructureScheme();
  QColor Color(int index) const;
  QFont Font() const;
  QColor TextColor() const;
};

TStructureScheme& StructureScheme();
// Sets 1..4 (through the hook when there is one).
void ApplyDefaultStructureColors(int set);
// Every structure window shows the scheme again (the program's colour message).
void StructureSchemeChanged();
// The colours command's way to the scheme's look (Apply stores it and tells every window).
TStructureLookAccess StructureLookAccess();

// What the designer's windows ask of the program (help, the PC keyboard);
// unset in a run without the main window.
struct TDesignerServices {
  std::function<void(int)> ShowHelp;
  std::function<void()> ShowKeyboardMap;
  std::function<void()> ResetKeyboard;
};
TDesignerServices& DesignerServices();
