/*
 * Holds the arithmetic of faders, knobs and level meters, apart from any drawing. For a fader,
 * mouse movement becomes a value in SetPosition, which limits and quantises it; Percent then turns
 * it into the share from which the thumb, knob angle and hot colour are derived. The bar meter
 * gathers levels between timer ticks and shows their average, while the peak meter holds the
 * highest input and lets it decay. The run functions turn a level into coloured stretches of
 * pixels, counted from the top.
 */
#include "ui/FaderModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/NumberHelpers.h"

// ---- fader ---------------------------------------------------------------------------------

void TFaderModel::SetPosition(double v) {
  // A NaN would pass both comparisons below unchanged.
  if (std::isnan(v)) v = MinValue;
  if (v > MaxValue) v = MaxValue;
  else if (v < MinValue) v = MinValue;
  // A step of 0 keeps the clamped value as it is.
  if (StepSize_ != 0 && std::isfinite(StepSize_)) v = RoundToInt(v / StepSize_) * StepSize_;
  // Steps count from zero, not from MinValue: with a step of 3, a value of 10 ends at 9.
  Position_ = v;
}

void TFaderModel::SetStepSize(double s) {
  StepSize_ = std::isfinite(s) ? s : 0;
  // Snaps the current position to the new step at once.
  SetPosition(Position_);
}

void TFaderModel::SetFaderLineScale(float v) {
  if (std::isnan(v)) v = 0;
  // The scale is measured to each side of the centre, so 0.5 already fills the full breadth.
  LineScale_ = std::clamp(v, 0.0f, 0.5f);
}

// Track and ThumbRect divide by this factor, so it must not reach 0; the tick count is a divisor
// as well.
void TFaderModel::SetThumbFactor(int v) { ThumbFactor_ = std::max(1, v); }
void TFaderModel::SetKnobTickCount(int v) { TickCount_ = std::max(1, v); }

double TFaderModel::Percent() const {
  // An empty range would divide by zero.
  if (MaxValue == MinValue) return 0;
  const double p = (Position_ - MinValue) * 100 / (MaxValue - MinValue);
  return std::isfinite(p) ? p : 0;
}

TColor TFaderModel::HotColor(TColor base) const {
  if (HotPosStyle == hsDefault) return base;
  float t = static_cast<float>(Percent() / 100);
  // Distance from the middle, 0 at 50 percent and 1 at either end; 25 percent gives 0.5.
  const float mid = t <= 0.5f ? (0.5f - t) * 2 : (t - 0.5f) * 2;
  switch (HotPosRange) {
    case hrMinMax: break;
    case hrMaxMin: t = 1 - t; break;
    case hrMid: t = mid; break;
    case hrMidFlip: t = 1 - mid; break;
  }
  auto channel = [t](TColor to, TColor from, int shift) {
    const double a = (to >> shift) & 0xFF, b = (from >> shift) & 0xFF;
    // t is the share of HotColorTo: at 0.25, going from 0 to 255, the channel becomes 64.
    return static_cast<TColor>(std::clamp(RoundToInt(t * a + (1 - t) * b), 0, 255)) << shift;
  };
  return channel(HotColorTo, HotColorFrom, 0) | channel(HotColorTo, HotColorFrom, 8) |
         channel(HotColorTo, HotColorFrom, 16);
}

TFaderTrack TFaderModel::Track(int w, int h) const {
  TFaderTrack t;
  const bool vertical = Kind != fkHorzFader;
  if (Style == fdsBitmap) {
    t.End = vertical ? h * 86.0f / 100 : w * 85.0f / 100;
    t.Start = vertical ? h * 3.2345f / 100 : w * 4.0f / 100;
  } else if (Style == fdsDefault) {
    const int side = vertical ? h : w;
    // Leaves the thumb's length free at the end: a side of 100 with a factor of 5 ends the track
    // at 80.
    t.End = static_cast<float>(side - side / ThumbFactor_);
    t.Start = 0;
  }
  return t;
}

TFaderRect TFaderModel::ThumbRect(int w, int h) const {
  const TFaderTrack t = Track(w, h);
  const double p = Percent();
  const bool vertical = Kind != fkHorzFader;
  if (Style == fdsBitmap) {
    if (vertical) {
      // Pixel rows grow downwards, so the percentage is turned round and the maximum sits at the
      // top.
      const int top = RoundToInt((100 - p) * t.Range() / 100 + t.Start);
      return {0, top, w, top + 26};
    }
    const int left = RoundToInt(p * t.Range() / 100 + t.Start);
    return {left, 0, left + 26, h};
  }
  if (Style != fdsDefault) return {};
  if (vertical) {
    const int top = RoundToInt((100 - p) * t.Range() / 100 + t.Start);
    const double half = w * static_cast<double>(FaderThumbScale);
    return {RoundToInt(w / 2.0 - half), top, RoundToInt(w / 2.0 + half), top + h / ThumbFactor_ + 2};
  }
  const int left = RoundToInt(t.Start + t.Range() * p / 100);
  const double half = h * static_cast<double>(FaderThumbScale);
  return {left, RoundToInt(h / 2.0 - half), left + RoundToInt(static_cast<double>(w) / ThumbFactor_),
          RoundToInt(h / 2.0 + half)};
}

