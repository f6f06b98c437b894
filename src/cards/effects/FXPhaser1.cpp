/*
 * Reads the input back from two ring buffers at a changing distance and mixes it with the dry
 * signal. NextOffset gives the distance for a frame, and ProcessAudio adds up to four taps behind
 * it, filters the sum if asked to and then stores the plain input. ComputeSweepLength sets the
 * sweep length in samples, and ResizeDelayBuffers, run at the start of a block, caps it to the
 * lines' length. WritePos, SweepCounter, SweepUp and PhasePos carry the motion over from block to
 * block.
 */
#include "cards/effects/FXPhaser1.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/RealTime.h"

namespace FXPhaser1 {

namespace {
// Nearest whole number, halves to the even neighbour.
int64_t RoundHalfEven(double x) {
  // The negated test also catches NaN, for which any such comparison is false; it ends up as 0.
  // Larger values are held at 4e15 either way, well inside int64_t, so the cast below stays
  // defined.
  if (!(std::fabs(x) < 4.0e15)) return x > 0 ? 4000000000000000LL : (x < 0 ? -4000000000000000LL : 0);
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
  return static_cast<int64_t>(std::nearbyint(x));
}
}  // namespace

TFXPhaser1::TFXPhaser1() {
  // SetRateContext turns this into samples: at 48 per millisecond it requests 4096 * 48 = 196608.
  Span = 4096;
}

void TFXPhaser1::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  // The lines always span 4096 ms; the sweep length is in samples too.
  RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  // The sweep length is computed from parameters, so it has to wait until the card is initialised.
  if (Initialised()) ComputeSweepLength();
}

void TFXPhaser1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t m = kMainPanel, f = kFilterPanel;
  const TParamRow rows[] = {
      {.Index = kDry, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Percent, .Min = 0, .Max = 200, .Default = 65,
       .Control = kControlKnob, .Panel = m, .X = 140, .Y = 36, .Caption = "Dry"},
      {.Index = kWet, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Percent, .Min = 0, .Max = 200, .Default = 65,
       .Control = kControlKnob, .Panel = m, .X = 96, .Y = 36, .Caption = "Wet"},
      {.Index = kUnit, .Name = "Length Unit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = kControlValueList, .Panel = m, .X = 70, .Y = 4, .Caption = "Len Unit", .Options = kTextRightMiddle},
      {.Index = kLength, .Name = "Length",
       .Description = "Length of delay buffer . Meaning is variable depending on length unit selection .",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 4096, .Default = 90,
       .Control = kControlKnob, .Panel = m, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = kControlKnob, .Panel = m, .X = 52, .Y = 36, .Caption = "Fbk"},
      {.Index = kMode, .Name = "Mode",
       .Description = "When the phaser mode is manual, you can use the controllers to modulate the phase position. Gives it more "
       "synchronicity with tempo.",
       .Kind = TParamKind::ManualAuto, .Unit = TParamUnit::Choice, .Min = 1, .Max = 2, .Default = 2,
       .Control = kControlValueList, .Panel = m, .X = 332, .Y = 100, .Caption = "Mode", .Options = kTextRightMiddle},
      {.Index = kMin, .Name = "Min or Amt", .Description = "Min Phase or Manual",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1024, .Default = 64,
       .Control = kControlKnob, .Panel = m, .X = 54, .Y = 102, .Caption = "Min"},
      {.Index = kMax, .Name = "Max phase",
       .Description = "Max phase . Highest offset that can be taken from the phase position .",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1024, .Default = 64,
       .Control = kControlKnob, .Panel = m, .X = 100, .Y = 102, .Caption = "Max"},
      {.Index = kInvert, .Name = "Invert", .Description = "Inverts the phased samples .",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = kControlValueList, .Panel = m, .X = 332, .Y = 120, .Caption = "Invert", .Options = kTextRightMiddle},
      {.Index = kRepeat, .Name = "Repeat Phaser", .Description = "Adds Multiple phase offsets to the phase position.",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 4, .Default = 0,
       .Control = kControlKnob, .Panel = m, .X = 8, .Y = 102, .Caption = "Repeat"},
      {.Index = kPos1, .Name = "Pos1", .Description = "Offset from phase position for extra phase 1",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1024, .Default = 166,
       .Control = kControlKnob, .Panel = m, .X = 146, .Y = 102, .Caption = "Pos1"},
      {.Index = kPos1 + 1, .Name = "Pos2", .Description = "Offset from phase position for extra phase 2",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1024, .Default = 332,
       .Control = kControlKnob, .Panel = m, .X = 192, .Y = 102, .Caption = "Pos2"},
      {.Index = kPos1 + 2, .Name = "Pos3", .Description = "Offset from phase position for extra phase 3",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1024, .Default = 664,
       .Control = kControlKnob, .Panel = m, .X = 238, .Y = 102, .Caption = "Pos3"},
      {.Index = kPos1 + 3, .Name = "Pos4", .Description = "Offset from phase position for extra phase 4",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 1024, .Default = 88,
       .Control = kControlKnob, .Panel = m, .X = 284, .Y = 102, .Caption = "Pos4"},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = f, .Power = kFilterOn, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .Bandwidth = kBandwidth, .PowerName = "Filter On/Off",
                      .PowerDescription = "Turns the filter on or off"});
  LoadDefaults();
}

