// The plug-in base's block operations over one 1-ms slice. The mono ones run
// in groups of four frames and then the rest; the results equal a plain loop.
#include "plugin/DSPBasePlugin.h"

// Adds src to dst, so dst must already hold valid samples. The grouped loop stops once fewer than
// four frames remain: with n = 46 it ends at i = 44, and the loop after it does frames 44 and 45.
void TDSPBasePlugin::MixBlock(const double* src, double* dst) const {
  const int32_t n = SliceFrames();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] += src[i];
    dst[i + 1] += src[i + 1];
    dst[i + 2] += src[i + 2];
    dst[i + 3] += src[i + 3];
  }
  for (; i < n; ++i) dst[i] += src[i];
}

// g scales only what is added; the samples already in dst keep their level.
void TDSPBasePlugin::MixBlockScaled(const double* src, double* dst, double g) const {
  const int32_t n = SliceFrames();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    dst[i] += g * src[i];
    dst[i + 1] += g * src[i + 1];
    dst[i + 2] += g * src[i + 2];
    dst[i + 3] += g * src[i + 3];
  }
  for (; i < n; ++i) dst[i] += g * src[i];
}

// Left and right samples alternate in both buffers, so each must hold twice the slice's frame
// count.
void TDSPBasePlugin::MixStereoBlock(const double* src, double* dst) const {
  const int32_t n = 2 * SliceFrames();
  for (int32_t k = 0; k < n; ++k) dst[k] += src[k];
}

void TDSPBasePlugin::MixMonoToStereo(const double* src, double* dst, double g) const {
  const int32_t n = SliceFrames();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int32_t k = i; k < i + 4; ++k) {
      const double p = g * src[k];
      dst[2 * k] += p;
      dst[2 * k + 1] += p;
    }
  for (; i < n; ++i) {
    const double p = g * src[i];
    dst[2 * i] += p;
    dst[2 * i + 1] += p;
  }
}

// Frame i gets the gain start + i * step, so end itself is not reached and a following slice can
// begin with it without repeating a value. From 0 to 1 over n = 4 the gains are 0, 0.25, 0.5 and
// 0.75.
void TDSPBasePlugin::MixMonoToStereoRamp(const double* src, double* dst, double start, double end) const {
  const int32_t n = SliceFrames();
  // An empty slice must leave before the division by n.
  if (n <= 0) return;
  const double step = (end - start) / n;
  double g = start;
  for (int32_t i = 0; i < n; ++i) {
    const double p = g * src[i];
    dst[2 * i] += p;
    dst[2 * i + 1] += p;
    g += step;
  }
}

// Overwrites dst, so its earlier contents do not matter here, unlike in the Mix methods.
void TDSPBasePlugin::SetMonoToStereo(const double* src, double* dst, double g) const {
  const int32_t n = SliceFrames();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int32_t k = i; k < i + 4; ++k) dst[2 * k] = dst[2 * k + 1] = g * src[k];
  for (; i < n; ++i) dst[2 * i] = dst[2 * i + 1] = g * src[i];
}

void TDSPBasePlugin::SetMonoToStereoRamp(const double* src, double* dst, double start, double end) const {
  const int32_t n = SliceFrames();
  if (n <= 0) return;
  const double step = (end - start) / n;
  double g = start;
  for (int32_t i = 0; i < n; ++i) {
    dst[2 * i] = dst[2 * i + 1] = g * src[i];
    g += step;
  }
}

// Moves dst towards src by the fraction f: 0 leaves dst alone, 1 gives src up to rounding. With
// dst = 2, src = 6 and f = 0.25 the result is 3.
void TDSPBasePlugin::BlendBlock(double* dst, const double* src, double f) const {
  const int32_t n = SliceFrames();
  int32_t i = 0;
  for (; i + 4 <= n; i += 4)
    for (int32_t k = i; k < i + 4; ++k) dst[k] += (src[k] - dst[k]) * f;
  for (; i < n; ++i) dst[i] += (src[i] - dst[i]) * f;
}

void TDSPBasePlugin::MixPairToStereo(double* dst, const double* left, const double* right) const {
  const int32_t n = SliceFrames();
  for (int32_t i = 0; i < n; ++i) {
    dst[2 * i] += left[i];
    dst[2 * i + 1] += right[i];
  }
}

void TDSPBasePlugin::MixStereoToPair(const double* src, double* left, double* right) const {
  const int32_t n = SliceFrames();
  for (int32_t i = 0; i < n; ++i) {
    left[i] += src[2 * i];
    right[i] += src[2 * i + 1];
  }
}

// The one gain applies to both sides, although g stands between the two outputs in the parameter
// list.
void TDSPBasePlugin::MixStereoToPairScaled(const double* src, double* left, double g, double* right) const {
  const int32_t n = SliceFrames();
  for (int32_t i = 0; i < n; ++i) {
    left[i] += g * src[2 * i];
    right[i] += g * src[2 * i + 1];
  }
}

void TDSPBasePlugin::ScalePair(double* a, double* b, double g) const {
  const int32_t n = SliceFrames();
  for (int32_t i = 0; i < n; ++i) {
    a[i] = g * a[i];
    b[i] = g * b[i];
  }
}
