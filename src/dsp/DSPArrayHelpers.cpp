/*
 * Normalizes and smooths tables in place and evaluates a triangle wave.
 */
#include "dsp/DSPArrayHelpers.h"

#include <cmath>

void NormalizeTable(double* values, int32_t count) {
  double m = 0.0;
  for (int32_t i = 0; i < count; ++i) {
    const double a = std::fabs(values[i]);
    if (a > m) m = a;
  }
  if (m > 0.0) {
    const double k = 1.0 / m;
    for (int32_t i = 0; i < count; ++i) values[i] = k * values[i];
  }
}

// Each pair is mixed 0.9 to 0.1, which keeps the sum: one pass turns {1, 0} into {0.82, 0.18}.
void SmoothTable(double* values, int32_t count, int32_t passes) {
  if (count < 2) return;
  for (int32_t p = 0; p < passes; ++p) {
    // Carry the freshly written right-hand value into the next pair.
    double a = values[0];
    for (int32_t j = 0; j < count - 1; ++j) {
      const double b = values[j + 1];
      values[j] = 0.9 * a + 0.1 * b;
      a = 0.1 * a + 0.9 * b;
      values[j + 1] = a;
    }
    // The last and first values form the closing pair.
    const double wa = values[count - 1];
    const double wb = values[0];
    values[count - 1] = 0.9 * wa + 0.1 * wb;
    values[0] = 0.1 * wa + 0.9 * wb;
  }
}

// Each wrap subtracts 1 once, so p should lie within 0 to 2.
float TrianglePhase(float p) {
  if (p > 1.0f) p = p - 1.0f;
  p = p + 0.25f;
  if (p > 1.0f) p = p - 1.0f;
  return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
}
