/*
 * Turns a stream of stereo level pairs into smoothed bar values, falling peaks and pixel
 * positions. AddLevels only gathers sums, a count and maxima; Tick consumes them, updates the
 * shown floats, derives the whole tenths that the texts print and empties the gatherers. The free
 * functions hold no state and compute the drawing geometry from sizes and a value.
 */
#include "ui/LevelMeterModel.h"

#include <algorithm>

#include "base/NumberHelpers.h"
#include "ui/TextFormatting.h"

bool TLevelMeterModel::SetTimerInterval(uint32_t ms) {
  // The floor of 20 also keeps the divisor in Tick away from zero.
  if (ms < 20 || ms == Interval_) return false;
  Interval_ = ms;
  return true;
}

void TLevelMeterModel::AddLevels(float left, float right) {
  SumLeft_ += left;
  SumRight_ += right;
  ++Count_;
  if (left > MaxLeft_) MaxLeft_ = left;
  if (right > MaxRight_) MaxRight_ = right;
}

void TLevelMeterModel::Tick() {
  double l, r;
  if (Count_ > 0) {
    l = SumLeft_ / Count_;
    r = SumRight_ / Count_;
    // A rise moves one eighth of the way per tick.
    if (ShownLeft_ < l) l = (SumLeft_ / Count_ + 7.0 * ShownLeft_) * 0.125;
    if (ShownRight_ < r) r = (SumRight_ / Count_ + 7.0 * ShownRight_) * 0.125;
  } else {
    // With no input a level aims at three quarters of itself, and the fall-off below slows that
    // further.
    l = ShownLeft_ * 3 * 0.25;
    r = ShownRight_ * 3 * 0.25;
  }
  // The old value weighs d against 1 for the target, so a longer interval falls further per tick.
  // At 20 ms d is 15, and a level of 960 with a target of 800 becomes (800 + 14400) / 16 = 950.
  const double d = 300.0 / Interval_;
  if (ShownLeft_ > l) l = (l + ShownLeft_ * d) / (d + 1);
  if (ShownRight_ > r) r = (r + ShownRight_ * d) / (d + 1);
  // A maximum at or above the peak replaces it at once; only a lower one goes through the
  // fall-off.
  double ml = MaxLeft_, mr = MaxRight_;
  if (ml < PeakLeft_) ml = (ml + PeakLeft_ * d) / (d + 1);
  if (mr < PeakRight_) mr = (mr + PeakRight_ * d) / (d + 1);
  ShownLeft_ = static_cast<float>(l);
  ShownRight_ = static_cast<float>(r);
  PeakLeft_ = static_cast<float>(ml);
  PeakRight_ = static_cast<float>(mr);
  VL_ = RoundToInt(ShownLeft_ - 960.0);
  VR_ = RoundToInt(ShownRight_ - 960.0);
  PL_ = RoundToInt(PeakLeft_ - 960.0);
  PR_ = RoundToInt(PeakRight_ - 960.0);
  SumLeft_ = SumRight_ = 0;
  Count_ = 0;
  MaxLeft_ = MaxRight_ = 0;
}

std::string TLevelMeterModel::PeakLeftText() const { return TenthsToText(PL_); }
std::string TLevelMeterModel::LevelLeftText() const { return TenthsToText(VL_); }
std::string TLevelMeterModel::LevelRightText() const { return TenthsToText(VR_); }
std::string TLevelMeterModel::PeakRightText() const { return (PR_ >= 0 ? "+" : "") + TenthsToText(PR_); }

TMeterBarFill MeterBarFill(TLevelBar bar, int bitmapWidth, int barLeft, int32_t v) {
  const bool level = bar == lbLeftLevel || bar == lbRightLevel;
  const TColor low = level ? 0x06E0AA : 0x03B077, high = level ? 0x15F0F0 : 0x05C0AA;
  const int a = bitmapWidth - barLeft - 46;
  const int t = RoundToInt(a * 0.742);
  // In a 613 pixel bitmap with barLeft 20, a is 547 and t is 406. Then v = 0 gives n = 500, so the
  // low part ends at 426 and the high part at 520.
  const int n = RoundToInt(a * 500.0 / 547.0 * (v + 963) / 963.0);
  TMeterBarFill f;
  f.Low.Color = low;
  f.High.Color = high;
  f.Low.Left = barLeft;
  if (n > t) {
    f.Low.Right = barLeft + t;
    f.High.Left = barLeft + t;
    f.High.Right = barLeft + n;
  } else {
    // One pixel stays filled even when n is zero or negative.
    f.Low.Right = std::max(barLeft + n, barLeft + 1);
    f.High.Left = f.High.Right = f.Low.Right;
  }
  return f;
}

TFieldRect MeterBarRect(TLevelBar bar, int w, int h) {
  const int left = 20, right = w - 30;
  int top = 0, bottom = 0;
  switch (bar) {
    case lbLeftPeak: top = 6; bottom = h / 4 - 1; break;
    // Dividing before multiplying decides the pixel: h = 101 gives 42 here, not 43.
    case lbLeftLevel: top = h / 4; bottom = h / 7 * 3; break;
    case lbRightLevel: top = h - h / 7 * 3; bottom = h - h / 4; break;
    case lbRightPeak: top = h - h / 4 + 1; bottom = h - 5; break;
  }
  return {left, top, right - left, bottom - top};
}

int MeterOddSide(int side) { return side / 2 * 2 + 1; }

TMeterPoint MeterTextPoint(TMeterText text, int w, int ch, int fs) {
  const int x = w - 36;
  switch (text) {
    case mtLeftLabel: return {6, ch / 4 - (fs / 4) * 3};
    case mtRightLabel: return {6, 3 * ch / 4 - (fs / 4) * 5};
    case mtPeakLeft: return {x, ch / 20 - fs / 4};
    case mtLevelLeft: return {x, 3 * ch / 10 - fs / 4};
    case mtLevelRight: return {x, ch - 2 * fs - (3 * ch / 10 - fs / 4)};
    case mtPeakRight: return {x, ch - 2 * fs - (ch / 20 - fs / 4)};
  }
  return {};
}

TMeterScale MeterScaleOf(int w) {
  TMeterScale s;
  s.X0 = w - 47;
  s.X1 = 20 + RoundToInt((s.X0 - 20) * 0.915);
  s.X2 = 20 + RoundToInt((s.X0 - 20) * 0.828);
  return s;
}
