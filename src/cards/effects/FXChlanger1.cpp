#include "cards/effects/FXChlanger1.h"

#include <cmath>

#include "base/RealTime.h"

namespace FXChlanger1 {

void TFXChlanger1::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  Lfo.SetRateContext();
}

void TFXChlanger1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t m = kPanelMain, l = kPanelLfo;
  const TParamRow rows[] = {
      DryOutRow(kDry, m, 140, 36, 100),
      WetOutRow(kWet, m, 96, 36, 65),
      {.Index = kUnit, .Name = "Unit", .Description = "Unit",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = kControlValueList, .Panel = m, .X = 100, .Y = 4, .Caption = "Unit", .Options = kTextRightMiddle},
      {.Index = kLength, .Name = "Length",
       .Description = "Length of the delay line . Meaning is variable depending on length unit selection",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 4096, .Default = 2048,
       .Control = kControlKnob, .Panel = m, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kMinDelay, .Name = "Min Delay",
       .Description = "This is the offset from the delay position that is used as the base position for modulation.",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 1, .Max = 1024, .Default = 5,
       .Control = kControlKnob, .Panel = l, .X = 236, .Y = 26, .Caption = "MinDly"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = kControlKnob, .Panel = m, .X = 52, .Y = 36, .Caption = "Fbk"},
      LfoFreqRow(kFreq, "LFO Freq", "Frequency of LFO in hertz", l, 144, 26),
      {.Index = kLfoAmp, .Name = "LFO Amp", .Description = "Amount to amplify LFO position by",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 10,
       .Control = kControlKnob, .Panel = l, .X = 190, .Y = 26, .Caption = "Amp"},
      LfoWaveRow(kWave, "LFO Wave", "Waveform type of modulator LFO", l, 66, 24),
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXChlanger1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  if (Lfo.FollowParam(*this, index, kWave, kFreq)) return;
  switch (index) {
    case kUnit:
    case kLength:
    case kMinDelay: UpdateTimedParams(); break;
    case kFeedback: MixValues[kMixFeedback] = GetParamInt(kFeedback) / 127.0; break;
    case kLfoAmp: Depth = 2.0 * GetParamValue(kLfoAmp); break;
    default: break;
  }
}

void TFXChlanger1::UpdateTimedParams() {
  RequestLength(ParamMsToSamples(kLength, kUnit));
  MinDelay.store(ParamMsToSamples(kMinDelay, kUnit));
}

void TFXChlanger1::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength, kMinDelay});
}

void TFXChlanger1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Flanger/Chorus", 80);
}

// A tick-long minimum delay can be many line lengths: one modulo, never a loop.
void TFXChlanger1::Taps(int64_t w, double v, double depth, int64_t minDelay, int64_t n, int64_t& a,
                            int64_t& b) {
  const double m = std::fabs(v) * 0.5 * depth;
  int64_t ta = std::llround(m) - minDelay;
  if (ta > 0) ta = 0;
  const int64_t tb = std::llround(-m) - minDelay;
  a = WrapIndex(ta + w, n);
  b = WrapIndex(tb + w, n);
}

void TFXChlanger1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], fb = MixValues[kMixFeedback];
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
    WriteLineFrame(dl, dr, w, n, yl * fb + inL, yr * fb + inR);
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXChlanger1
