#pragma once
// Scaling a value by a ratio through a percentage, as the song's time
// rescaling has always done it (the percentage is kept in single precision).

#include <cstdint>

// c x (a / b), through p = a x 100 / b held as a 32-bit float, rounded to
// nearest with halves to even. b = 0 leaves c as it is (ratio 1).
int32_t ScalePercent(int32_t a, int32_t b, int32_t c);
