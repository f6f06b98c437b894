/*
 * Turns the bytes of one SysEx message into hex text and back, and decides whether a typed text is
 * a whole message. ReadSysXText is the strict way in: it trims, checks the characters, has
 * ParseSysXText make the bytes, then checks those bytes too. ParseSysXText accepts whatever it
 * gets, so its result means little without these checks.
 */
#include "dialogs/SysXBytesText.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

// Call it only after IsHexDigit: a character that is no digit falls through to the last line and
// gives a meaningless number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

std::string SysXBytesToText(const std::vector<uint8_t>& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 3);
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) text += ' ';
    text += kDigits[bytes[i] >> 4];
    text += kDigits[bytes[i] & 15];
  }
  return text;
}

std::string TrimSysXText(const std::string& text) {
  size_t from = 0, to = text.size();
  while (from < to && static_cast<unsigned char>(text[from]) <= ' ') ++from;
  while (to > from && static_cast<unsigned char>(text[to - 1]) <= ' ') --to;
  return text.substr(from, to - from);
}

std::vector<uint8_t> ParseSysXText(const std::string& trimmed) {
  std::vector<uint8_t> bytes;
  std::string group;
  auto flush = [&] {
    int v = 0;
    // A character that is not a hex digit counts as 0 here, so "G1" reads as 01; ReadSysXText
    // refuses such text before it gets this far.
    for (char c : group) v = v * 16 + (IsHexDigit(c) ? HexValue(c) : 0);
    bytes.push_back(static_cast<uint8_t>(v));
    group.clear();
  };
  for (char c : trimmed) {
    if (c == ' ') {
      // A blank closes a single digit as a byte of its own: "F0 123 F7" reads F0 12 03 F7.
      // Repeated blanks add nothing, as the group is then empty.
      if (!group.empty()) flush();
      continue;
    }
    group += c;
    if (group.size() == 2) flush();
  }
  return bytes;
}

TSysXTextFault ReadSysXText(const std::string& text, std::vector<uint8_t>& bytes) {
  const std::string t = TrimSysXText(text);
  // A text of fewer than two characters has no "F0" to start with.
  if (t.size() < 2 || t.compare(0, 2, "F0") != 0) return TSysXTextFault::NoStart;
  // The start check has already ensured two characters, so the subtraction cannot wrap below zero.
  if (t.compare(t.size() - 2, 2, "F7") != 0) return TSysXTextFault::NoEnd;
  // Only the blank may separate bytes: a tab or line break is trimmed at the ends but refused in
  // the middle.
  for (char c : t)
    if (c != ' ' && !IsHexDigit(c)) return TSysXTextFault::BadCharacter;
  // The text may end in "F7" while its bytes do not ("F0 12 3F7" reads F0 12 3F).
  std::vector<uint8_t> parsed = ParseSysXText(t);
  if (parsed.empty() || parsed.front() != 0xF0) return TSysXTextFault::NoStart;
  if (parsed.size() < 2 || parsed.back() != 0xF7) return TSysXTextFault::NoEnd;
  // Both ends are left out, so F0 F7 with nothing between passes.
  for (size_t i = 1; i + 1 < parsed.size(); ++i)
    if (parsed[i] >= 0x80) return TSysXTextFault::StatusInside;
  // The caller's bytes change only here, after the last check; a fault leaves them as they were.
  bytes = std::move(parsed);
  return TSysXTextFault::None;
}

std::string SysXTextFaultMessage(TSysXTextFault fault) {
  switch (fault) {
    case TSysXTextFault::NoStart:
      return "System Exclusive messages always start with F0 ...";
    case TSysXTextFault::NoEnd:
      return "System Exclusive messages always end with F7 ...";
    case TSysXTextFault::BadCharacter:
      return "The data is bad, there can only be bytes specified in hex format. The bytes can be separated by the "
             "space character.";
    case TSysXTextFault::StatusInside:
      return "The bytes between F0 and F7 must lie in 00 .. 7F: a byte of 80 or above would end the message early ...";
    case TSysXTextFault::None:
      break;
  }
  return "";
}
