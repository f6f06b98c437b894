#include "cards/effects/FXReverb.h"

#include <string>

namespace FXReverb {

void TSynthCardEffect::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  const int32_t p = 2, f = 3;
  const TEffectParamRow rows[] = {
      {kUnit, "Unit", "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       16, 0, 1, 1, 0, 25, p, 70, 4, "Unit", 36},
      {kLength, "Len", "Length in milliseconds or ticks, depending on length unit.", 8, 1, 2048, 90, 0, 1, p, 8, 36,
       "Len", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, p, 52, 36, "Fbk", 0},
      DryOutRow(kDry, p, 140, 36, 35),
      WetOutRow(kWet, p, 96, 36, 65),
      {kFilter, "Filter On", "Filter On/Off", 11, 0, 1, 1, 0, 25, f, 66, 24, "Filter Power", 34},
      {kFilterType, "Filter Type", "Filter type", 39, 0, 50, 0, 0, 25, f, 66, 48, "Filter Type", 34},
      {kCutoff, "Cutoff", kCutoffDescription, 8, 10, 16384, 4096, 0, 1, f, 144, 26, "C", 0},
      {kQ, "Q", "Filter Resonance or Q", 59, 1, 1000, 1, 0, 1, f, 190, 26, "Q", 0},
      {kBandwidth, "Bandwidth", "Filter Bandwidth - for bandpass and notch filters", 59, 1, 1000, 1, 0, 1, f, 236, 26,
       "B", 0},
      {kTaps, "Taps", "Number of taps into the delay line", 8, 0, 7, 4, 0, 1, p, 30, 108, "Taps", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  static const char* const kNames[7] = {"Pos1", "Pos2", "Pos3", "Pos4", "Pos5", "Pos6", "Pos7"};
  const int32_t defaults[7] = {5, 10, 20, 40, 80, 161, 254};
  for (int32_t n = 0; n < 7; ++n) {
    const TEffectParamRow row{kPos1 + n, kNames[n], "Offset from delay position for tap", 8, 1, 256, defaults[n], 0, 1,
                              p, 76 + 46 * n, 108, kNames[n], 0};
    DeclareParamRows(&row, 1);
  }
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kUnit:
    case kLength: UpdateTimedParams(); break;
    case kFeedback: MixValues[2] = v * static_cast<double>(1.0f / 127.0f); break;
    case kDry: MixValues[1] = v * 0.01; break;
    case kWet: MixValues[0] = v * 0.01; break;
    case kTaps: TapCount = static_cast<int16_t>(v < 0 ? 0 : (v > 7 ? 7 : v)); break;
    default: break;
  }
}

void TSynthCardEffect::UpdateTimedParams() { RequestLength(ParamMsToSamples(kLength, kUnit)); }

void TSynthCardEffect::ConvertProgram(int32_t program, int32_t version) {
  TSynthcardReverb::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "Reverb", 160, 288, 80);
}

void TSynthCardEffect::ProcessAudio() {
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int64_t n = Lines.Line(0).N;
  const double wet = MixValues[0], dry = MixValues[1], fb = MixValues[2];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const bool filter = FilterSwitch;
  int64_t pos[7];
  for (int32_t k = 0; k < TapCount; ++k) pos[k] = GetParamInt(kPos1 + k);
  int64_t w = WritePos;
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    double sumL = 0.0, sumR = 0.0;
    for (int32_t k = 0; k < TapCount; ++k) {
      // One modulo brings any offset, however much longer than the line, into [0, n).
      const int64_t j = ((w - pos[k]) % n + n) % n;
      sumL += dl[j];
      sumR += dr[j];
    }
    out[2 * i] = wet * dl[w] + inL * dry;
    out[2 * i + 1] = wet * dr[w] + inR * dry;
    double l = (dl[w] + 0.5 * inL + sumL * 0.01086956521739) * fb;
    double r = (dr[w] + 0.5 * inR + sumR * 0.01086956521739) * fb;
    if (filter) {
      l = TFilterPair::Run(Filters.L, l);
      r = TFilterPair::Run(Filters.R, r);
    }
    dl[w] = ClampLineValue(l);
    dr[w] = ClampLineValue(r);
    if (++w >= n) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
  CheckSilence(out);
}

}  // namespace FXReverb
