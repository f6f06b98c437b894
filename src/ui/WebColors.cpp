/*
 * Converts between colour names, TColor values and "#RRGGBB" texts. The name lookups all search
 * the one table behind SimpleColors, while ColorToWeb and WebToColor work on the digits and so
 * also handle colours the table lacks. Input texts are trimmed before use, and one that can't be
 * matched or read yields a fallback value.
 */
#include "ui/WebColors.h"

#include <cstdio>

#include "ui/ColorIdents.h"

namespace {
std::string Trim(const std::string& s) {
  // The unsigned cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative and
  // being trimmed where char is signed.
  size_t a = 0, b = s.size();
  while (a < b && static_cast<unsigned char>(s[a]) <= ' ') ++a;
  while (b > a && static_cast<unsigned char>(s[b - 1]) <= ' ') --b;
  return s.substr(a, b - a);
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

const std::vector<TSimpleColor>& SimpleColors() {
  // TColor holds red in its low byte, so the two columns run in opposite order: Maroon is "800000"
  // but 0x000080.
  static const std::vector<TSimpleColor> table = {
      {"Black", "000000", 0x000000},  {"Maroon", "800000", 0x000080}, {"Green", "008000", 0x008000},
      {"Olive", "808000", 0x008080},  {"Navy", "000080", 0x800000},   {"Purple", "800080", 0x800080},
      {"Teal", "008080", 0x808000},   {"Gray", "808080", 0x808080},   {"Silver", "C0C0C0", 0xC0C0C0},
      {"Red", "FF0000", 0x0000FF},    {"Lime", "00FF00", 0x00FF00},   {"Yellow", "FFFF00", 0x00FFFF},
      {"Blue", "0000FF", 0xFF0000},   {"Fuchsia", "FF00FF", 0xFF00FF}, {"Aqua", "00FFFF", 0xFFFF00},
      {"LtGray", "C0C0C0", 0xC0C0C0}, {"DkGray", "808080", 0x808080}, {"White", "FFFFFF", 0xFFFFFF},
  };
  return table;
}

std::string ColorToWeb(TColor c) {
  if (c == clDefault) return {};
  // A system colour's low bytes are an index, not RGB.
  c = ColorToRGB(c);
  // Room for "#", six digits and the closing zero.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return buf;
}

std::string ColorNameToWeb(const std::string& name) {
  const std::string n = Trim(name);
  for (const auto& row : SimpleColors())
    if (n == row.Name) return std::string("#") + row.Web;
  return "#";
}

TColor ColorNameToColor(const std::string& name) {
  const std::string n = Trim(name);
  for (const auto& row : SimpleColors())
    if (n == row.Name) return row.Value;
  return 0;
}

std::string WebToColorName(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return "Default";
  if (t[0] == '#') t.erase(0, 1);
  if (t.size() > 6) t.resize(6);
  // Row order decides between equal colours: "C0C0C0" gives "Silver", not "LtGray".
  for (const auto& row : SimpleColors())
    if (t == row.Web) return row.Name;
  return "Custom";
}

TColor WebToColor(const std::string& text) {
  std::string t = Trim(text);
  if (!t.empty() && t[0] == '#') t.erase(0, 1);
  if (t.size() < 6) return clDefault;
  int d[6];
  for (int i = 0; i < 6; ++i) {
    d[i] = HexDigit(t[static_cast<size_t>(i)]);
    // A typed text or a file value that is not hexadecimal must not end the program.
    if (d[i] < 0) return clDefault;
  }
  // "#FF8000" gives 15 * 16 + 15 = 255, 8 * 16 + 0 = 128 and 0.
  return RGBColor(d[0] * 16 + d[1], d[2] * 16 + d[3], d[4] * 16 + d[5]);
}
