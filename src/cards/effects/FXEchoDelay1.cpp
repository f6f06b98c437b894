/*
 * Runs three cross-fed stereo delay lines of different lengths and mixes their sum with the dry
 * input. Length, unit and scale changes meet in UpdateTimedParams, which requests a base length
 * and derives the other two lines from it. ProcessAudio calls ResizeDelayBuffers before it touches
 * the lines, so a pending change takes effect between blocks. Feedback values and the filter
 * switch are read once per block, and the line positions are carried from one block to the next in
 * LinePos.
 */
#include "cards/effects/FXEchoDelay1.h"

#include <cmath>

#include "base/RealTime.h"

namespace FXEchoDelay1 {

// The card asks its base for three lines and turns the base's own line off; the loops below count
// on exactly these three.
TFXEchoDelay1::TFXEchoDelay1() : TIdentifiedCard(3) {
  UsesBaseLine = false;
}

void TFXEchoDelay1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t m = kMainPanel, f = kFilterPanel;
  const TParamRow rows[] = {
      {.Index = kUnit, .Name = "Length Unit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = 25, .Panel = m, .X = 70, .Y = 4, .Caption = "Len Unit", .Options = 36},
      {.Index = kLength, .Name = "Length",
       .Description = "Length of delay buffer . Meaning is variable depending on length unit selection .",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 4096, .Default = 90,
       .Control = 1, .Panel = m, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = 1, .Panel = m, .X = 52, .Y = 36, .Caption = "Fbk"},
      WetOutRow(kWet, m, 96, 36, 65, true),
      DryOutRow(kDry, m, 140, 36, 100, true),
      {.Index = kScale2, .Name = "Scale2", .Description = "Length factor for delay2",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 10, .Max = 1000, .Default = 200,
       .Control = 1, .Panel = m, .X = 8, .Y = 102, .Caption = "Scale2"},
      {.Index = kScale3, .Name = "Scale3", .Description = "Length factor for delay3",
       .Kind = TParamKind::Hundredths, .Unit = TParamUnit::Hundredths, .Min = 10, .Max = 1000, .Default = 400,
       .Control = 1, .Panel = m, .X = 52, .Y = 102, .Caption = "Scale3"},
      {.Index = kFbk2, .Name = "Fbk2", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = 1, .Panel = m, .X = 96, .Y = 102, .Caption = "Fbk2"},
      {.Index = kFbk3, .Name = "Fbk3", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = 1, .Panel = m, .X = 140, .Y = 102, .Caption = "Fbk3"},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = f, .Power = kFilter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .Bandwidth = kBandwidth, .Randomisable = true});
  LoadDefaults();
}

void TFXEchoDelay1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  // Filter parameters are taken first; an index handled there needs nothing more.
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kUnit:
    case kLength:
    case kScale2:
    // All four change a line length, and the second and third lines depend on the first, so the
    // lengths are worked out together.
    case kScale3: UpdateTimedParams(); break;
    // Steps -127 to 127 become -1 to 1; the default 64 gives about 0.504. A negative value inverts
    // what is fed back.
    case kFeedback: MixValues[kMixFeedback] = v / 127.0; break;
    case kFbk2: EchoFeedback2 = v / 127.0; break;
    case kFbk3: EchoFeedback3 = v / 127.0; break;
    default: break;
  }
}

// The scales apply to the first line's length after LineSamples, not to the raw request. Rounding
// matters because the scales come from a float 0.01: 1000 samples at step 200 give about
// 1999.99995, which rounds to 2000 where truncation would give 1999.
std::array<uint32_t, 3> TFXEchoDelay1::TargetLengths() const {
  const double n1 = LineSamples(RequestedLength.load());
  return {LineSamples(static_cast<int64_t>(n1)), LineSamples(std::llround(n1 * LengthScale2)),
          LineSamples(std::llround(n1 * LengthScale3))};
}

// Scales and request are stored before TargetLengths is called, since it reads them.
void TFXEchoDelay1::UpdateTimedParams() {
  LengthScale2 = GetParamInt(kScale2) * static_cast<double>(0.01f);
  LengthScale3 = GetParamInt(kScale3) * static_cast<double>(0.01f);
  RequestLength(ParamMsToSamples(kLength, kUnit));
  const auto n = TargetLengths();
  for (int32_t k = 0; k < 3; ++k) EnsureLine(k, n[static_cast<size_t>(k)]);
}