TFaderRect TFaderModel::LineRect(int w, int h) const {
  if (Kind == fkHorzFader) {
    const double c = LineScale_ * static_cast<double>(h);
    return {0, RoundToInt(h / 2.0 - c), w, RoundToInt(h / 2.0 + c)};
  }
  const double c = LineScale_ * static_cast<double>(w);
  return {RoundToInt(w / 2.0 - c), 0, RoundToInt(w / 2.0 + c), h};
}

// Runs from -150 degrees at 0 percent through 0 (straight up) at 50 to 150 at 100, clockwise.
double TFaderModel::KnobAngle() const { return 240 - (1 - Percent() / 100) * 300 - 90; }

TFaderPoint TFaderModel::KnobDot(int w, int h) const {
  const double a = KnobAngle() * std::numbers::pi / 180;
  // Both axes use the width, so the dot moves on a circle even when the height differs.
  return {w / 2 + RoundToInt(std::sin(a) * w * 0.4), h / 2 - RoundToInt(std::cos(a) * w * 0.4)};
}

std::vector<std::pair<TFaderPoint, TFaderPoint>> TFaderModel::KnobTickLines(int w, int h) const {
  std::vector<std::pair<TFaderPoint, TFaderPoint>> lines;
  const double step = 300.0 / TickCount_;
  // Stops before 300 degrees: 12 ticks lie 25 degrees apart, from -135 to 140.
  for (int i = 0; i * step < 300; ++i) {
    const double a = (i * step - 135) * std::numbers::pi / 180;
    auto at = [&](double r) {
      return TFaderPoint{w / 2 + RoundToInt(w * std::sin(a) * r), h / 2 - RoundToInt(w * std::cos(a) * r)};
    };
    lines.emplace_back(at(0.3), at(0.5));
  }
  return lines;
}

void TFaderModel::KnobDrag(int lastY, int y) {
  // Without this the stepped branch below would move the value down although the mouse stayed in
  // place.
  if (y == lastY) return;
  const double range = MaxValue - MinValue;
  const double s = StepSize_;
  const int pixels = std::abs(lastY - y);
  if (s == 0) {
    // Unquantised: 1/255 of the range a pixel.
    const double d = range / 255 * pixels;
    SetPosition(lastY > y ? Position_ + d : Position_ - d);
    return;
  }
  double d = range / s / 255 * pixels * s;
  const int w = RoundToInt(s < 0 ? s + 0.5 : s - 0.5);
  if (s - w == 0) d = RoundToInt(d < 0 ? d - 0.5 : d + 0.5);
  // The extra step makes a small drag count. With a range of 10, step 0.5 and position 5, one
  // pixel up rounds back to 5 and then goes to 5.5. SetPosition limits the result.
  if (lastY > y) SetPosition(RoundToInt((Position_ + d) / s) * s + s);
  else SetPosition(RoundToInt((Position_ - d) / s) * s - s);
}

bool TFaderModel::FaderDrag(int x, int y, int grab, int w, int h) {
  const TFaderTrack t = Track(w, h);
  // Nothing can be dragged along an empty track, and the divisions below need a positive range.
  if (!(t.Range() > 0)) return false;
  double e;
  // The grab offset keeps the thumb under the mouse: x 45, grab 5, start 0 and range 80 give 50
  // percent.
  if (Kind == fkHorzFader) e = std::max(0.0, (x - grab - t.Start) * 100.0 / t.Range());
  else e = 100 - (y - grab - t.Start) * 100.0 / t.Range();
  SetPosition(MinValue + (MaxValue - MinValue) * e / 100);
  return true;
}

int TFaderModel::ClickStep(int x, int y, int w, int h) const {
  // A click outside the control gives no step; inside, just the x position against the thumb
  // decides.
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  const TFaderRect r = ThumbRect(w, h);
  if (x < r.Left) return -1;
  if (x >= r.Right) return 1;
  return 0;
}

// ---- bar meter -----------------------------------------------------------------------------

