#pragma once
// The structure editor's colours and font (Options > Colors), asked over the
// look in force. The window shows its edits at once in every structure
// window through the fields' Preview; OK keeps the answer, and Cancel puts
// back the look the dialog opened on. The look itself belongs to the windows
// (designer/gui/StructureScheme.h), which hand the command their way to it.
// GUI thread.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

// The eleven colours in the scheme's order (0x00BBGGRR or a system colour
// code), "Use windows colors" and the font.
struct TStructureLook {
  std::array<int32_t, 11> Colors{};
  bool UseWindowsColors = false;
  std::string FontName = "Arial";
  int32_t FontSize = 8;
  int32_t FontColor = 0;
  bool operator==(const TStructureLook&) const = default;
};

// Preview: shows a look while the dialog is open. DefaultSet: the look of
// default set 1..4. Either may be unset (nothing to show, no sets).
struct TStructureColorsFields {
  TStructureLook Look;
  std::function<void(const TStructureLook&)> Preview;
  std::function<TStructureLook(int)> DefaultSet;
};

// Current: the look in force. Apply: puts a look in force, in the program's
// options and in every structure window. DefaultSet as in the fields.
struct TStructureLookAccess {
  std::function<TStructureLook()> Current;
  std::function<void(const TStructureLook&)> Apply;
  std::function<TStructureLook(int)> DefaultSet;
};

// True on OK, with the answer in force.
bool EditStructureColors(const TStructureLookAccess& look);
