/*
 * Computes complex Fourier transforms by copying the input in bit-reversed order and then merging
 * blocks of doubling size inside the output arrays. The forward and inverse entries differ in the
 * sign of the angle and in the final scaling, and both reach the same kernel through a size test.
 * Outputs must not overlap inputs, because the reordering copy writes to places whose input has
 * not been read yet. The only shared state is the atomic count of refusals.
 */
#include "dsp/FourierTransform.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/TraceLog.h"
#include "base/RealTime.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925;
std::atomic<int32_t> gRefusals{0};

void ReportBadSize(int32_t n) {
  // fetch_add returns the count before the addition, so just one thread sees 0 even when several
  // are refused at once.
  if (gRefusals.fetch_add(1, std::memory_order_relaxed) != 0) return;
  // Once per run, and never from a real-time thread (the log allocates).
  if (IsRealTimeThread()) return;
  const std::string text = "Error in procedure Fourier:  NumSamples=" + std::to_string(n) +
                           " is not a positive integer power of 2.";
  std::fprintf(stderr, "%s\n", text.c_str());
  TraceLog(text);
}

}  // namespace

bool IsPowerOfTwo(int32_t n) {
  // The range comes first because 0 would pass the bit test below; 1 is refused too.
  if (n < 2 || n > 32768) return false;
  // Subtracting 1 flips the lowest set bit and the bits under it: 8 & 7 is 0, while 12 & 11 leaves
  // 8.
  return (n & (n - 1)) == 0;
}

int32_t NumberOfBitsNeeded(int32_t n) {
  // For a power of two this position is the logarithm: 8 gives 3. For other numbers it is not: 12
  // gives 2.
  for (int32_t i = 0; i <= 16; ++i)
    if (n & (1 << i)) return i;
  return 0;
}

int32_t ReverseBits(int32_t index, int32_t bits) {
  int32_t rev = 0;
  for (int32_t i = 0; i < bits; ++i) {
    // Bits leave index at the bottom and enter rev at the bottom, which turns them round: 3 with 3
    // bits goes 1, 3, 6.
    rev = (rev << 1) | (index & 1);
    index >>= 1;
  }
  return rev;
}

void FourierTransformBits(int32_t n, int32_t bits, const double* realIn, const double* imagIn, double* realOut,
                          double* imagOut, double angleNumerator) {
  // A size and bit count that disagree would index outside the arrays.
  if (!IsPowerOfTwo(n) || bits < 1 || bits > 15 || (1 << bits) != n) {
    // The cap bounds the clearing for oversized n; a zero or negative n writes nothing.
    for (int32_t i = 0; i < n && i < 65536; ++i) {
      if (realOut) realOut[i] = 0.0;
      if (imagOut) imagOut[i] = 0.0;
    }
    ReportBadSize(n);
    return;
  }
  // The reversed index is counted along with i (bits = log2 n).
  const int32_t top = bits > 0 ? 1 << (bits - 1) : 0;
  int32_t rev = 0;
  for (int32_t i = 0; i < n; ++i) {
    realOut[rev] = realIn[i];
    imagOut[rev] = imagIn ? imagIn[i] : 0.0;
    // Adds one to rev with the carry running downwards from the top bit. For n = 8, rev takes the
    // values 0, 4, 2, 6, 1, 5, 3, 7.
    int32_t bit = top;
    while (bit && (rev & bit)) {
      rev ^= bit;
      bit >>= 1;
    }
    rev |= bit;
  }
  int32_t h = 1;
  for (int32_t m = 2; m <= n; m <<= 1) {
    const double delta = angleNumerator / m;
    const double s2 = std::sin(0.5 * delta);
    // alpha equals 1 - cos(delta), written with the half angle because that subtraction loses
    // digits for small angles.
    const double alpha = s2 * (2.0 * s2);
    const double beta = std::sin(delta);
    // Each twiddle factor is the same in every block: while blocks outnumber
    // the factors, step the factors once and sweep the blocks for each.
    if (n / m >= h) {
      // With n = 1024 this order serves blocks up to m = 32 (32 blocks, 16 factors); from m = 64
      // on, whole blocks are finished one by one.
      double wr = 1.0, wi = 0.0;
      for (int32_t j = 0; j < h; ++j) {
        for (int32_t i = j; i < n; i += m) {
          const int32_t k = i + h;
          const double tr = wr * realOut[k] - wi * imagOut[k];
          const double ti = wr * imagOut[k] + wi * realOut[k];
          realOut[k] = realOut[i] - tr;
          imagOut[k] = imagOut[i] - ti;
          realOut[i] += tr;
          imagOut[i] += ti;
        }
        // Both new parts are computed from the old pair before either is stored. For delta = pi/2
        // the factor goes from (1, 0) to (0, 1).
        const double nwi = wi - (alpha * wi - beta * wr);
        const double nwr = wr - (alpha * wr + beta * wi);
        wr = nwr;
        wi = nwi;
      }
      h = m;
      continue;
    }
    for (int32_t i = 0; i < n; i += m) {
      double wr = 1.0, wi = 0.0;
      double* re = realOut + i;
      double* im = imagOut + i;
      for (int32_t j = 0; j < h; ++j) {
        const int32_t k = j + h;
        const double tr = wr * re[k] - wi * im[k];
        const double ti = wr * im[k] + wi * re[k];
        re[k] = re[j] - tr;
        im[k] = im[j] - ti;
        re[j] += tr;
        im[j] += ti;
        const double nwi = wi - (alpha * wi - beta * wr);
        const double nwr = wr - (alpha * wr + beta * wi);
        wr = nwr;
        wi = nwi;
      }
    }
    h = m;
  }
}

bool FourierTransform(int32_t n, const double* realIn, const double* imagIn, double* realOut, double* imagOut,
                      double angleNumerator) {
  if (!IsPowerOfTwo(n)) {
    for (int32_t i = 0; i < n && i < 65536; ++i) {
      if (realOut) realOut[i] = 0.0;
      if (imagOut) imagOut[i] = 0.0;
    }
    ReportBadSize(n);
    return false;
  }
  FourierTransformBits(n, NumberOfBitsNeeded(n), realIn, imagIn, realOut, imagOut, angleNumerator);
  return true;
}

bool ForwardFFT(int32_t n, const double* realIn, const double* imagIn, double* realOut, double* imagOut) {
  return FourierTransform(n, realIn, imagIn, realOut, imagOut, kTwoPi);
}

bool InverseFFT(int32_t n, const double* realIn, const double* imagIn, double* realOut, double* imagOut) {
  if (!FourierTransform(n, realIn, imagIn, realOut, imagOut, -kTwoPi)) return false;
  // The forward and inverse passes together multiply by n, so this restores the original level.
  const double inv = 1.0 / n;
  for (int32_t i = 0; i < n; ++i) {
    realOut[i] *= inv;
    imagOut[i] *= inv;
  }
  return true;
}

int32_t FourierRefusalCount() { return gRefusals.load(std::memory_order_relaxed); }
