/*
 * Converts between the 32-bit colour values of the scheme and QColor. The top bit decides how a
 * value is read: when it is set, the low byte indexes a table of palette roles; when it is clear,
 * the three low bytes are red, green and blue from the lowest up. The way back gives a plain RGB
 * value, so a system colour code does not survive a round trip.
 */
#include "ui/gui/SchemeColors.h"

#include <QApplication>

namespace {

struct TSysRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// By system colour index (scroll bar, desktop, active title ... tool tip).
const TSysRole kSysRoles[] = {
    {QPalette::Active, QPalette::Mid},           {QPalette::Active, QPalette::Dark},
    {QPalette::Active, QPalette::Highlight},     {QPalette::Inactive, QPalette::Highlight},
    {QPalette::Active, QPalette::Window},        {QPalette::Active, QPalette::Base},
    {QPalette::Active, QPalette::Shadow},        {QPalette::Active, QPalette::WindowText},
    {QPalette::Active, QPalette::Text},          {QPalette::Active, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Window},        {QPalette::Inactive, QPalette::Window},
    {QPalette::Active, QPalette::Dark},          {QPalette::Active, QPalette::Highlight},
    {QPalette::Active, QPalette::HighlightedText}, {QPalette::Active, QPalette::Button},
    {QPalette::Active, QPalette::Dark},          {QPalette::Disabled, QPalette::Text},
    {QPalette::Active, QPalette::ButtonText},    {QPalette::Inactive, QPalette::HighlightedText},
    {QPalette::Active, QPalette::Light},         {QPalette::Active, QPalette::Shadow},
    {QPalette::Active, QPalette::Midlight},      {QPalette::Active, QPalette::ToolTipText},
    {QPalette::Active, QPalette::ToolTipBase},
};

}  // namespace

// 0x8000000F has the top bit set and index 15, which gives the active Button colour; 0x00FF8000
// gives red 0, green 128, blue 255.
QColor SchemeColorToQColor(int32_t color, const QPalette& palette) {
  const uint32_t c = static_cast<uint32_t>(color);
  if (c & 0x80000000u) {
    const uint32_t index = c & 0xFFu;
    if (index < std::size(kSysRoles)) return palette.color(kSysRoles[index].Group, kSysRoles[index].Role);
    // The table ends at index 24; higher codes get the window colour instead of reading past it.
    return palette.color(QPalette::Active, QPalette::Window);
  }
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

QColor SchemeColorToQColor(int32_t color) { return SchemeColorToQColor(color, QApplication::palette()); }

// Alpha is dropped.
int32_t QColorToSchemeColor(const QColor& color) {
  return static_cast<int32_t>(static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
                              static_cast<uint32_t>(color.blue()) << 16);
}
