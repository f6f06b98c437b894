/*
 * Distorts a stereo block by driving each channel through one of several waveshaping curves.
 * ProcessStereo adds noise and gain into the work buffers, optionally levels them by a running
 * loudness, then clips, shapes and clips again, with the filters ahead of or behind that stage,
 * and finally mixes with the dry input. ShapeBuffer keeps no state and works in place, while the
 * tracked levels carry over from block to block.
 */
#include "dsp/effects/Distortion.h"

#include <algorithm>
#include <cmath>

#include "base/RealTime.h"
#include "dsp/effects/EffectSupport.h"

namespace {

// Held where every curve's constants stay finite.
constexpr double kMaxParameter = 1000.0;
// Without this cap a large x would drive the powers to infinity, and infinity times a zero sample
// is NaN.
constexpr double kMaxConstant = 1.0e250;

template <class F>
void MapEach(int32_t count, const double* s, double* d, F f) {
  for (int32_t i = 0; i < count; ++i) d[i] = f(s[i]);
}

}  // namespace

void ShapeBuffer(int32_t count, const double* source, double* destination, uint8_t curve, double x) {
  if (std::isnan(x)) x = 0.0;
  // The setters keep drive within 0 to 1, but volume tracking of type 2 can multiply it by nearly
  // 1000.
  x = std::clamp(x, -kMaxParameter, kMaxParameter);
  const double x2 = x * x;
  const double x3 = x2 * x;
  switch (curve) {
    case 1: {
      // The threshold falls from 1 at x = 0 to 0.25 at x = 0.5 and 1/256 at x = 1. For large x it
      // underflows to 0, hence the guard on the division.
      const double t = std::exp2(-8.0 * x2);
      MapEach(count, source, destination, [t](double v) {
        if (std::fabs(v) <= t) return t > 0.0 ? v / t : 0.0;
        return v > t ? 1.0 : -1.0;
      });
      break;
    }
    case 2: {
      const double a = 32.0 * x3 + 0.0001;
      // Below a quarter wave the result is scaled so that an input of 1 gives 1; beyond that the
      // sine reaches its own peak and needs no scaling.
      const double n = a < 1.57 ? std::sin(a) : 1.0;
      MapEach(count, source, destination, [a, n](double v) { return n != 0.0 ? std::sin(a * v) / n : 0.0; });
      break;
    }
    case 3: {
      const double a = 32.0 * x2 + 0.0001;
      const double n = a < 1.0 ? std::sin(a) + 0.1 : 1.1;
      MapEach(count, source, destination, [a, n](double v) { return std::sin(v * (a + 0.1 - a * v)) / n; });
      break;
    }
    case 4: {
      const double q = x2 + 0.000001;
      // Rounds to the nearest multiple of q: at x = 0.5 the step is about 0.25 and 0.3 becomes
      // 0.25. The small constant keeps the division valid at x = 0.
      MapEach(count, source, destination, [q](double v) { return q * std::floor(v / q + 0.5); });
      break;
    }
    case 5: {
      const double t = std::min(std::pow(10.0, 3.0 * x2) - 1.0 + 0.001, kMaxConstant);
      const double a = std::atan(t);
      MapEach(count, source, destination, [t, a](double v) { return a != 0.0 ? std::atan(t * v) / a : 0.0; });
      break;
    }
    case 6: {
      const double a = 32.0 * x3 + 0.0001;
      const double n = a < 1.0 ? std::sin(a) : 1.0;
      // asin(sin(d)) follows d up to pi / 2 and then folds back, so d = 3.2 gives about -0.058.
      MapEach(count, source, destination, [a, n](double v) { return n != 0.0 ? std::asin(std::sin(a * v)) / n : 0.0; });
      break;
    }
    case 7: {
      const double b = std::min(std::pow(5.0, x2) - 1.0 + 0.5, kMaxConstant);
      MapEach(count, source, destination, [b](double v) {
        // At x = 0, b is 0.5, and the factor just under 1 keeps a full-scale sample short of the
        // wrap at 0.5.
        const double w = b * v * 0.9999;
        const double y = 1.6 * (w - std::floor(w + 0.5));
        return std::isfinite(y) ? y : 0.0;
      });
      break;
    }
    case 8: {
      const double t = std::exp2(-8.0 * x2);
      MapEach(count, source, destination, [t](double v) { return v >= -t ? 2.0 * v : -t; });
      break;
    }
    case 9: {
      const double t = std::exp2(-8.0 * x2);
      MapEach(count, source, destination, [t](double v) { return v > t ? t : 2.0 * v; });
      break;
    }
    case 10: {
      const double a = 30.0 * x3 + 0.001;
      const double n = a < 0.3 ? a : 1.0;
      MapEach(count, source, destination, [a, n](double v) {
        const double d = a * v;
        // The cubic is zero at -2, 0 and 1, so the muted ranges outside join it without a jump.
        return (d > -2.0 && d < 1.0 && n != 0.0) ? d * (1.0 - d) * (d + 2.0) / n : 0.0;
      });
      break;
    }
    case 11: {
      const double a = 32.0 * x3 + 0.0001;
      const double n = a < 1.0 ? (1.0 + a) * a * 0.5 : 1.0;
      MapEach(count, source, destination, [a, n](double v) {
        const double d = a * v;
        // d * (1 - d) is -1 at 1.618034 and -2 at -1, so with n = 1 the flat parts meet the curve.
        if (d >= 1.618034) return -1.0;
        if (d <= -1.0) return -2.0;
        return n != 0.0 ? d * (1.0 - d) / n : 0.0;
      });
      break;
    }
    case 12: {
      // A dead zone: t is 0 at x = 0 and 7/64 at x = 0.5. Louder samples are moved towards zero by
      // t, so the output starts from 0 at the edge.
      const double t = std::min((std::exp2(6.0 * x) - 1.0) / 64.0, kMaxConstant);
      MapEach(count, source, destination, [t](double v) {
        if (std::fabs(v) <= t) return 0.0;
        return v > t ? v - t : v + t;
      });
      break;
    }
    case 13:
      MapEach(count, source, destination, [x, x2](double v) { return std::fabs(v) <= 1.0 - x ? x2 * v : 4.0 * x * v * v; });
      break;
    case 14:
      MapEach(count, source, destination, [x](double v) {
        const double w = 1.2 * v;
        // At x = 0.5 an input of 0.5 gives 0.6 and -0.5 gives 0.3, so both halves come out
        // positive.
        double y = w >= x ? 2.0 * x * w : -x * w;
        if (y < -1.5) y = -2.0;
        return y;
      });
      break;
    case 15:
      MapEach(count, source, destination, [x](double v) {
        double y = std::fabs(v) <= 1.0 - x ? v * v * v : x * std::fabs(v) * v;
        if (std::fabs(y) > 3.0 * x) y *= 0.1;
        return y;
      });
      break;
    case 16: {
      const double a = 20.0 * x3 + 0.0001;
      MapEach(count, source, destination, [a](double v) {
        const double d = a * v;
        if (!(std::fabs(d) < 1.0)) return 0.0;
        double y = 3.0 * (d - d * d * d);
        if (a < 1.0 && a != 0.0) y /= a;
        return y > 10.0 ? 10.0 : y;
      });
      break;
    }
    // Reached by curve 0 and those above 16. The curve is an S shape divided by its value at full
    // scale, so 1 maps to 1 until a passes 10, where the limit 0.5 is used.
    default: {
      const double a = 80.0 * x2 * x3 + 0.0001;
      const double n = a <= 10.0 ? 0.5 - 1.0 / (std::exp(a) + 1.0) : 0.5;
      MapEach(count, source, destination, [a, n](double v) {
        const double d = std::clamp(a * v, -10.0, 10.0);
        return n != 0.0 ? (0.5 - 1.0 / (std::exp(d) + 1.0)) / n : 0.0;
      });
      break;
    }
  }
}