void TFXEchoDelay1::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

// The flag is cleared before the lengths are read, so a request that arrives during the work
// raises it again and is seen on the next call.
void TFXEchoDelay1::ResizeDelayBuffers() {
  if (!ResizePending.exchange(false)) return;
  const auto n = TargetLengths();
  bool done = true;
  for (int32_t k = 0; k < 3; ++k) {
    const size_t i = static_cast<size_t>(k);
    // A line already at its target is left alone. If SetLength fails, that line keeps its old
    // length and position while the others still go ahead.
    if (Lines.Line(k).N != n[i] && !Lines.SetLength(k, n[i], false)) {
      done = false;
      continue;
    }
    LineLength[i] = Lines.Line(k).N;
    // A position beyond a shortened line restarts at 0: 5000 in a line cut to 3000 would index
    // past its end.
    if (LinePos[i] >= LineLength[i]) LinePos[i] = 0;
  }
  // After a failure the flag is raised again, so each later block retries until all three lines
  // have their length.
  if (!done) {
    RequestRebuild();
    ResizePending.store(true);
  }
}

void TFXEchoDelay1::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t main = AddPanelBelowTitle(layout, "EchoDelay", 182);
  // The main panel's knobs lie at X 8 to 140, so the filter panel at 186 clears them.
  const int32_t filter = layout.AddPanel("Feedback Filter", main);
  layout.SetPanelRect(filter, 186, layout.Panel(main).Top + 8, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

void TFXEchoDelay1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Must run before the lengths and data pointers below are taken, because a resize can change
  // both.
  ResizeDelayBuffers();
  TDelayBlock block;
  if (!BeginDelayBlock(block, 3)) return;
  const auto [in, out, frames, wet, dry, fa] = block;
  const uint32_t na = Lines.Line(0).N, nb = Lines.Line(1).N, nc = Lines.Line(2).N;
  const double fb = EchoFeedback2, fc = EchoFeedback3;
  double* al = Lines.Line(0).L.data();
  double* ar = Lines.Line(0).R.data();
  double* bl = Lines.Line(1).L.data();
  double* br = Lines.Line(1).R.data();
  double* cl = Lines.Line(2).L.data();
  double* cr = Lines.Line(2).R.data();
  const bool filter = FilterSwitch;
  uint32_t pa = LinePos[0], pb = LinePos[1], pc = LinePos[2];
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    {
      // All three lines are read before any is written, so a stored sample is heard one full line
      // length later. With a = 1, b = c = 0 and no input, nc2 is -1, nb2 ends at 0 and na2 is
      // -0.75.
      const double a = al[pa], b = bl[pb], c = cl[pc];
      double nb2 = a - b;
      const double nc2 = -0.5 * (c + nb2 + a);
      nb2 = 0.5 * (nc2 + nb2);
      double na2 = inL + nc2 + 0.25 * a;
      out[2 * i] = wet * (b + a + c) + dry * inL;
      // The factor applies after the input is added, so it also scales what enters the first line,
      // the only one fed directly by the input.
      na2 *= fa;
      if (filter) na2 = TFilterPair::Run(Filters.L, na2);
      al[pa] = ClampLineValue(na2);
      bl[pb] = ClampLineValue(nb2 * fb);
      cl[pc] = ClampLineValue(-nc2 * fc);
    }
    {
      // The right channel mixes with other signs and takes its input inverted. For the same a = 1,
      // nc2 is 0, nb2 is 0.5 and na2 is 0.25, so the two sides drift apart even on equal input.
      const double a = ar[pa], b = br[pb], c = cr[pc];
      double nb2 = a - b;
      const double nc2 = 0.5 * (c + nb2 - a);
      nb2 = 0.5 * (nb2 - nc2);
      double na2 = -inR + nc2 + 0.25 * a;
      out[2 * i + 1] = wet * (b + a + c) + dry * inR;
      na2 *= fa;
      if (filter) na2 = TFilterPair::Run(Filters.R, na2);
      ar[pa] = ClampLineValue(na2);
      br[pb] = ClampLineValue(nb2 * fb);
      cr[pc] = ClampLineValue(-nc2 * fc);
    }
    // The lines differ in length, so each position wraps on its own.
    if (++pa >= na) pa = 0;
    if (++pb >= nb) pb = 0;
    if (++pc >= nc) pc = 0;
  }
  LinePos = {pa, pb, pc};
}

}  // namespace FXEchoDelay1
