#pragma once
// The arithmetic of the fader and knob control and of the two small meters,
// without a window: the position rule, track and thumb geometry, knob drags,
// the hot colour, the bar meter's tick and the peak meter's hold. GUI thread.

#include <cstdint>
#include <vector>

#include "ui/ColorMath.h"

enum TFaderKind : uint8_t { fkVertFader, fkHorzFader, fkKnob };
enum TFaderDrawStyle : uint8_t { fdsBitmap, fdsOwner, fdsDefault };
enum THotPosStyle : uint8_t { hsDefault, hsHotGlow };
enum THotPosRange : uint8_t { hrMinMax, hrMaxMin, hrMid, hrMidFlip };
enum THotPosParts : uint8_t { hpBase, hpTop, hpBaseAndTop };

// Left/top inclusive, right/bottom exclusive.
struct TFaderRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
  bool operator==(const TFaderRect&) const = default;
};
struct TFaderPoint {
  int X = 0, Y = 0;
  bool operator==(const TFaderPoint&) const = default;
};
// Where the thumb travels: from Start over Range pixels.
struct TFaderTrack {
  float Start = 0, End = 0;
  float Range() const { return End - Start; }
};

class TFaderModel {
 public:
  double MinValue = 0, MaxValue = 100;
  TFaderKind Kind = fkVertFader;
  TFaderDrawStyle Style = fdsBitmap;
  THotPosStyle HotPosStyle = hsDefault;
  THotPosRange HotPosRange = hrMinMax;
  THotPosParts HotPosParts = hpBase;
  TColor HotColorFrom = clBlack, HotColorTo = 0x0000FF;
  float FaderThumbScale = 0.48f, KnobTopOffset = 0.5f;

  double Position() const { return Position_; }
  // Clamps to the range (a value that is not a number becomes the minimum),
  // then quantises by the step unless the step is 0.
  void SetPosition(double v);
  double StepSize() const { return StepSize_; }
  // Stored, then the current position runs through the rule again.
  void SetStepSize(double s);
  float FaderLineScale() const { return LineScale_; }
  void SetFaderLineScale(float v);  // clamped to 0..0.5
  // Both divide pixel sizes: kept at 1 or more.
  int ThumbFactor() const { return ThumbFactor_; }
  void SetThumbFactor(int v);
  int KnobTickCount() const { return TickCount_; }
  void SetKnobTickCount(int v);

  // 0..100 along the range; 0 when the range is empty.
  double Percent() const;
  // The base colour, or with the glow a blend of the hot colours by the position.
  TColor HotColor(TColor base) const;

  // Track of a w x h control (nothing for the owner-drawn style).
  TFaderTrack Track(int w, int h) const;
  // The thumb where the position puts it (both drawn styles).
  TFaderRect ThumbRect(int w, int h) const;
  // The default style's track line across the middle.
  TFaderRect LineRect(int w, int h) const;
  // The knob's dot: -150 degrees at the minimum, +150 at the maximum.
  double KnobAngle() const;
  TFaderPoint KnobDot(int w, int h) const;
  // The optional tick marks of the knob face: pairs of line ends.
  std::vector<std::pair<TFaderPoint, TFaderPoint>> KnobTickLines(int w, int h) const;

  // A knob moved from lastY to y: at least one step per move, plus 1/255 of the range a pixel.
  void KnobDrag(int lastY, int y);
  // A grabbed fader moved to (x, y); grab: offset of the grab point from the thumb's leading edge.
  // Nothing over an empty track; answers whether the position was set.
  bool FaderDrag(int x, int y, int grab, int w, int h);
  // A click at x beside the thumb: -1 left of it, +1 right of it, 0 on it or outside.
  int ClickStep(int x, int y, int w, int h) const;

 private:
  double Position_ = 0, StepSize_ = 1;
  float LineScale_ = 0.25f;
  int ThumbFactor_ = 15, TickCount_ = 10;
};

// ---- the two-channel bar meter -------------------------------------------------------------

// Events of the bar meter.
constexpr int32_t kMeterEventOver = 12345;  // a channel above full scale
constexpr int32_t kMeterEventFault = 99;

class TBarMeterModel {
 public:
  bool Falloff = true;
  uint32_t TimerInterval() const { return Interval_; }
  // Below 20 ms or unchanged: ignored; answers whether it was taken.
  bool SetTimerInterval(uint32_t ms);
  // One pair, 1.0 = full scale; a value that is not finite counts as full scale.
  void AddLevel(float first, float second);
  // One tick: answers whether the meter draws; over is set when a channel passed full scale.
  bool Tick(bool& over);
  float Shown1() const { return Shown1_; }
  float Shown2() const { return Shown2_; }
  uint32_t Count() const { return Count_; }

 private:
  uint32_t Interval_ = 20;
  float Sum1_ = 0, Sum2_ = 0, Shown1_ = 0, Shown2_ = 0;
  uint32_t Count_ = 0;
};

// A span of a bar: [From, To) along its length, in a colour.
struct TMeterRun {
  int From = 0, To = 0;
  TColor Color = 0;
  bool operator==(const TMeterRun&) const = default;
};
// A vertical bar of height h for shown level v: black from the top, then red above the
// top quarter mark and green below it (runs in top-down order, empty ones left out).
std::vector<TMeterRun> VerticalBarRuns(int h, float v);
// The lit segments of a vertical LED column of height h: segment bottoms (y) and colours.
// A level at or above full scale lights every segment.
std::vector<TMeterRun> VerticalLedRuns(int h, float v);

// ---- the one-channel peak meter ------------------------------------------------------------

class TVUMeterModel {
 public:
  enum TInputType : uint8_t { itInteger, itDouble };
  // |x| rises the hold at once; a lower value lets it decay; a value that is not finite counts as full scale.
  void Input(double x);
  double InputValue() const { return Input_; }
  double HeldPeak() const { return Held_; }
  // Scale and colour marks for a meter of that length.
  void Recalculate(int length, bool horizontal, TInputType type);
  int ColorThreshold() const { return Threshold_; }
  // Pixels lit of a meter of that length (the full scale is 32767).
  int LitLength(int length) const;

 private:
  double Input_ = 0, Held_ = 0, Decay_ = 0.999, Scale_ = 0;
  int Threshold_ = 0;
};
constexpr double kVUFullScale = 32767.0;
