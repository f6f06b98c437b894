/*
 * Converts between numbers and display text, checks typed characters and cuts texts down to size.
 * Number parsing trims first, then converts the whole text or gives 0; LeadingIntOfText cuts out a
 * prefix and passes it to the same integer parser. The thousands separator is the only shared
 * state, and a change shows from the next IntToGroupedText call on.
 */
#include "ui/TextFormatting.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace {

char g_thousandsSeparator = ',';

// Strips bytes below 33 (blanks, tabs, line ends) from both ends. The unsigned cast matters where
// char is signed: bytes from 128 up would compare as negative and be stripped too.
std::string TrimCtl(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) < 33) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) < 33) --e;
  return s.substr(b, e - b);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void SetThousandsSeparator(char c) { g_thousandsSeparator = c; }

int32_t SafeStrToInt(const std::string& text) {
  // Whole text: optional sign and decimal digits (blanks around are allowed).
  std::string t = TrimCtl(text);
  if (t.empty()) return 0;
  size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
  if (i >= t.size()) return 0;
  // strtoll would stop quietly at the first foreign character, so "12x" has to be turned away
  // here.
  for (size_t k = i; k < t.size(); ++k)
    if (!IsDigit(t[k])) return 0;
  errno = 0;
  long long v = std::strtoll(t.c_str(), nullptr, 10);
  // ERANGE catches values beyond 64 bits, the comparisons those beyond 32: "3000000000" gives 0.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return 0;
  return static_cast<int32_t>(v);
}

float SafeStrToFloat(const std::string& text) {
  std::string t = TrimCtl(text);
  if (t.empty()) return 0.0f;
  // Keeps out spellings that strtod itself accepts, such as "inf", "nan" and hexadecimal.
  for (char c : t)
    if (!(IsDigit(c) || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return 0.0f;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  // Characters left over, as in "1.5-", make the whole text fail.
  if (end != t.c_str() + t.size() || errno == ERANGE) return 0.0f;
  return static_cast<float>(v);
}

int32_t LeadingIntOfText(const std::string& text, char separator) {
  if (text.empty()) return 0;
  size_t p = text.find(separator);
  if (p != std::string::npos) return SafeStrToInt(text.substr(0, p));
  // Without a separator a leading run of digits counts, so "12ms" gives 12; other texts must
  // convert whole.
  if (IsDigit(text[0])) {
    size_t n = 0;
    while (n < text.size() && IsDigit(text[n])) ++n;
    return SafeStrToInt(text.substr(0, n));
  }
  return SafeStrToInt(text);
}

std::string IntToStrZeroPad(int32_t value, int width) {
  std::string s = std::to_string(value);
  if (value >= 0 && static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(std::min(width, 255)) - s.size(), '0');
  return s.substr(0, 255);
}

std::string MillisecondsToText(int64_t ms) {
  if (ms < 0) ms = 0;
  char buf[64];
  // 3661239 ms gives "   1:01:01.23": the hundredths are cut off, not rounded.
  std::snprintf(buf, sizeof buf, "%4lld:%02lld:%02lld.%02lld", static_cast<long long>(ms / 3600000),
                static_cast<long long>((ms / 1000) / 60 % 60), static_cast<long long>((ms / 1000) % 60),
                static_cast<long long>((ms % 1000) / 10));
  return buf;
}

std::string IntToGroupedText(int64_t value) {
  const bool neg = value < 0;
  // The magnitude in unsigned arithmetic: the most negative value has no positive twin.
  const uint64_t v = neg ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  std::string digits = std::to_string(v);
  if (digits.size() < 7) digits.insert(0, 7 - digits.size(), '0');
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    out += digits[static_cast<size_t>(i)];
    int left = n - 1 - i;
    // left is the number of digits still to come; in "0001234" it is 6 and 3 after the first and
    // fourth digits, where the separators go.
    if (left > 0 && left % 3 == 0) out += g_thousandsSeparator;
  }
  return neg ? "-" + out : out;
}

std::string TenthsToText(int32_t value) {
  int32_t whole = value / 10;
  int32_t tenth = value % 10;
  if (tenth < 0) tenth = -tenth;
  // For -5 the quotient is 0 and has lost the sign, so it is added here; -15 keeps its own in -1.
  std::string s = (value < 0 && whole == 0 ? "-" : "") + std::to_string(whole);
  return s + "," + std::to_string(tenth);
}

bool IsIntegerChar(char c) { return c == '-' || IsDigit(c); }
bool IsDigitChar(char c) { return IsDigit(c); }
bool IsFloatChar(char c) { return c == '-' || c == '.' || IsDigit(c); }
bool IsNoteNameChar(char c) {
  return c == '#' || c == '-' || IsDigit(c) || (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g');
}

// Tests characters, not their order: "1-2" passes, and so does an empty text.
bool IsIntegerText(const std::string& text) {
  for (char c : text)
    if (!IsIntegerChar(c)) return false;
  return true;
}
bool IsPercentText(const std::string& text) {
  for (char c : text)
    if (!(c == '%' || IsDigit(c))) return false;
  return true;
}
bool IsFloatText(const std::string& text) {
  for (char c : text)
    if (!IsFloatChar(c)) return false;
  return true;
}

std::string RemoveChar(const std::string& text, char c) {
  std::string r;
  r.reserve(text.size());
  for (char x : text)
    if (x != c) r += x;
  return r;
}

std::string TextAfterSeparator(const std::string& text, char separator) {
  size_t p = text.find(separator);
  if (p == std::string::npos) return text.substr(0, 255);
  ++p;
  if (p < text.size() && text[p] == ' ') ++p;
  // With the separator at the very end p equals the length, and substr gives an empty text.
  return text.substr(p, 255);
}

std::string CharArrayToShortString(const char* chars, size_t length) {
  return std::string(chars, std::min<size_t>(length, 255));
}
std::string CharArrayToString(const char* chars, size_t length) { return std::string(chars, length); }
