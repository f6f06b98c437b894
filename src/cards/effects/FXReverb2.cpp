#include "cards/effects/FXReverb2.h"

#include <cmath>

namespace FXReverb2 {

void TSCReverb2::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  const int32_t p = 2, f = 3;
  const TEffectParamRow rows[] = {
      DryOutRow(kDry, p, 140, 36, 65),
      WetOutRow(kWet, p, 96, 36, 65),
      {kUnit, "Length Unit",
       "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick", 16, 0, 1,
       1, 0, 25, p, 70, 4, "Unit", 36},
      {kLength, "Length", "Length of delay buffer . Meaning is variable depending on length unit selection .", 8, 1,
       4096, 257, 0, 1, p, 8, 36, "Len", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 110, 0, 1, p, 52, 36, "Fbk", 0},
      {kFilter, "Filter On/Off", "Filter On/Off", 11, 0, 1, 1, 1, 25, f, 66, 24, "Filter Power", 34},
      {kFilterType, "Filter Type", "Filter type", 39, 0, 50, 0, 0, 25, f, 66, 48, "Filter Type", 34},
      {kCutoff, "Cutoff", kCutoffDescription, 49, 10, 16384, 522, 0, 1, f, 144, 26, "C", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 45, 0, 1, f, 190, 26, "Q", 0},
      {kBandwidth, "Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 100, 0, 1, f, 236, 26,
       "B", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  static const char* const kNames[6] = {"Pos1", "Pos2", "Pos3", "Pos4", "Pos5", "Pos6"};
  const int32_t defaults[6] = {56, 194, 356, 544, 719, 925};
  for (int32_t n = 0; n < 6; ++n) {
    const TEffectParamRow row{kPos1 + n, kNames[n], "", 59, 1, 999, defaults[n], 1, 1, p, 30 + 46 * n, 108,
                              kNames[n], 0};
    DeclareParamRows(&row, 1);
  }
  LoadDefaults();
}

void TSCReverb2::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kUnit:
    case kLength: UpdateTimedParams(); break;
    case kFeedback: MixValues[2] = v * static_cast<double>(1.0f / 127.0f); break;
    default:
      if (index >= kPos1 && index < kPos1 + 6) {
        Fractions[index - kPos1] = v * 0.001;
        ResizedFlag.store(true);
      }
      break;
  }
}

void TSCReverb2::UpdateTimedParams() { RequestLength(ParamMsToSamples(kLength, kUnit)); }

void TSCReverb2::ConvertProgram(int32_t program, int32_t version) {
  TSynthcardReverb::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TSCReverb2::ResizeDelayBuffers() {
  TSynthcardReverb::ResizeDelayBuffers();
  if (ResizedFlag.exchange(false)) Resized = true;
  if (!Resized) return;
  Resized = false;
  const int64_t n = Lines.Line(0).N;
  if (n == 0) return;
  // round(L × fraction) is L itself for short lines: one modulo keeps every index inside.
  for (int k = 0; k < 6; ++k) Taps[k] = static_cast<int32_t>(std::llround(n * Fractions[k]) % n);
}

void TSCReverb2::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "Reverb2", 160, 288, 80);
}

void TSCReverb2::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int32_t n = static_cast<int32_t>(Lines.Line(0).N);
  const double wet = MixValues[0], dry = MixValues[1], fb = MixValues[2];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const bool filter = FilterSwitch;
  for (int& t : Taps)
    if (t < 0 || t >= n) t = ((t % n) + n) % n;
  int32_t w = WritePos;
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    double sL = dl[w], sR = dr[w];
    for (int k = 0; k < 6; ++k) {
      sL += dl[Taps[k]];
      sR += dr[Taps[k]];
    }
    out[2 * i] = sL * wet + inL * dry;
    out[2 * i + 1] = sR * wet + inR * dry;
    double l = (inL + dl[w]) * fb;
    double r = (inR + dr[w]) * fb;
    if (filter) {
      l = TFilterPair::Run(Filters.L, l);
      r = TFilterPair::Run(Filters.R, r);
    }
    dl[w] = ClampLineValue(l);
    dr[w] = ClampLineValue(r);
    if (++w >= n) w = 0;
    for (int& t : Taps)
      if (++t >= n) t = 0;
  }
  WritePos = w;
  CheckSilence(out);
}

}  // namespace FXReverb2