// ---- block ------------------------------------------------------------------------

TDistortion::TDistortion()
    : FilterLeft1(std::make_unique<TDSPMultiFilter>()),
      FilterLeft2(std::make_unique<TDSPMultiFilter>()),
      FilterRight1(std::make_unique<TDSPMultiFilter>()),
      FilterRight2(std::make_unique<TDSPMultiFilter>()) {}

TDistortion::~TDistortion() = default;

void TDistortion::SetRateContext(TDSPRateContext* given) {
  // Comes first because the filters below are handed the Context that it leaves.
  TDSPStereoEffect::SetRateContext(given);
  LevelLeft = LevelRight = 0.0;
  for (TDSPMultiFilter* f : {FilterLeft1.get(), FilterLeft2.get(), FilterRight1.get(), FilterRight2.get()}) {
    f->ShareRateContext();
    f->SetRateContext(Context);
  }
}

void TDistortion::SetSurround(double x) {
  if (x != Surround && fx::ClampInto(x, 0.0, 1.0)) Surround = x;
}
void TDistortion::SetDriveLeft(double x) {
  if (x != DriveLeft && fx::ClampInto(x, 0.0, 1.0)) DriveLeft = x;
}
void TDistortion::SetDriveRight(double x) {
  if (x != DriveRight && fx::ClampInto(x, 0.0, 1.0)) DriveRight = x;
}
void TDistortion::SetVolumeTrackAmount(double x) {
  if (x != VolumeTrackAmount && fx::ClampInto(x, 0.0, 1.0)) VolumeTrackAmount = x;
}
void TDistortion::SetVolumeTrackType(int32_t type) { VolumeTrackType = static_cast<uint8_t>(type); }
void TDistortion::SetTypeLeft(int32_t type) {
  TypeLeft = static_cast<uint8_t>(type);
  // Checked after the cast, since 256 also becomes 0.
  if (TypeLeft == 0) TypeLeft = 1;
}
void TDistortion::SetTypeRight(int32_t type) {
  TypeRight = static_cast<uint8_t>(type);
  if (TypeRight == 0) TypeRight = 1;
}
void TDistortion::SetClipThreshold(double x) {
  // An infinite threshold is accepted and simply never clips, while the level must be finite
  // because it is written into the samples.
  if (!std::isnan(x)) ClipThreshold = x;
}
void TDistortion::SetClipLevel(double x) {
  if (std::isfinite(x)) ClipLevel = x;
}