// Turns the length parameter into samples, read as milliseconds or ticks according to kUnit, and
// flags a resize. This sets the duration of the sweep, not the size of the lines;
// ResizeDelayBuffers caps the result to that size later.
void TFXPhaser1::ComputeSweepLength() {
  // At least one sample: the sweep step divides by it.
  SweepLength = std::max<uint32_t>(1u, static_cast<uint32_t>(ParamMsToSamples(kLength, kUnit)));
  ResizePending.store(true);
}

void TFXPhaser1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  // Lets through only existing indices of this card; the base call above has handled its own.
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  static const TFilterParams kFilter{kFilterOn, kFilterType, kCutoff, kQ, kBandwidth};
  // True means the index was one of the five filter parameters and needs nothing more.
  if (ApplyFilterParam(kFilter, index, v)) return;
  switch (index) {
    case kUnit: case kLength: ComputeSweepLength(); break;
    case kFeedback: MixValues[kMixFeedback] = v / 127.0; break;  // kept; the processing reads no feedback
    // Mode 1 is manual, where NextOffset uses MinPhase alone and ignores MaxPhase and the sweep.
    case kMode: AutoMode = v == 2; break;
    case kMin: MinPhase = v; break;
    case kMax: MaxPhase = v; break;
    case kInvert:
      InvertOn = v > 0;
      // Multiplies the taps in ProcessAudio, so -1 subtracts them from the dry signal. The member
      // starts at 0, which mutes the wet part until this parameter has been applied.
      Polarity = InvertOn ? -1 : 1;
      break;
    case kRepeat: RepeatCount = v; break;
    default:
      if (index >= kPos1 && index < kPos1 + 4) TapOffset[static_cast<size_t>(index - kPos1)] = v;
      break;
  }
}

