#include "cards/effects/FXPhaser1.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/RealTime.h"

namespace FXPhaser1 {

namespace {
// Nearest whole number, halves to the even neighbour.
int64_t RoundHalfEven(double x) {
  if (!(std::fabs(x) < 4.0e15)) return x > 0 ? 4000000000000000LL : (x < 0 ? -4000000000000000LL : 0);
  return static_cast<int64_t>(std::nearbyint(x));
}
}  // namespace

TSynthCardEffect::TSynthCardEffect() {
  Span = 4096;
}

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  // The lines always span 4096 ms; the sweep length is in samples too.
  RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  if (Initialised()) ComputeSweepLength();
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  const int32_t m = kMainPanel, f = kFilterPanel;
  const TEffectParamRow rows[] = {
      {kDry, "Dry Out", "Amount of input signal to mix into the output", 46, 0, 200, 65, 0, 1, m, 140, 36, "Dry", 0},
      {kWet, "Wet Out", "Amount of processed signal to mix into the output", 46, 0, 200, 65, 0, 1, m, 96, 36, "Wet",
       0},
      {kUnit, "Length Unit",
       "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick", 16, 0, 1,
       1, 0, 25, m, 70, 4, "Len Unit", 36},
      {kLength, "Length", "Length of delay buffer . Meaning is variable depending on length unit selection .", 8, 1,
       4096, 90, 0, 1, m, 8, 36, "Len", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 52, 36, "Fbk", 0},
      {kMode, "Mode",
       "When the phaser mode is manual, you can use the controllers to modulate the phase position. Gives it more "
       "synchronicity with tempo.",
       18, 1, 2, 2, 0, 25, m, 332, 100, "Mode", 36},
      {kMin, "Min or Amt", "Min Phase or Manual", 8, 1, 1024, 64, 0, 1, m, 54, 102, "Min", 0},
      {kMax, "Max phase", "Max phase . Highest offset that can be taken from the phase position .", 8, 1, 1024, 64, 0,
       1, m, 100, 102, "Max", 0},
      {kInvert, "Invert", "Inverts the phased samples .", 11, 0, 1, 1, 0, 25, m, 332, 120, "Invert", 36},
      {kRepeat, "Repeat Phaser", "Adds Multiple phase offsets to the phase position.", 8, 0, 4, 0, 0, 1, m, 8, 102,
       "Repeat", 0},
      {kPos1, "Pos1", "Offset from phase position for extra phase 1", 8, 1, 1024, 166, 0, 1, m, 146, 102, "Pos1", 0},
      {kPos1 + 1, "Pos2", "Offset from phase position for extra phase 2", 8, 1, 1024, 332, 0, 1, m, 192, 102, "Pos2",
       0},
      {kPos1 + 2, "Pos3", "Offset from phase position for extra phase 3", 8, 1, 1024, 664, 0, 1, m, 238, 102, "Pos3",
       0},
      {kPos1 + 3, "Pos4", "Offset from phase position for extra phase 4", 8, 1, 1024, 88, 0, 1, m, 284, 102, "Pos4",
       0},
      {kFilterOn, "Filter On/Off", "Turns the filter on or off", 11, 0, 1, 0, 0, 25, f, 66, 24, "Filter Power", 34},
      {kFilterType, "Filter Type", "Filter type", 39, 0, 50, 0, 0, 25, f, 66, 48, "Filter Type", 34},
      {kCutoff, "Cutoff", kCutoffDescription, 49, 10, 16384, 4096, 0, 1, f, 144, 26, "C", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 1, 0, 1, f, 190, 26, "Q", 0},
      {kBandwidth, "Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1, 0, 1, f, 236, 26,
       "B", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::ComputeSweepLength() {
  // At least one sample: the sweep step divides by it.
  SweepLength = std::max<uint32_t>(1u, static_cast<uint32_t>(ParamMsToSamples(kLength, kUnit)));
  ResizePending.store(true);
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  if (index < kBaseParamCount || !IsParamIndex(index)) return;
  const int32_t v = GetParamInt(index);
  static const TFilterParams kFilter{kFilterOn, kFilterType, kCutoff, kQ, kBandwidth};
  if (ApplyFilterParam(kFilter, index, v)) return;
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kUnit: case kLength: ComputeSweepLength(); break;
    case kFeedback: MixValues[2] = v / 127.0; break;  // kept; the processing reads no feedback
    case kMode: AutoMode = v == 2; break;
    case kMin: MinPhase = v; break;
    case kMax: MaxPhase = v; break;
    case kInvert:
      InvertOn = v > 0;
      Polarity = InvertOn ? -1 : 1;
      break;
    case kRepeat: RepeatCount = v; break;
    default:
      if (index >= kPos1 && index < kPos1 + 4) TapOffset[static_cast<size_t>(index - kPos1)] = v;
      break;
  }
}

void TSynthCardEffect::ConvertProgram(int32_t program, int32_t version) {
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TSynthCardEffect::ResizeDelayBuffers() {
  TSynthCardDelay::ResizeDelayBuffers();
  const uint32_t n = Lines.Line(0).N;
  if (n > 0) SweepLength = std::min(SweepLength, n);
  if (SweepCounter >= SweepLength) SweepCounter = 0.0;
}

int32_t TSynthCardEffect::NextOffset() {
  if (!AutoMode) return MinPhase + (MinPhase & 1);
  const int32_t lo = std::min(MinPhase, MaxPhase), hi = std::max(MinPhase, MaxPhase);
  if (SweepUp) {
    SweepCounter += 0.01;
    if (SweepCounter >= SweepLength) {
      SweepUp = false;
      PhasePos = hi;
    }
  } else {
    SweepCounter -= 0.01;
    if (SweepCounter < 0.0) {
      SweepUp = true;
      PhasePos = lo;
    }
  }
  if (lo == hi) return lo;
  PhaseStep = static_cast<double>(hi - lo) / SweepLength / Context->SamplesPerMs;
  if (SweepUp) {
    PhasePos += PhaseStep;
    const int64_t p = RoundHalfEven(PhasePos);
    return static_cast<int32_t>(std::clamp<int64_t>(p + (p & 1), INT32_MIN / 2, INT32_MAX / 2));
  }
  PhasePos -= PhaseStep;
  int64_t p = RoundHalfEven(PhasePos);
  p -= p & 1;
  return p < 1 ? 2 : static_cast<int32_t>(std::min<int64_t>(p, INT32_MAX / 2));
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[0], dry = MixValues[1];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  int64_t w = WritePos;
  const int64_t len = n;
  auto at = [len](int64_t i) {
    i %= len;
    return i < 0 ? i + len : i;
  };
  if (!Sounding) {
    // No source: silence out, and into the lines where it belongs.
    for (int32_t i = 0; i < frames; ++i) {
      out[2 * i] = out[2 * i + 1] = 0.0;
      dl[w] = dr[w] = 0.0;
      if (++w >= len) w = 0;
    }
    WritePos = static_cast<int32_t>(w);
    return;
  }
  const int32_t repeat = RepeatCount >= 1 && RepeatCount <= 4 ? RepeatCount : 0;
  const double pol = Polarity;
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const int64_t p = NextOffset();
    int64_t k = at(w - p);
    double tapL = dl[k], tapR = dr[k];
    for (int32_t j = 0; j < repeat; ++j) {
      const int64_t q = TapOffset[static_cast<size_t>(j)] + (TapOffset[static_cast<size_t>(j)] & 1);
      k = at(w - p - q);
      tapL += dl[k];
      tapR += dr[k];
    }
    if (FilterSwitch) {
      tapL = TFilterPair::Run(Filters.L, tapL);
      tapR = TFilterPair::Run(Filters.R, tapR);
    }
    out[2 * i] = pol * tapL * wet + dry * inL;
    out[2 * i + 1] = pol * tapR * wet + dry * inR;
    dl[w] = inL;
    dr[w] = inR;
    if (++w >= len) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t main = AddPanelBelowTitle(layout, "EchoDelay", 182);
  const int32_t filter = layout.AddPanel("Feedback Filter", main);
  layout.SetPanelRect(filter, 186, layout.Panel(main).Top + 8, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

}  // namespace FXPhaser1
