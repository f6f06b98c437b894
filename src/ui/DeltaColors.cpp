/*
 * Keeps the colour scheme, moves it to and from its file format, and translates colours to and
 * from text. Loading from a file reads a bounded block and hands it to the byte parser, which
 * checks the signature before it touches a colour. Field order rules the arrays and the file,
 * while the dialog goes through a table of rows to reach a field. The global scheme is owned here,
 * and callers get bare pointers or references to it that end when it is freed or recreated.
 */
#include "ui/DeltaColors.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <strings.h>

namespace {

std::unique_ptr<TDeltaColors> g_colors;

constexpr char kSignature[] = "KVRMCLOR";
// Eight signature bytes and four more; with 25 colours of 4 bytes the whole file takes 112 bytes.
constexpr size_t kHeaderSize = 12;
constexpr size_t kFileSize = kHeaderSize + 4 * kSchemeColorCount;

// Indexed by field, not by dialog row, and also the order in the file; moving an entry would
// change the meaning of saved schemes.
const int32_t kDefaults[kSchemeColorCount] = {
    0x00FCF7F7, 0x00000000, 0x00F7CAD1, 0x00000000, 0x00000000, 0x00686868, 0x00454545, 0x00888888, 0x00000000,
    0x00F0F0F0, 0x00000000, 0x0000FF00, 0x00FFFFFF, 0x00808080, 0x00FF0000, 0x00FFFFFF, kSysBtnFace, kSysBtnFace,
    kSysBtnFace, kSysBtnFace, 0x00000000, 0x0000FFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00505050};
const int32_t kViewDefaults[kSchemeViewValueCount] = {0, 0, 0, 0, 0x00FFFFFF, 0x005A5A5A, 0, 0, 0, 0, 0, 0};

// By dialog row: "Selection" is listed second though it is the eighth field.
const TColorFacet kFacets[kSchemeColorCount] = {
    {"Background", 0},
    {"Selection", 7},
    {"Note", 1},
    {"Note Mouse Down", 2},
    {"Note Selected", 3},
    {"Note Selected Mouse Down", 4},
    {"Major Lines", 5},
    {"Minor Lines", 6},
    {"Ebony Piano Keys", 8},
    {"Ivory Piano Keys", 9},
    {"Wave Background", 10},
    {"Wave Foreground", 11},
    {"Wave LoopPoints", 12},
    {"Wave Selected Background", 13},
    {"Wave Selected Foreground", 14},
    {"Wave Selected Loop Points", 15},
    {"Generator Plugin", 16},
    {"Effect Plugin", 17},
    {"Master Plugin", 18},
    {"Synth Background", 19},
    {"Scope Background", 20},
    {"Scope ForeGround", 21},
    {"Scope Levels Text", 22},
    {"Scope Channel Text", 23},
    {"Scope Borders And Lines", 24},
};

constexpr int32_t Sys(int index) { return static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(index)); }

// The caller must make sure that at + 4 bytes exist. Going through uint8_t stops a byte of 0x80 or
// more from being sign-extended over the higher ones.
int32_t ReadLE32(const std::string& b, size_t at) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint8_t>(b[at])) |
                              static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
                              static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
}

}  // namespace

// OnChange is still empty at this point, so construction raises no event.
TDeltaColors::TDeltaColors() { SetDefaults(); }

void TDeltaColors::SetDefaults() {
  std::copy(std::begin(kDefaults), std::end(kDefaults), Colors);
  std::copy(std::begin(kViewDefaults), std::end(kViewDefaults), ViewValues);
  if (OnChange) OnChange(*this);
}

void TDeltaColors::Assign(const TDeltaColors& source) {
  // Copying a range onto itself is not allowed for std::copy.
  if (&source == this) return;
  std::copy(std::begin(source.Colors), std::end(source.Colors), Colors);
}

bool TDeltaColors::LoadFromFile(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  if (!in) return false;
  // Nothing past the 25 colours is read, however long the file.
  std::string bytes(kFileSize, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(kFileSize));
  // A short file makes the read fail, yet gcount still tells how many bytes came; cutting the
  // string to that length lets the parser see where the data ends.
  bytes.resize(static_cast<size_t>(in.gcount()));
  return LoadFromBytes(bytes);
}

bool TDeltaColors::LoadFromBytes(const std::string& bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, kSignature) != 0) return false;
  for (int i = 0; i < kSchemeColorCount; ++i) {
    size_t at = kHeaderSize + 4 * static_cast<size_t>(i);
    // A colour is taken only when all four of its bytes are there. With 20 bytes, fields 0 and 1
    // are loaded and the rest keep their values.
    if (at + 4 > bytes.size()) break;
    Colors[i] = ReadLE32(bytes, at);
  }
  // Also runs when the data held a signature but no complete colour.
  if (OnChange) OnChange(*this);
  return true;
}

