/*
 * Writes both channels into the delay base's lines, reads each back its own distance behind and
 * mixes the result with the input. ComputeDelays turns the Shift and Amt knobs into the two
 * distances in samples, and runs again when either knob or the rate changes. ProcessAudio calls
 * ResizeDelayBuffers before it takes the line length, so the indices are worked out for the line
 * as it then stands.
 */
#include "cards/effects/FXShift1.h"

#include <cmath>

#include "base/RealTime.h"

namespace FXShift1 {

TFXShift1::TFXShift1() {
  // In milliseconds, one more than the longest delay: a delay equal to the line length would wrap
  // onto the sample just written.
  Span = 65;
}

void TFXShift1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = kPanel;
  const TParamRow rows[] = {
      WetOutRow(kWet, p, 8, 36, 65),
      DryOutRow(kDry, p, 56, 36, 65),
      {.Index = kShift, .Name = "Shift", .Description = "Shift time",
       .Kind = TParamKind::Pan127, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Control = 1, .Panel = p, .X = 104, .Y = 36, .Caption = "Shift"},
      {.Index = kAmt, .Name = "Amt", .Description = "To get really small phase shifts",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 100, .Default = 100,
       .Control = 1, .Panel = p, .X = 152, .Y = 36, .Caption = "Amt"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXShift1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  switch (index) {
    case kShift:
    case kAmt: ComputeDelays(); break;
    default: break;
  }
}

// Shift 64 is the centre with no delay. At 48 samples per ms and Amt 100, Shift 54 delays the left
// by 480 samples and Shift 74 the right by as much; Amt 50 halves both to 240.
void TFXShift1::ComputeDelays() {
  Scale = GetParamInt(kAmt) * static_cast<double>(0.01f);
  const int32_t s = GetParamInt(kShift);
  const double perMs = Context->SamplesPerMs;
  if (s <= 64) {
    RightDelay = 0;
    LeftDelay = std::llround((64 - s) * perMs * Scale);
  } else {
    LeftDelay = 0;
    RightDelay = std::llround(Scale * (s - 64) * perMs);
  }
}

// A new rate: the 65-ms lines and the delays follow it.
void TFXShift1::UpdateTimedParams() {
  RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  ComputeDelays();
}

void TFXShift1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeOnePanel(layout, "Shift", 80);
}

void TFXShift1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int64_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry];
  // A length of 0 would make the modulo below divide by zero.
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  // Read positions trail the write position by the delays, inside [0, n).
  int64_t w = WritePos;
  // The remainder can be negative, hence the added n and second modulo: w 100, delay 480 and n
  // 3120 give -380, then 2740.
  int64_t rl = ((w - LeftDelay) % n + n) % n;
  int64_t rr = ((w - RightDelay) % n + n) % n;
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    // Written before the read, so a delay of 0 returns the current sample.
    dl[w] = inL;
    dr[w] = inR;
    out[2 * i] = wet * dl[rl] + dry * inL;
    out[2 * i + 1] = wet * dr[rr] + dry * inR;
    if (++w >= n) w = 0;
    if (++rl >= n) rl = 0;
    if (++rr >= n) rr = 0;
  }
  WritePos = static_cast<int32_t>(w);
  CheckSilence(out);
}

}  // namespace FXShift1
