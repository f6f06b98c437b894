/*
 * Translates key codes both ways, by offset for letters and digits and by a linear search of one
 * table for the rest.
 */
#include "ui/gui/VirtualKeys.h"

#include <QKeySequence>
#include <Qt>

namespace {

struct TKeyPair {
  int Qt;
  uint16_t Vk;
};
// Enter and Return both send 13; Return comes first, so it labels 13.
constexpr TKeyPair kTable[] = {{Qt::Key_Backspace, 8},      {Qt::Key_Tab, 9},            {Qt::Key_Return, 13},
                               {Qt::Key_Enter, 13},         {Qt::Key_Left, 37},          {Qt::Key_Up, 38},
                               {Qt::Key_Right, 39},         {Qt::Key_Down, 40},          {Qt::Key_Delete, 46},
                               {Qt::Key_Space, 32},         {Qt::Key_Semicolon, 186},    {Qt::Key_Equal, 187},
                               {Qt::Key_Comma, 188},        {Qt::Key_Minus, 189},        {Qt::Key_Period, 190},
                               {Qt::Key_Slash, 191},        {Qt::Key_QuoteLeft, 192},    {Qt::Key_BracketLeft, 219},
                               {Qt::Key_Backslash, 220},    {Qt::Key_BracketRight, 221}, {Qt::Key_Apostrophe, 222}};

}  // namespace

uint16_t VirtualKey(int qtKey) {
  // Qt::Key_C is two past Key_A and gives 'A' + 2 = 67.
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint16_t>('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint16_t>('0' + (qtKey - Qt::Key_0));
  // The table holds key codes, not characters: 46 is Delete here, although it is also the
  // character code of the period, whose key sends 190.
  for (const TKeyPair& t : kTable)
    if (t.Qt == qtKey) return t.Vk;
  return 0;
}

int QtKeyOfVirtualKey(uint16_t code) {
  if (code >= 'A' && code <= 'Z') return Qt::Key_A + (code - 'A');
  if (code >= '0' && code <= '9') return Qt::Key_0 + (code - '0');
  // The first match wins, so the order of entries that share a code decides the answer.
  for (const TKeyPair& t : kTable)
    if (t.Vk == code) return t.Qt;
  return 0;
}

QString VirtualKeyText(uint16_t code) {
  const int key = QtKeyOfVirtualKey(code);
  // PortableText gives the same label in every interface language: 219 finds Key_BracketLeft and
  // gives "[".
  return key ? QKeySequence(key).toString(QKeySequence::PortableText) : QString();
}
