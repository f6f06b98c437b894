#pragma once
// Font style bits, shared by the stored font records and the look of the own
// controls, so both can be used in one file.

#include <cstdint>

enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
