#include "cards/effects/FXFlanger2.h"

#include "base/RealTime.h"

namespace FXFlanger2 {

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  Lfo.SetRateContext();
  Counter = -1;
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  const int32_t m = kPanelMain, l = kPanelLfo;
  // MinDly stands at 270, not past the LFO panel's right edge.
  const TEffectParamRow rows[] = {
      DryOutRow(kDry, m, 96, 36, 35),
      WetOutRow(kWet, m, 52, 36, 65),
      {kMinDelay, "Min Delay",
       "This is the offset from the delay position that is used as the base position for modulation.", 40, 1, 150, 6,
       0, 1, l, 270, 26, "MinDly", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 8, 36, "Fbk", 0},
      {kRegen, "Regeneration", "Mixes the output back into the input", 59, 0, 127, 0, 0, 1, m, 20, 106, "Regen", 0},
      {kWave, "Waveform", "Waveform of flange modulator", 12, 0, 127, 6, 0, 25, l, 66, 24, "Wave", 0x22},
      {kFreq, "Freq", "Frequency of the LFO", 28, -128, 60, -14, 0, 1, l, 144, 26, "Frq", 0},
      {kLfoAmp, "LFO Amp", "Amplitude of the LFO waveform at synthesis", 59, 0, 1000, 50, 0, 1, l, 236, 26,
       "Amp", 0},
      {kAmount, "Amount", "Amount to increase LFO->POSITION by", 59, 0, 256, 10, 0, 1, l, 190, 26, "Amt", 0},
      {kShift, "Shift", "Shift right channel modulation position", 8, 0, 1024, 0, 0, 1, m, 66, 106, "Shift+", 0},
      {kAddInverse, "Add Inverse", "Adds the sample at the inverse position of the modulation position", 11, 0, 1, 0,
       0, 25, m, 340, 124, "Add-", 0x22},
      {kInvertWet, "Invert Wet", "Inverts the wet signal at output", 11, 0, 1, 0, 0, 25, m, 340, 104, "-Wet", 0x22},
      {kInvertDry, "Invert Dry", "Inverts the dry signal at output", 11, 0, 1, 0, 0, 25, m, 340, 84, "-Dry", 0x22},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  switch (index) {
    case kDry:
    case kWet:
    case kInvertWet:
    case kInvertDry:
      DrySign = GetParamInt(kInvertDry) == 1 ? -1 : 1;
      WetSign = GetParamInt(kInvertWet) == 1 ? -1 : 1;
      MixValues[1] = DrySign * GetParamInt(kDry) * 0.01;
      MixValues[0] = WetSign * GetParamInt(kWet) * 0.01;
      break;
    case kMinDelay: UpdateTimedParams(); break;
    case kFeedback:
    case kRegen:
      MixValues[2] = GetParamInt(kFeedback) / 127.0;
      Regeneration = GetParamInt(kRegen) / 127.0;
      break;
    case kWave: Lfo.SetWave(GetParamValue(kWave)); break;
    case kFreq: Lfo.SetNote(GetParamValue(kFreq)); break;
    case kLfoAmp: Lfo.SetAmplitude(GetParamValue(kLfoAmp) * 0.01); break;
    case kAmount: Depth = 2.0 * GetParamValue(kAmount); break;
    case kShift: Shift = static_cast<int16_t>(GetParamInt(kShift)); break;
    case kAddInverse: AddInverse = GetParamInt(kAddInverse) == 1; break;
    default: break;
  }
}

void TSynthCardEffect::UpdateTimedParams() {
  RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  MinDelay = GetParamInt(kMinDelay) * Context->SamplesPerMs;
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Flanger2", 170);
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[0], dry = MixValues[1], fb = MixValues[2], regen = Regeneration;
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const int32_t spm = Context->SamplesPerMs;
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    if (Counter < 0 || Counter >= spm) {
      const double v = Lfo.Step();
      Offset = (1.0 + v) * 0.5 * Depth;
      InverseOffset = (1.0 - v) * 0.5 * Depth;
      Counter = 0;
    }
    ++Counter;
    const double rl = WrapPosition(static_cast<double>(w) - (MinDelay + Offset), n);
    const double rr = Shift == 0 ? rl : WrapPosition(rl + Shift, n);
    double yl = ReadLine(dl, rl, n), yr = ReadLine(dr, rr, n);
    if (AddInverse) {
      const double ql = WrapPosition(static_cast<double>(w) - (MinDelay + InverseOffset), n);
      const double qr = Shift == 0 ? ql : WrapPosition(ql + Shift, n);
      yl = (ReadLine(dl, ql, n) + yl) * 0.5;
      yr = (ReadLine(dr, qr, n) + yr) * 0.5;
    }
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const double ol = inL * dry + yl * wet, orr = inR * dry + yr * wet;
    out[2 * i] = ol;
    out[2 * i + 1] = orr;
    dl[w] = ClampLineValue(yl * fb + inL + ol * regen);
    dr[w] = ClampLineValue(yr * fb + inR + orr * regen);
    if (++w >= n) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXFlanger2
