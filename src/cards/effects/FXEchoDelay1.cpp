#include "cards/effects/FXEchoDelay1.h"

#include <cmath>

namespace FXEchoDelay1 {

TSynthCardEffect::TSynthCardEffect() : TIdentifiedCard(3) {
  UsesBaseLine = false;
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  const int32_t m = kMainPanel, f = kFilterPanel;
  const TEffectParamRow rows[] = {
      {kUnit, "Length Unit",
       "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick", 16, 0, 1,
       1, 0, 25, m, 70, 4, "Len Unit", 36},
      {kLength, "Length", "Length of delay buffer . Meaning is variable depending on length unit selection .", 8, 1,
       4096, 90, 0, 1, m, 8, 36, "Len", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 52, 36, "Fbk", 0},
      WetOutRow(kWet, m, 96, 36, 65, true),
      DryOutRow(kDry, m, 140, 36, 35, true),
      {kScale2, "Scale2", "Length factor for delay2", 46, 10, 1000, 200, 0, 1, m, 8, 102, "Scale2", 0},
      {kScale3, "Scale3", "Length factor for delay3", 46, 10, 1000, 400, 0, 1, m, 52, 102, "Scale3", 0},
      {kFbk2, "Fbk2", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 96, 102, "Fbk2", 0},
      {kFbk3, "Fbk3", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 140, 102, "Fbk3", 0},
      {kFilter, "Filter", "", 11, 0, 1, 0, 0, 25, f, 66, 24, "Filter Power", 34},
      {kFilterType, "Filter Type", "Filter type", 39, 0, 50, 0, 1, 25, f, 66, 48, "Filter Type", 34},
      {kBandwidth, "Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1, 1, 1, f, 236, 26,
       "B", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 1, 1, 1, f, 190, 26, "Q", 0},
      {kCutoff, "Cutoff", kCutoffDescription, 49, 10, 16384, 4096, 1, 1, f, 144, 26, "C", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kUnit:
    case kLength:
    case kScale2:
    case kScale3: UpdateTimedParams(); break;
    case kFeedback: MixValues[2] = v / 127.0; break;
    case kFbk2: EchoFeedback2 = v / 127.0; break;
    case kFbk3: EchoFeedback3 = v / 127.0; break;
    default: break;
  }
}

std::array<uint32_t, 3> TSynthCardEffect::TargetLengths() const {
  const double n1 = LineSamples(RequestedLength.load());
  return {LineSamples(static_cast<int64_t>(n1)), LineSamples(std::llround(n1 * LengthScale2)),
          LineSamples(std::llround(n1 * LengthScale3))};
}

void TSynthCardEffect::UpdateTimedParams() {
  LengthScale2 = GetParamInt(kScale2) * static_cast<double>(0.01f);
  LengthScale3 = GetParamInt(kScale3) * static_cast<double>(0.01f);
  RequestLength(ParamMsToSamples(kLength, kUnit));
  const auto n = TargetLengths();
  for (int32_t k = 0; k < 3; ++k) EnsureLine(k, n[static_cast<size_t>(k)]);
}

void TSynthCardEffect::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TSynthCardEffect::ResizeDelayBuffers() {
  if (!ResizePending.exchange(false)) return;
  const auto n = TargetLengths();
  bool done = true;
  for (int32_t k = 0; k < 3; ++k) {
    const size_t i = static_cast<size_t>(k);
    if (Lines.Line(k).N != n[i] && !Lines.SetLength(k, n[i], false)) {
      done = false;
      continue;
    }
    LineLength[i] = Lines.Line(k).N;
    if (LinePos[i] >= LineLength[i]) LinePos[i] = 0;
  }
  if (!done) {
    RequestRebuild();
    ResizePending.store(true);
  }
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  const int32_t main = AddPanelBelowTitle(layout, "EchoDelay", 182);
  const int32_t filter = layout.AddPanel("Feedback Filter", main);
  layout.SetPanelRect(filter, 186, layout.Panel(main).Top + 8, 276, 76);
  layout.TitleLeft = 336;
  layout.TitleWidth = 120;
}

void TSynthCardEffect::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const double wet = MixValues[0], dry = MixValues[1];
  const uint32_t na = Lines.Line(0).N, nb = Lines.Line(1).N, nc = Lines.Line(2).N;
  if (na == 0 || nb == 0 || nc == 0) return DryOnly(in, out, dry);
  const double fa = MixValues[2], fb = EchoFeedback2, fc = EchoFeedback3;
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
      const double a = al[pa], b = bl[pb], c = cl[pc];
      double nb2 = a - b;
      const double nc2 = -0.5 * (c + nb2 + a);
      nb2 = 0.5 * (nc2 + nb2);
      double na2 = inL + nc2 + 0.25 * a;
      out[2 * i] = wet * (b + a + c) + dry * inL;
      na2 *= fa;
      if (filter) na2 = TFilterPair::Run(Filters.L, na2);
      al[pa] = ClampLineValue(na2);
      bl[pb] = ClampLineValue(nb2 * fb);
      cl[pc] = ClampLineValue(-nc2 * fc);
    }
    {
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
    if (++pa >= na) pa = 0;
    if (++pb >= nb) pb = 0;
    if (++pc >= nc) pc = 0;
  }
  LinePos = {pa, pb, pc};
}

}  // namespace FXEchoDelay1
