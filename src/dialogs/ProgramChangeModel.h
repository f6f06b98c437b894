#pragma once
// The numbers of the program change dialog's bank and patch boxes. Their items
// read number, "=" (or "-"), name; a number alone is accepted too.

#include <cstdint>
#include <string>

// The trimmed text's number: 0 for an empty text or "---"; the integer before
// the first "=", else the leading digits; held to 0..max.
int32_t ProgramChangeNumber(const std::string& text, int32_t max);
inline int32_t ProgramChangeBank(const std::string& text) { return ProgramChangeNumber(text, 16383); }
inline int32_t ProgramChangePatch(const std::string& text) { return ProgramChangeNumber(text, 127); }
