#pragma once
// Colour values of the scheme and the settings (0x00BBGGRR, or a system
// colour code) as Qt colours: system colours come from the palette.

#include <QColor>
#include <QPalette>
#include <cstdint>

// The palette's colour for a system colour code; RGB values as they are.
QColor SchemeColorToQColor(int32_t color, const QPalette& palette);
// The same with the application's palette.
QColor SchemeColorToQColor(int32_t color);
// A Qt colour as 0x00BBGGRR.
int32_t QColorToSchemeColor(const QColor& color);
