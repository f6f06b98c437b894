/*
 * Keeps the process-wide structure scheme and answers paint code with ready colours and a font. A
 * default set or a look is written into that shared object first; StructureSchemeChanged then
 * stores it and has the open editors show it. The look functions copy the scheme out and back in,
 * so that a set can be read without being shown.
 */
#include "designer/gui/StructureScheme.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <iterator>

#include "designer/gui/StructureEditor.h"
#include "ui/gui/SchemeColors.h"

namespace structure_scheme_local {
// Row 0 is set 1, and the columns follow TStructureColor. The bytes run blue, green, red, so
// 0x0000FF in the feedback column is red in all four sets.
const int32_t kDefaultSets[4][11] = {
    {0x949E61, 0xB0D0CF, 0xFFFFFF, 0x0000FF, 0xA65963, 0xB5DDB0, 0x988667, 0x256C13, 0xFDD0D1, 0xCCFDEB, 0},
    {0, 0xC0C0C0, 0x808080, 0x0000FF, 0xFFFFFF, 0xC0C0C0, 0xFF0000, 0x808000, 0xFFFFFF, 0xFFFFFF, 0},
    {0xF0E4FE, 0xFBCCD6, 0, 0x0000FF, 0xFF0000, 0x808000, 0xBF5C40, 0xCD8B32, 0xBCEFF8, 0xFFFFFF, 0},
    {0, 0xC0C0C0, 0xFFFFFF, 0x0000FF, 0x00FFFF, 0xFFFFFF, 0x000080, 0x808080, 0xFFFFFF, 0xFFFFFF, 0},
};
// The desktop's colours in the scheme's order.
constexpr int32_t kSystemSet[11] = {
    static_cast<int32_t>(0x8000000F), static_cast<int32_t>(0x8000000F), static_cast<int32_t>(0x80000012),
    0x0000FF, 0xFF0000, static_cast<int32_t>(0x80000012), static_cast<int32_t>(0x80000003),
    static_cast<int32_t>(0x80000002), static_cast<int32_t>(0x80000009), static_cast<int32_t>(0x80000013),
    static_cast<int32_t>(0x80000012)};
}  // namespace structure_scheme_local
using namespace structure_scheme_local;

TStructureScheme::TStructureScheme() { std::copy(std::begin(kDefaultSets[0]), std::end(kDefaultSets[0]), Colors); }

// An index outside 0..10 gives black instead of reading past the table. The desktop palette only
// replaces the lookup, so switching it off brings the scheme's own colours back.
QColor TStructureScheme::Color(int index) const {
  if (index < 0 || index > 10) return Qt::black;
  return SchemeColorToQColor(UseWindowsColors ? kSystemSet[index] : Colors[index]);
}

QFont TStructureScheme::Font() const {
  // Made once per name and size: every block paint asks for it.
  static std::string name;
  static int size = -1;
  static QFont font;
  if (name != FontName || size != FontSize) {
    name = FontName;
    size = FontSize;
    font = QFont(QString::fromStdString(FontName));
    // The size is clamped for the font alone: 2 becomes 4 points and 60 becomes 48. The remembered
    // size stays unclamped, so the next call with 60 still matches and reuses the font.
    font.setPointSize(std::clamp(FontSize, 4, 48));
  }
  return font;
}

QColor TStructureScheme::TextColor() const { return SchemeColorToQColor(FontColor); }

TStructureScheme& StructureScheme() {
  static TStructureScheme scheme;
  return scheme;
}

void ApplyDefaultStructureColors(int set) {
  TStructureScheme& s = StructureScheme();
  // A hook takes over completely; none of the built-in values below are then written.
  if (s.ApplyDefaultSet) {
    s.ApplyDefaultSet(set);
    return;
  }
  // Out-of-range sets go to the nearest one: 0 takes row 0, 9 takes row 3.
  const int i = std::clamp(set, 1, 4) - 1;
  std::copy(std::begin(kDefaultSets[i]), std::end(kDefaultSets[i]), s.Colors);
  s.UseWindowsColors = false;
  s.FontName = "Arial";
  s.FontSize = 8;
  s.FontColor = 0;
}

void StructureSchemeChanged() {
  // Storing comes before the windows are told.
  if (StructureScheme().Store) StructureScheme().Store();
  for (QWidget* w : QApplication::allWidgets())
    if (auto* e = qobject_cast<TSPStructureEditor*>(w)) e->SchemeChanged();
}

namespace structure_scheme_local {
// The look leaves out the port size, the keep-on-top flag and the hooks, so putting a look back
// does not touch them.
TStructureLook SchemeLook() {
  const TStructureScheme& s = StructureScheme();
  TStructureLook look;
  std::copy(std::begin(s.Colors), std::end(s.Colors), look.Colors.begin());
  look.UseWindowsColors = s.UseWindowsColors;
  look.FontName = s.FontName;
  look.FontSize = s.FontSize;
  look.FontColor = s.FontColor;
  return look;
}

void SetSchemeLook(const TStructureLook& look) {
  TStructureScheme& s = StructureScheme();
  std::copy(look.Colors.begin(), look.Colors.end(), s.Colors);
  s.UseWindowsColors = look.UseWindowsColors;
  s.FontName = look.FontName;
  s.FontSize = look.FontSize;
  s.FontColor = look.FontColor;
}
}  // namespace structure_scheme_local

TStructureLookAccess StructureLookAccess() {
  TStructureLookAccess access;
  access.Current = SchemeLook;
  access.Apply = [](const TStructureLook& look) {
    SetSchemeLook(look);
    StructureSchemeChanged();
  };
  // The set read through the scheme, which goes back to its look. The
  // program's sets also land in its options; the command applies a look after.
  access.DefaultSet = [](int set) {
    // The present look must be saved before the set overwrites the scheme. It goes back through
    // SetSchemeLook rather than Apply, so this function itself neither stores nor repaints.
    const TStructureLook was = SchemeLook();
    ApplyDefaultStructureColors(set);
    const TStructureLook look = SchemeLook();
    SetSchemeLook(was);
    return look;
  };
  return access;
}

TDesignerServices& DesignerServices() {
  static TDesignerServices services;
  return services;
}
