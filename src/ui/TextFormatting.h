#pragma once
// Small conversions between numbers and texts. The conversions never throw:
// a text that does not convert gives 0.

#include <cstdint>
#include <string>

int32_t SafeStrToInt(const std::string& text);
float SafeStrToFloat(const std::string& text);
int32_t LeadingIntOfText(const std::string& text, char separator);

// Zero-padded to width for values >= 0; negative values come back plain. At most 255 characters.
std::string IntToStrZeroPad(int32_t value, int width);
// "hhhh:mm:ss.cc": hours right-aligned in 4 places, not wrapped at 24.
std::string MillisecondsToText(int64_t ms);
// At least 7 digits, grouped by thousands ("0,001,234"); 64 bits, so byte counts past 2 GiB show whole.
std::string IntToGroupedText(int64_t value);
// Tenths with one decimal after a comma: -5 gives "-0,5".
std::string TenthsToText(int32_t value);

bool IsIntegerChar(char c);
bool IsDigitChar(char c);
bool IsFloatChar(char c);
bool IsNoteNameChar(char c);
bool IsIntegerText(const std::string& text);
bool IsPercentText(const std::string& text);
bool IsFloatText(const std::string& text);

std::string RemoveChar(const std::string& text, char c);
// The rest after the first separator, skipping one blank right after it; the
// whole text when the separator does not occur.
std::string TextAfterSeparator(const std::string& text, char separator);
// Copies a character array of its full length (NULs included).
std::string CharArrayToShortString(const char* chars, size_t length);
std::string CharArrayToString(const char* chars, size_t length);
template <size_t N>
std::string CharArrayToString(const char (&chars)[N]) {
  return CharArrayToString(chars, N);
}
template <size_t N>
std::string CharArrayToShortString(const char (&chars)[N]) {
  return CharArrayToShortString(chars, N);
}

// The thousands separator used by IntToGroupedText.
void SetThousandsSeparator(char c);