bool TBarMeterModel::SetTimerInterval(uint32_t ms) {
  // The result tells the caller whether the interval changed. Refusing small values also keeps 0
  // from being set, since Tick divides by the interval.
  if (ms < 20 || ms == Interval_) return false;
  Interval_ = ms;
  return true;
}

void TBarMeterModel::AddLevel(float first, float second) {
  // One NaN or infinity would spoil the whole sum, so it counts as a full level of 1.
  Sum1_ += std::isfinite(first) ? first : 1.0f;
  Sum2_ += std::isfinite(second) ? second : 1.0f;
  ++Count_;
}

bool TBarMeterModel::Tick(bool& over) {
  over = false;
  float t1, t2;
  if (Count_ > 0) {
    t1 = Sum1_ / static_cast<float>(Count_);
    t2 = Sum2_ / static_cast<float>(Count_);
  } else {
    // With no new levels and no falloff the shown values stay, and false says so.
    if (!Falloff) return false;
    t1 = Shown1_ * 3 * 0.25f;
    t2 = Shown2_ * 3 * 0.25f;
  }
  if (Falloff) {
    // Falling values are smoothed, rising ones show at once. A longer interval gives the old value
    // less weight: at 50 ms e is 6, so a drop from 1 to 0 shows about 0.86.
    const float e = 300.0f / static_cast<float>(Interval_);
    if (Shown1_ > t1) t1 = (t1 + Shown1_ * e) / (e + 1);
    if (Shown2_ > t2) t2 = (t2 + Shown2_ * e) / (e + 1);
  }
  Shown1_ = t1;
  Shown2_ = t2;
  over = std::fabs(Shown1_) > 1 || std::fabs(Shown2_) > 1;
  // Starts a fresh average for the next tick.
  Sum1_ = Sum2_ = 0;
  Count_ = 0;
  return true;
}

std::vector<TMeterRun> VerticalBarRuns(int h, float v) {
  std::vector<TMeterRun> runs;
  const int full = h - 1;
  if (full <= 0) return runs;
  // Counts the dark rows from the top. With h = 101, a level of 0.9 leaves 10 dark, then red to
  // row 25 and green below.
  const int unlit = RoundToInt((1 - std::fabs(static_cast<double>(v))) * full);
  const int quarter = full / 4;
  auto add = [&](int from, int to, TColor c) {
    // A level above 1 makes unlit negative; the limits keep runs inside the bar and drop empty
    // ones.
    from = std::max(from, 0);
    to = std::min(to, h);
    if (to > from) runs.push_back({from, to, c});
  };
  if (unlit <= full) add(0, unlit, clBlack);
  if (unlit < quarter) {
    add(unlit, quarter, 0x0000FF);
    add(quarter, h, 0x00FF00);
  } else {
    add(unlit, h, 0x00FF00);
  }
  return runs;
}

std::vector<TMeterRun> VerticalLedRuns(int h, float v) {
  std::vector<TMeterRun> runs;
  const int unlit = RoundToInt((1 - std::fabs(static_cast<double>(v))) * h);
  const int quarter = RoundToInt(h * 0.25);
  // Segments are laid from the bottom, 7 rows apart with 5 coloured and 2 left as a gap. With h =
  // 70 and a level of 0.5, five of ten light up.
  for (int y = h; y > 0; y -= 7)
    if (y - 3 > unlit || unlit <= 0) runs.push_back({std::max(0, y - 7), y - 2, y - 3 < quarter ? 0x0000FFu : 0x00FF00u});
  return runs;
}

// ---- peak meter ----------------------------------------------------------------------------

void TVUMeterModel::Input(double x) {
  Input_ = std::isfinite(x) ? std::fabs(x) : kVUFullScale;
  // A new peak replaces the held one at once; lower input lets it shrink by Decay_ per call, and
  // the cut-off ends the tail at exactly 0.
  if (Input_ >= Held_) {
    Held_ = Input_;
  } else if (Held_ > 0) {
    Held_ *= Decay_;
    if (Held_ < 0.000001) Held_ = 0;
  }
}

void TVUMeterModel::Recalculate(int length, bool horizontal, TInputType type) {
  Scale_ = type == itInteger ? length * (1 / kVUFullScale) : 1.0;
  // The division comes first and drops the remainder: a horizontal length of 10 gives 6, not 7.
  Threshold_ = horizontal ? length / 4 * 3 : length / 4;
  Decay_ = 0.999;
}

int TVUMeterModel::LitLength(int length) const {
  const double pct = 100 * Held_ / kVUFullScale;
  if (pct == 0) return 0;
  // Raising a negative length to 0 keeps the upper bound from falling below the lower, which
  // std::clamp requires.
  return std::clamp(RoundToInt(length * pct * 0.01), 0, std::max(length, 0));
}
