#pragma once
// Windows-1252 <-> UTF-8. Stored 8-bit texts are Windows-1252; in memory they
// are UTF-8. Every byte maps to one code point and back, so a load/save round
// trip keeps the bytes; what 8 bits cannot hold becomes '?'.

#include <string>

std::string Cp1252ToUtf8(const std::string& bytes);
std::string Utf8ToCp1252(const std::string& text);