void TDistortion::FilterStep() {
  if (LeftFilter1On) FilterLeft1->ProcessBuffer(WorkLeft);
  if (LeftFilter2On) FilterLeft2->ProcessBuffer(WorkLeft);
  if (RightFilter1On) FilterRight1->ProcessBuffer(WorkRight);
  if (RightFilter2On) FilterRight2->ProcessBuffer(WorkRight);
}

void TDistortion::Clip(bool afterShaping) {
  // Modes 1 and 3 act before shaping, 2 and 4 after it, so at most one of the two calls per block
  // does anything. In modes 1 and 2 a negative peak also becomes +level: with threshold 0.8 and
  // level 0.5, -0.9 turns into 0.5.
  const uint8_t oneSided = afterShaping ? 2 : 1;
  const uint8_t symmetric = afterShaping ? 4 : 3;
  const double t = ClipThreshold, level = ClipLevel;
  const int32_t f = Frames();
  if (ClipMode == oneSided) {
    for (double* w : {WorkLeft, WorkRight})
      for (int32_t i = 0; i < f; ++i)
        if (std::fabs(w[i]) > t) w[i] = level;
  } else if (ClipMode == symmetric) {
    for (double* w : {WorkLeft, WorkRight})
      for (int32_t i = 0; i < f; ++i) {
        if (w[i] > t)
          w[i] = level;
        else if (w[i] < -t)
          w[i] = -level;
      }
  }
}

