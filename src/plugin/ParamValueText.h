#pragma once
// The value text of a parameter by its display kind: what card editors, the
// parameter window, value lists and designed plug-ins show beside a control.
// Any thread (reads only constant tables and the chord table).

#include <string>

#include "plugin/ParamKind.h"

constexpr size_t kParamValueTextLength = 20;

// Writes the text of value (in the parameter's own units, range min..max) into
// text, cut to 20 characters. A kind without a text (0-4, 108, above 125, ...)
// leaves text as it was. A zero-width range reads as position 0.
void FormatParamValue(TParamKind kind, std::string& text, double value, double min, double max);
// The same for a kind number as descriptors and stored files carry it.
void FormatParamValue(int kind, std::string& text, double value, double min, double max);
// "0.00" with trailing zeros and a trailing point removed (2.50 -> 2.5, 10.00 -> 10).
std::string FormatTwoDecimalsTrimmed(double x);
