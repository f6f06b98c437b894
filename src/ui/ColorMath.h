#pragma once
// Colour values in the 0x00BBGGRR layout (red in the low byte) and the
// arithmetic the painting code does on them. A set high byte names a system
// colour; ColorToRGB turns it into a plain one first.

#include <cstdint>

using TColor = uint32_t;

constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clSystemColor = 0xFF000000;

constexpr int GetRValue(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }
constexpr TColor RGBColor(int r, int g, int b) {
  return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// System colours (clBtnFace = 0xFF00000F ...) resolve to the classic desktop
// defaults; plain colours come back with the high byte cleared.
TColor ColorToRGB(TColor c);

TColor ScaleColor(TColor c, float factor);            // converted, clamped
TColor ScaleColorUnclamped(TColor c, float factor);   // as stored, low 8 bits kept
TColor AddToColor(TColor c, int amount);              // converted, clamped
TColor LightenColor(TColor c, int amount);            // as stored, clamped

// Windows MulDiv: a * b / c rounded to nearest (halves away from zero); -1 when c is 0.
int MulDiv(int a, int b, int c);

// Band colour of step i of n from a to b (both converted first).
TColor GradientBandColor(TColor a, TColor b, int i, int n);

// Opaque ARGB for the fill routine.
uint32_t ColorToGdiPlusColor(TColor c);