void TDistortion::ProcessStereo(double* left, double* right) {
  ZARVO_REALTIME_SCOPE();
  if (!HasWorkBuffers()) {
    PassDry(left, right);
    return;
  }
  const int32_t f = Frames();
  const double* n = Noise();
  // Drive 0 gives a gain of about 0.67, 32/127 gives 1 and drive 1 gives about 3.33.
  double gL = std::pow(5.0, (127.0 * DriveLeft - 32.0) / 127.0);
  double gR = std::pow(5.0, (127.0 * DriveRight - 32.0) / 127.0);
  if (Flip) {
    gL = -gL;
    gR = -gR;
  }
  gL *= InputGain;
  gR *= InputGain;
  double sumL = 0.0, sumR = 0.0;
  for (int32_t i = 0; i < f; ++i) {
    const double uL = n[i] + left[i];
    const double uR = n[i] + right[i];
    WorkLeft[i] = uL * gL;
    WorkRight[i] = uR * gR;
    // Summed before the gain, so the tracked level does not depend on drive, flip or input gain.
    sumL += std::fabs(uL);
    sumR += std::fabs(uR);
  }
  double xL = DriveLeft, xR = DriveRight;
  double nL = 1.0, nR = 1.0;
  const bool tracking = VolumeTrackType >= 1 && VolumeTrackType <= 3;
  if (tracking && f > 0) {
    LevelLeft = (sumL / f + LevelLeft) * 0.5;
    LevelRight = (sumR / f + LevelRight) * 0.5;
    // A NaN input must not stick in the running level.
    if (!std::isfinite(LevelLeft)) LevelLeft = 0.0;
    if (!std::isfinite(LevelRight)) LevelRight = 0.0;
    // Near silence the factor is 0 rather than a huge boost. At level 0.25 and amount 0.5 the gain
    // becomes 0.5 + 4 * 0.5 = 2.5.
    const double kL = LevelLeft > 0.001 ? 1.0 / LevelLeft : 0.0;
    const double kR = LevelRight > 0.001 ? 1.0 / LevelRight : 0.0;
    nL = (1.0 - VolumeTrackAmount) + kL * VolumeTrackAmount;
    nR = (1.0 - VolumeTrackAmount) + kR * VolumeTrackAmount;
    if (VolumeTrackType == 2) {
      // Type 2 leaves the samples alone and moves the curve parameter instead; types 1 and 3 scale
      // the samples.
      xL = nL * DriveLeft;
      xR = nR * DriveRight;
    } else {
      for (int32_t i = 0; i < f; ++i) {
        WorkLeft[i] *= nL;
        WorkRight[i] *= nR;
      }
    }
  }
  if (PreFilter) FilterStep();
  Clip(false);
  ShapeBuffer(f, WorkLeft, WorkLeft, TypeLeft, xL);
  ShapeBuffer(f, WorkRight, WorkRight, TypeRight, xR);
  Clip(true);
  if (!PreFilter) FilterStep();
  if (tracking && VolumeTrackType == 3) {
    // Type 3 undoes the levelling after shaping, which restores the dynamics. The gain is 0 when
    // the amount is 1 and the level is near silence, hence the test.
    const double rL = nL != 0.0 ? 1.0 / nL : 0.0;
    const double rR = nR != 0.0 ? 1.0 / nR : 0.0;
    for (int32_t i = 0; i < f; ++i) {
      WorkLeft[i] *= rL;
      WorkRight[i] *= rR;
    }
  }
  const double s = Surround;
  for (int32_t i = 0; i < f; ++i) {
    // Both channels are read before mixing because each output uses the two of them: surround 0.5
    // gives the same average on both sides and 1 swaps them.
    const double a = WorkLeft[i], b = WorkRight[i];
    left[i] = DryLeft * left[i] + WetLeft * (a + (b - a) * s);
    right[i] = DryRight * right[i] + WetRight * (b + (a - b) * s);
  }
}