void TFXPhaser1::ConvertProgram(int32_t program, int32_t version) {
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TFXPhaser1::ResizeDelayBuffers() {
  TSynthCardDelay::ResizeDelayBuffers();
  const uint32_t n = Lines.Line(0).N;
  // With no line allocated the sweep length stays as it is: a cap of 0 would make NextOffset
  // divide by zero.
  if (n > 0) SweepLength = std::min(SweepLength, n);
  // A shortened sweep can leave the counter beyond its new end, so it starts again from 0.
  if (SweepCounter >= SweepLength) SweepCounter = 0.0;
}

// Must be called once per frame, since it moves the sweep. SweepCounter runs up and down between 0
// and SweepLength and decides the direction, while PhasePos holds the offset itself. Results are
// even in manual mode and while sweeping; with equal limits the value is returned unrounded.
int32_t TFXPhaser1::NextOffset() {
  // An odd value goes up to the next even one: 5 gives 6, 64 stays 64.
  if (!AutoMode) return MinPhase + (MinPhase & 1);
  // The two limits may be set in either order.
  const int32_t lo = std::min(MinPhase, MaxPhase), hi = std::max(MinPhase, MaxPhase);
  if (SweepUp) {
    // A hundredth per frame means that a sweep length of 4800 samples takes about 480000 frames
    // from one turn to the next.
    SweepCounter += 0.01;
    if (SweepCounter >= SweepLength) {
      SweepUp = false;
      // Setting the position to the limit at the turn drops whatever rounding error the many small
      // steps have built up.
      PhasePos = hi;
    }
  } else {
    SweepCounter -= 0.01;
    if (SweepCounter < 0.0) {
      SweepUp = true;
      PhasePos = lo;
    }
  }
  // Tested after the counter has moved, so the direction keeps alternating while the limits are
  // equal.
  if (lo == hi) return lo;
  // Worked out anew for each frame, so changed limits or a new sweep length count at once. Limits
  // 64 and 160 with length 4800 at 48 samples per millisecond give 96 / 4800 / 48, about 0.00042.
  PhaseStep = static_cast<double>(hi - lo) / SweepLength / Context->SamplesPerMs;
  if (SweepUp) {
    PhasePos += PhaseStep;
    const int64_t p = RoundHalfEven(PhasePos);
    // Rising offsets are rounded up to even: 4.6 becomes 5, then 6. The clamp keeps the cast to
    // int32_t in range.
    return static_cast<int32_t>(std::clamp<int64_t>(p + (p & 1), INT32_MIN / 2, INT32_MAX / 2));
  }
  PhasePos -= PhaseStep;
  int64_t p = RoundHalfEven(PhasePos);
  // Falling offsets are rounded down to even: 7.2 becomes 7, then 6. Anything that ends below 1 is
  // read as 2, so a falling sweep never reaches the write position.
  p -= p & 1;
  return p < 1 ? 2 : static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX / 2));
}

void TFXPhaser1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Has to run before the line length and pointers are fetched below, because a resize may change
  // them.
  ResizeDelayBuffers();
  // Set for a block without a source too: the zeros written further down count as output.
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  int64_t w = WritePos;
  const int64_t len = n;
  auto at = [len](int64_t i) {
    i %= len;
    // In C++ the remainder takes the sign of the dividend. With len 1000, w = 10 and an offset of
    // 64, the index -54 becomes 946.
    return i < 0 ? i + len : i;
  };
  if (!Sounding) {
    // No source: silence out, and into the lines where it belongs.
    for (int32_t i = 0; i < frames; ++i) {
      out[2 * i] = out[2 * i + 1] = 0.0;
      dl[w] = dr[w] = 0.0;
      if (++w >= len) w = 0;
    }
    // NextOffset is not called in this branch, so the sweep stands still and resumes from the same
    // point.
    WritePos = static_cast<int32_t>(w);
    return;
  }
  // A count outside 1 to 4 means no extra taps, which also keeps j inside TapOffset.
  const int32_t repeat = RepeatCount >= 1 && RepeatCount <= 4 ? RepeatCount : 0;
  const double pol = Polarity;
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const int64_t p = NextOffset();
    int64_t k = at(w - p);
    double tapL = dl[k], tapR = dr[k];
    for (int32_t j = 0; j < repeat; ++j) {
      const int64_t q = TapOffset[static_cast<size_t>(j)] + (TapOffset[static_cast<size_t>(j)] & 1);
      // Extra taps are measured from the main one: with p = 64 and a tap offset of 166 the read
      // lies 230 frames back.
      k = at(w - p - q);
      tapL += dl[k];
      tapR += dr[k];
    }
    // The filter runs once on the sum of the taps, so its cost does not grow with the repeat
    // count.
    if (FilterSwitch) {
      tapL = TFilterPair::Run(Filters.L, tapL);
      tapR = TFilterPair::Run(Filters.R, tapR);
    }
    out[2 * i] = pol * tapL * wet + dry * inL;
    out[2 * i + 1] = pol * tapR * wet + dry * inR;
    // Stored after the taps are read, so an offset of p finds the input of p frames ago. The taps
    // themselves are not fed back.
    dl[w] = inL;
    dr[w] = inR;
    if (++w >= len) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

void TFXPhaser1::ArrangeEditor(TEffectEditorLayout& layout) {
  // The main panel comes first: its index goes into AddPanel and its Top places the filter panel.
  const int32_t main = AddPanelBelowTitle(layout, "EchoDelay", 182);
  const int32_t filter = layout.AddPanel("Feedback Filter", main);
  layout.SetPanelRect(filter, 186, layout.Panel(main).Top + 8, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

}  // namespace FXPhaser1
