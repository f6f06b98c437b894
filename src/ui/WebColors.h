#pragma once
// Simple colour names, colour values and web colour texts ("#RRGGBB").
// Names are compared exactly after trimming blanks; hexadecimal digits are
// written and matched in upper case.

#include <string>
#include <vector>

#include "ui/ColorMath.h"

struct TSimpleColor {
  const char* Name;
  const char* Web;  // six upper-case hex digits, red first
  TColor Value;
};
// "Black" .. "White": the eighteen names of the simple colour list, in order.
const std::vector<TSimpleColor>& SimpleColors();

// Empty for the default colour; system colours are resolved first.
std::string ColorToWeb(TColor c);
// "#" + the table's web text; "#" alone for any other name.
std::string ColorNameToWeb(const std::string& name);
// The table's value; 0 for any other name.
TColor ColorNameToColor(const std::string& name);
// "Default" for an empty text; the first row with that web text; else "Custom".
std::string WebToColorName(const std::string& text);
// The default colour for a text shorter than six digits or not hexadecimal.
TColor WebToColor(const std::string& text);
