#include "ui/PercentScale.h"

#include "base/NumberHelpers.h"

int32_t ScalePercent(int32_t a, int32_t b, int32_t c) {
  // A zero denominator would give an infinite percentage.
  if (b == 0) return c;
  const float p = static_cast<float>(static_cast<double>(a) * 100 / b);
  return RoundToInt(static_cast<double>(c) * static_cast<double>(p) * static_cast<double>(0.01f));
}
