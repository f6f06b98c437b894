#pragma once
// The stereo output meter without a window: what arrived since the last tick,
// the smoothed levels and falling peaks, their texts, and where the meter
// draws its bars, texts and scale. Levels are tenths of a decibel with 960 as
// the 0 dB mark, as the sound engine delivers them. GUI thread only.

#include <cstdint>
#include <string>

#include "ui/ColorMath.h"
#include "ui/TimeEditModel.h"

class TLevelMeterModel {
 public:
  uint32_t TimerInterval() const { return Interval_; }
  // A value below 20 ms or equal to the current one is ignored; answers whether it was taken.
  bool SetTimerInterval(uint32_t ms);

  // One pair from the engine (tenths of a decibel, 960 = 0 dB).
  void AddLevels(float left, float right);
  // One timer tick: average, rise by an eighth, fall off, let the peaks fall back.
  void Tick();

  uint32_t PendingCount() const { return Count_; }
  float ShownLeft() const { return ShownLeft_; }
  float ShownRight() const { return ShownRight_; }
  float PeakLeft() const { return PeakLeft_; }
  float PeakRight() const { return PeakRight_; }
  // The shown values as whole tenths of a decibel relative to 0 dB.
  int32_t LevelLeftTenths() const { return VL_; }
  int32_t LevelRightTenths() const { return VR_; }
  int32_t PeakLeftTenths() const { return PL_; }
  int32_t PeakRightTenths() const { return PR_; }
  std::string PeakLeftText() const;
  std::string LevelLeftText() const;
  std::string LevelRightText() const;
  // "+" in front when the right peak is 0 dB or more.
  std::string PeakRightText() const;

 private:
  uint32_t Interval_ = 20;
  double SumLeft_ = 0, SumRight_ = 0;
  uint32_t Count_ = 0;
  float MaxLeft_ = 0, MaxRight_ = 0;
  float ShownLeft_ = 0, ShownRight_ = 0, PeakLeft_ = 0, PeakRight_ = 0;
  int32_t VL_ = 0, VR_ = 0, PL_ = 0, PR_ = 0;
};

// The four bars: level bars and the thinner peak bars.
enum TLevelBar { lbLeftLevel, lbRightLevel, lbLeftPeak, lbRightPeak };

// Pixels are exclusive on the right and bottom.
struct TMeterSpan {
  int Left = 0, Right = 0;
  TColor Color = 0;
  bool operator==(const TMeterSpan&) const = default;
};
// What one bar fills for v tenths of a decibel in a bitmap `bitmapWidth`
// wide: the low part and, past the threshold, the high part (Right == Left when none).
struct TMeterBarFill {
  TMeterSpan Low, High;
};
TMeterBarFill MeterBarFill(TLevelBar bar, int bitmapWidth, int barLeft, int32_t v);
// A bar's rectangle in a meter of width w and (odd) height h.
TFieldRect MeterBarRect(TLevelBar bar, int w, int h);
// The side across the bars made odd: h div 2 x 2 + 1.
int MeterOddSide(int side);
// Where a text of the meter starts (canvas height ch, font size fs, width w).
enum TMeterText { mtLeftLabel, mtRightLabel, mtPeakLeft, mtLevelLeft, mtLevelRight, mtPeakRight };
struct TMeterPoint {
  int X = 0, Y = 0;
  bool operator==(const TMeterPoint&) const = default;
};
TMeterPoint MeterTextPoint(TMeterText text, int w, int ch, int fs);
// The scale's tick positions: +9 dB, 0 dB, -9 dB.
struct TMeterScale {
  int X0 = 0, X1 = 0, X2 = 0;
};
TMeterScale MeterScaleOf(int w);
