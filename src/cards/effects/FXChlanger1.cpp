#include "cards/effects/FXChlanger1.h"

#include <cmath>

#include "base/RealTime.h"

namespace FXChlanger1 {

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  Lfo.SetRateContext();
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  const int32_t m = kPanelMain, l = kPanelLfo;
  const TEffectParamRow rows[] = {
      DryOutRow(kDry, m, 140, 36, 35),
      WetOutRow(kWet, m, 96, 36, 65),
      {kUnit, "Unit", "Unit", 16, 0, 1, 1, 0, 25, m, 100, 4, "Unit", 0x24},
      {kLength, "Length", "Length of the delay line . Meaning is variable depending on length unit selection", 8, 1,
       4096, 2048, 0, 1, m, 8, 36, "Len", 0},
      {kMinDelay, "Min Delay",
       "This is the offset from the delay position that is used as the base position for modulation.", 40, 1, 1024, 5,
       0, 1, l, 236, 26, "MinDly", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 52, 36, "Fbk", 0},
      {kFreq, "LFO Freq", "Frequency of LFO in hertz", 28, -128, 60, -14, 0, 1, l, 144, 26, "Frq", 0},
      {kLfoAmp, "LFO Amp", "Amount to amplify LFO position by", 8, 0, 127, 10, 0, 1, l, 190, 26, "Amp", 0},
      {kWave, "LFO Wave", "Waveform type of modulator LFO", 12, 0, 127, 6, 0, 25, l, 66, 24, "Wave", 0x22},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  switch (index) {
    case kDry: MixValues[1] = GetParamInt(kDry) * 0.01; break;
    case kWet: MixValues[0] = GetParamInt(kWet) * 0.01; break;
    case kUnit:
    case kLength:
    case kMinDelay: UpdateTimedParams(); break;
    case kFeedback: MixValues[2] = GetParamInt(kFeedback) / 127.0; break;
    case kFreq: Lfo.SetNote(GetParamValue(kFreq)); break;
    case kLfoAmp: Depth = 2.0 * GetParamValue(kLfoAmp); break;
    case kWave: Lfo.SetWave(GetParamValue(kWave)); break;
    default: break;
  }
}

void TSynthCardEffect::UpdateTimedParams() {
  RequestLength(ParamMsToSamples(kLength, kUnit));
  MinDelay.store(ParamMsToSamples(kMinDelay, kUnit));
}

void TSynthCardEffect::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength, kMinDelay});
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Flanger/Chorus", 80);
}

// A tick-long minimum delay can be many line lengths: one modulo, never a loop.
void TSynthCardEffect::Taps(int64_t w, double v, double depth, int64_t minDelay, int64_t n, int64_t& a,
                            int64_t& b) {
  const double m = std::fabs(v) * 0.5 * depth;
  int64_t ta = std::llround(m) - minDelay;
  if (ta > 0) ta = 0;
  const int64_t tb = std::llround(-m) - minDelay;
  a = WrapIndex(ta + w, n);
  b = WrapIndex(tb + w, n);
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[0], dry = MixValues[1], fb = MixValues[2];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const double v = Lfo.Step();
  const int64_t minDelay = MinDelay.load(std::memory_order_relaxed);
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    int64_t a = 0, b = 0;
    Taps(w, v, Depth, minDelay, n, a, b);
    const double yl = (dl[b] + dl[a]) * 0.5, yr = (dr[b] + dr[a]) * 0.5;
    const double inL = in[2 * i], inR = in[2 * i + 1];
    out[2 * i] = dry * inL + wet * yl;
    out[2 * i + 1] = dry * inR + wet * yr;
    dl[w] = ClampLineValue(yl * fb + inL);
    dr[w] = ClampLineValue(yr * fb + inR);
    if (++w >= n) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXChlanger1
