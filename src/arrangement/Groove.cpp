/*
 * Bends a tick inside its cycle of four quarter notes. The tick is split into whole cycles and a
 * place in the cycle; the cycle is cut into halves, quarters, eighths and, in some modes,
 * sixteenths of uneven length, and the place is interpolated linearly inside its piece. The offset
 * and the lift out of negative time are taken off again at the end.
 */
#include "arrangement/Groove.h"

#include <algorithm>
#include <cmath>

namespace {
// Added until the tick is no longer negative, since % would give negative places. At tpqn 120 a
// cycle is 480 ticks and this is 64 cycles, so the place in the cycle is kept.
constexpr int64_t kNegativeWrap = 30720;
}

int32_t GrooveTime(int32_t tick, int32_t tpqn, int32_t mode, const float* table, float barAmount,
                   float halfBarAmount, float beatAmount, int32_t offset) {
  if (mode == 0 || tpqn <= 0 || !table) return tick;
  const int64_t T = tpqn, W = 4 * T, H = 2 * T;
  const float S = 1.0f + table[4];

  int64_t t = tick;
  int64_t wraps = 0;
  while (t < 0) {
    t += kNegativeWrap;
    ++wraps;
  }
  const float oTicks = static_cast<float>(T) * 0.25f * static_cast<float>(offset);
  const int64_t o = static_cast<int64_t>(std::nearbyint(oTicks));
  t += o;

  const int64_t c = t / W, p = t % W, ph = t % H, pq = t % T, q = (t / T) % 4;
  float e8 = static_cast<float>(T) * 0.5f;
  float e16 = static_cast<float>(T) * 0.25f;
  if (e8 < 0.001f) e8 = 0.001f;
  if (e16 < 0.001f) e16 = 0.001f;
  const float fW = static_cast<float>(W), fH = static_cast<float>(H);
  // Length of the first half; the second gets the rest. With S 1, barAmount 0.1 and tpqn 120: 0.9
  // * 240 = 216, leaving 264.
  const float L = (1.0f - S * barAmount) * fH;
  const bool firstEighth = static_cast<float>(pq) < e8;

  float b, Q;
  int quarter, idx;
  if (p < H && ph < T) {
    quarter = 1;
    b = 0.0f;
    Q = (1.0f - S * halfBarAmount) * L * 0.5f;
    idx = firstEighth ? 8 : 9;
  } else if (p < H) {
    quarter = 2;
    float q1 = (1.0f - S * halfBarAmount) * L * 0.5f;
    b = q1;
    Q = L - q1;
    idx = firstEighth ? 10 : 11;
  } else if (ph < T) {
    quarter = 3;
    b = L;
    Q = (1.0f - S * halfBarAmount) * (fW - L) * 0.5f;
    idx = firstEighth ? 12 : 13;
  } else {
    quarter = 4;
    float q2 = (1.0f - S * halfBarAmount) * (fW - L) * 0.5f;
    b = L + q2;
    Q = (fW - L) - q2;
    idx = firstEighth ? 14 : 15;
  }
  const float F = 1.0f + S * table[idx];

  float g = 1.0f;
  if ((mode == 2 && q == 3) || (mode == 3 && (q == 1 || q == 3)) || (mode == 4 && (q == 2 || q == 3))) g = 2.0f;

  float v = (1.0f + S * beatAmount) * (1.0f + S * table[q]);
  v = std::clamp(v, 0.0f, 2.0f);
  v = std::clamp(g * (v - 1.0f), -1.0f, 1.0f);
  const float sp = 1.0f - v;
  // Length of the quarter's first eighth: v lies in -1..1, so x runs from 0 to Q, and v = 0 splits
  // evenly.
  const float x = (Q * 0.5f) * sp;

  float w = ((1.0f + S * table[5]) * 0.5f) * (firstEighth ? 1.0f + S * table[6] : 1.0f + S * table[7]) * F;
  w = std::clamp(w, 0.0f, 1.0f);

  const float fpq = static_cast<float>(pq);
  const bool sixteenths = mode == 6 || (mode == 5 && quarter == 4);
  float r;
  if (!sixteenths) {
    if (firstEighth)
      r = b + fpq / e8 * x;
    else
      r = b + x + (fpq - e8) / e8 * (Q - x);
  } else if (fpq < e16) {
    r = b + fpq / e16 * (w * x);
  } else if (fpq < 2.0f * e16) {
    r = b + w * x + (fpq - e16) / e16 * ((1.0f - w) * x);
  } else if (fpq < 3.0f * e16) {
    r = b + x + (fpq - 2.0f * e16) / e16 * (w * (Q - x));
  } else {
    r = b + x + w * (Q - x) + (fpq - 3.0f * e16) / e16 * ((1.0f - w) * (Q - x));
  }
  int64_t ri = static_cast<int64_t>(std::nearbyint(r));
  // Rounding may reach the cycle's end, which already belongs to the next cycle.
  if (ri >= W) ri = W - 1;
  int64_t result = c * W + ri - o - kNegativeWrap * wraps;
  return static_cast<int32_t>(std::clamp<int64_t>(result, INT32_MIN, INT32_MAX));
}
