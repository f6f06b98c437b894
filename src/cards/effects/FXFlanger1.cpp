#include "cards/effects/FXFlanger1.h"

#include "base/RealTime.h"

namespace FXFlanger1 {

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  Lfo.SetRateContext();
  Counter = -1;
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  const int32_t m = kPanelMain, l = kPanelLfo;
  const TEffectParamRow rows[] = {
      DryOutRow(kDry, m, 100, 36, 35),
      WetOutRow(kWet, m, 54, 36, 65),
      {kMinDelay, "Min Delay",
       "This is the offset from the delay position that is used as the base position for modulation.", 40, 1, 256, 5,
       0, 1, l, 236, 26, "MinDly", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 8, 36, "Fbk", 0},
      {kWave, "Waveform", "Waveform of flange modulator", 12, 0, 127, 6, 0, 25, l, 66, 24, "Wave", 0x22},
      {kFreq, "Freq", "Frequency of flange modulator", 28, -128, 60, -14, 0, 1, l, 144, 26, "Frq", 0},
      {kAmount, "Amount", "Once the modulated position has been calculated , it is amplified by amount * 2", 59, 1,
       256, 8, 0, 1, l, 190, 26, "Amp", 0},
      {kAuto, "Auto", "Self modulates when this is on , otherwise uses the position parameter to flange .", 11, 0, 1,
       1, 0, 25, m, 70, 4, "Auto", 0x24},
      {kPosition, "Position", "When auto is off , the value of position is used to flange . Use it with controllers",
       8, 1, 256, 256, 0, 1, m, 146, 36, "Pos", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  switch (index) {
    case kDry: MixValues[1] = GetParamInt(kDry) * 0.01; break;
    case kWet: MixValues[0] = GetParamInt(kWet) * 0.01; break;
    case kMinDelay: UpdateTimedParams(); break;
    case kFeedback: MixValues[2] = GetParamInt(kFeedback) / 127.0; break;
    case kWave: Lfo.SetWave(GetParamValue(kWave)); break;
    case kFreq: Lfo.SetNote(GetParamValue(kFreq)); break;
    case kAmount: Depth = 2.0 * GetParamValue(kAmount); break;
    case kAuto: Auto = GetParamValue(kAuto) > 0; break;
    case kPosition: Target = GetParamValue(kPosition); break;
    default: break;
  }
}

// The lines and the minimum delay follow the rate.
void TSynthCardEffect::UpdateTimedParams() {
  RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  MinDelay = GetParamInt(kMinDelay) * Context->SamplesPerMs;
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Flanger", 80);
}

void TSynthCardEffect::StepLfo() {
  const double v = Lfo.Step();
  if (Auto) {
    Offset = Depth * (static_cast<double>(3.1415927f) + v) * 0.5;
  } else {
    if (Glide < Target) Glide += 0.01;
    else if (Glide > Target) Glide -= 0.01;
    Offset = Glide;
  }
  Counter = 0;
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
  const int32_t spm = Context->SamplesPerMs;
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    if (Counter < 0 || Counter >= spm) StepLfo();
    ++Counter;
    const double r = WrapPosition(static_cast<double>(w) - (MinDelay + Offset), n);
    const double tl = ReadLine(dl, r, n), tr = ReadLine(dr, r, n);
    const double inL = in[2 * i], inR = in[2 * i + 1];
    out[2 * i] = dry * inL + wet * tl;
    out[2 * i + 1] = dry * inR + wet * tr;
    dl[w] = ClampLineValue(tl * fb + inL);
    dr[w] = ClampLineValue(tr * fb + inR);
    if (++w >= n) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXFlanger1
