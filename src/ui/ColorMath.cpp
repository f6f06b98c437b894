/*
 * Does the channel arithmetic for painting: a colour is split into red, green and blue, each is
 * changed, and the three are packed again. Most functions first resolve system colours through
 * ColorToRGB; the two that do not work on the stored bytes.
 */
#include "ui/ColorMath.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// The classic desktop scheme, by system colour index.
constexpr TColor kSystemColors[] = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xC8D0D4, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xC8D0D4, 0xC8D0D4, 0x808080, 0x6A240A, 0xFFFFFF, 0xC8D0D4,
    0x808080, 0x808080, 0x000000, 0xC8D0D4, 0xFFFFFF, 0x404040, 0xC8D0D4, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0x800000, 0xF0CAA6, 0xC0C0C0, 0xFF9933, 0xC8D0D4};

// In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

}  // namespace

TColor ColorToRGB(TColor c) {
  if ((c & 0xFF000000u) == 0) return c;
  if ((c & 0xFF000000u) == 0xFF000000u) {
    unsigned idx = c & 0xFF;
    // 0xFF00000F takes entry 15, 0xC8D0D4; an index past the table falls through and just loses
    // its high byte.
    if (idx < sizeof(kSystemColors) / sizeof(kSystemColors[0])) return kSystemColors[idx];
  }
  return c & 0x00FFFFFFu;
}

TColor ScaleColor(TColor c, float factor) {
  c = ColorToRGB(c);
  auto s = [factor](int v) { return std::clamp(RoundHalfEven(static_cast<double>(v) * factor), 0, 255); };
  return RGBColor(s(GetRValue(c)), s(GetGValue(c)), s(GetBValue(c)));
}

TColor ScaleColorUnclamped(TColor c, float factor) {
  // Masking wraps instead of clamping: 200 * 1.5 = 300 becomes 44, where ScaleColor gives 255.
  auto s = [factor](int v) { return RoundHalfEven(static_cast<double>(v) * factor) & 0xFF; };
  return RGBColor(s(GetRValue(c)), s(GetGValue(c)), s(GetBValue(c)));
}

TColor AddToColor(TColor c, int amount) {
  c = ColorToRGB(c);
  auto s = [amount](int v) { return std::clamp(v + amount, 0, 255); };
  return RGBColor(s(GetRValue(c)), s(GetGValue(c)), s(GetBValue(c)));
}

TColor LightenColor(TColor c, int amount) {
  auto s = [amount](int v) { return std::clamp(v + amount, 0, 255); };
  return RGBColor(s(GetRValue(c)), s(GetGValue(c)), s(GetBValue(c)));
}

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  // The 64-bit product cannot overflow. Half the divisor is added to the magnitude before
  // dividing, so -7 * 1 / 2 gives -4.
  long long p = static_cast<long long>(a) * b;
  long long q = std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2;
  long long r = q / std::llabs(static_cast<long long>(c));
  return static_cast<int>(((p < 0) != (c < 0)) ? -r : r);
}

TColor GradientBandColor(TColor a, TColor b, int i, int n) {
  a = ColorToRGB(a);
  b = ColorToRGB(b);
  // Step 0 gives a and step n gives b; from 0 to 255, step 1 of 4 gives 64.
  auto ch = [i, n](int ca, int cb) { return ca + MulDiv(i, cb - ca, n); };
  return RGBColor(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)),
                  ch(GetBValue(a), GetBValue(b)));
}

uint32_t ColorToGdiPlusColor(TColor c) {
  c = ColorToRGB(c);
  // Red and blue swap places: 0x0000FF becomes 0xFFFF0000.
  return 0xFF000000u | (static_cast<uint32_t>(GetRValue(c)) << 16) |
         (static_cast<uint32_t>(GetGValue(c)) << 8) | static_cast<uint32_t>(GetBValue(c));
}