std::string TDeltaColors::SaveToBytes() const {
  // The explicit length leaves out the terminating zero of the literal.
  std::string b(kSignature, 8);
  b.append(4, '\0');
  for (int32_t c : Colors)
    for (int k = 0; k < 4; ++k) b += static_cast<char>((static_cast<uint32_t>(c) >> (8 * k)) & 0xFF);
  return b;
}

const TColorFacet& ColorFacetOfRow(int row) {
  // A row out of range falls back to the first row, Background, so the reference is valid for any
  // argument. Row 1 leads to field 7.
  if (row < 0 || row >= kSchemeColorCount) row = 0;
  return kFacets[row];
}

int32_t DefaultSchemeColor(int field) {
  return field >= 0 && field < kSchemeColorCount ? kDefaults[field] : 0;
}

TDeltaColors* GlobalColors() { return g_colors.get(); }

// The old scheme goes first, together with its OnChange handler, so a caller must set the handler
// again and drop pointers it got from GlobalColors.
TDeltaColors& RecreateGlobalColors() {
  g_colors.reset();
  g_colors = std::make_unique<TDeltaColors>();
  return *g_colors;
}

void FreeGlobalColors() { g_colors.reset(); }

// No separator is added, so a folder that is not empty must end with one. An empty folder gives an
// empty name.
std::string ColorSchemeFileName(const std::string& systemFolder) {
  return systemFolder.empty() ? "" : systemFolder + "Config/envColor.ecl";
}

const std::vector<TNamedColor>& NamedColors() {
  // Order matters for values that occur more than once, as ColorToName stops at the first match;
  // the system entries carry the top bit and so cannot equal a plain colour.
  static const std::vector<TNamedColor> names = {
      {"Black", 0x000000},
      {"Dark Red", 0x000080},
      {"Dark Green", 0x008000},
      {"Olive", 0x008080},
      {"Navy", 0x800000},
      {"Purple", 0x800080},
      {"Teal", 0x808000},
      {"Gray", 0x808080},
      {"Silver", 0xC0C0C0},
      {"Red", 0x0000FF},
      {"Lime", 0x00FF00},
      {"Yellow", 0x00FFFF},
      {"Blue", 0xFF0000},
      {"Magenta", 0xFF00FF},
      {"Cyan", 0xFFFF00},
      {"White", 0xFFFFFF},
      {"Mint", 0xC0DCC0},
      {"Sky Blue", 0xF0CAA6},
      {"Cream", 0xF0FBFF},
      {"Medium Gray", 0xA4A0A0},
      {"System: Scroll Bar", Sys(0)},
      {"System: Desktop", Sys(1)},
      {"System: Active Title", Sys(2)},
      {"System: Inactive Title", Sys(3)},
      {"System: Menu", Sys(4)},
      {"System: Window", Sys(5)},
      {"System: Window Frame", Sys(6)},
      {"System: Menu Text", Sys(7)},
      {"System: Window Text", Sys(8)},
      {"System: Title Text", Sys(9)},
      {"System: Active Border", Sys(10)},
      {"System: Inactive Border", Sys(11)},
      {"System: Workspace", Sys(12)},
      {"System: Highlight", Sys(13)},
      {"System: Highlighted Text", Sys(14)},
      {"System: Button", Sys(15)},
      {"System: Button Shadow", Sys(16)},
      {"System: Disabled Text", Sys(17)},
      {"System: Button Text", Sys(18)},
      {"System: Inactive Title Text", Sys(19)},
      {"System: Button Light", Sys(20)},
      {"System: Dark Shadow", Sys(21)},
      {"System: Light", Sys(22)},
      {"System: Tool Tip Text", Sys(23)},
      {"System: Tool Tip", Sys(24)},
  };
  return names;
}

std::string ColorToName(int32_t color) {
  for (const auto& n : NamedColors())
    if (n.Value == color) return n.Name;
  // The text needs 10 bytes: the dollar sign, eight digits and the terminator. 0x123456 becomes
  // "$00123456", which NameToColor reads back.
  char buf[16];
  std::snprintf(buf, sizeof buf, "$%08X", static_cast<uint32_t>(color));
  return buf;
}

bool NameToColor(const std::string& name, int32_t& color) {
  for (const auto& n : NamedColors())
    if (strcasecmp(n.Name, name.c_str()) == 0) {
      color = n.Value;
      return true;
    }
  std::string hex;
  if (name.size() > 1 && name[0] == '$')
    hex = name.substr(1);
  else if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X'))
    hex = name.substr(2);
  else
    return false;
  // Eight digits fill 32 bits exactly, so the shifts below lose nothing.
  if (hex.size() > 8) return false;
  uint32_t v = 0;
  for (char c : hex) {
    int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  // "$8000000F" becomes the same value as "System: Button". On the failing paths above, color is
  // left as it was.
  color = static_cast<int32_t>(v);
  return true;
}
