/*
 * Runs a stereo delay line whose read point is moved once per millisecond and whose output is fed
 * back. CtrlChanged turns parameters into gains, depth and target; StepLfo turns those into
 * Offset; ProcessAudio subtracts MinDelay and Offset from the write position to find the tap.
 * Delays are counted in samples, so UpdateTimedParams must recompute them when the rate changes.
 */
#include "cards/effects/FXFlanger1.h"

#include "base/RealTime.h"

namespace FXFlanger1 {

void TFXFlanger1::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  // Counter is the frame count that ProcessAudio uses to time the LFO steps, so it is handed over
  // with the restart.
  Lfo.Restart(Counter);
}

void TFXFlanger1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t m = kPanelMain, l = kPanelLfo;
  const TParamRow rows[] = {
      DryOutRow(kDry, m, 100, 36, 35),
      WetOutRow(kWet, m, 54, 36, 65),
      {.Index = kMinDelay, .Name = "Min Delay",
       .Description = "This is the offset from the delay position that is used as the base position for modulation.",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 1, .Max = 256, .Default = 5,
       .Control = kControlKnob, .Panel = l, .X = 236, .Y = 26, .Caption = "MinDly"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = kControlKnob, .Panel = m, .X = 8, .Y = 36, .Caption = "Fbk"},
      LfoWaveRow(kWave, "Waveform", "Waveform of flange modulator", l, 66, 24),
      LfoFreqRow(kFreq, "Freq", "Frequency of flange modulator", l, 144, 26),
      LfoAmountRow(kAmount, l),
      {.Index = kAuto, .Name = "Auto",
       .Description = "Self modulates when this is on , otherwise uses the position parameter to flange .",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = kControlValueList, .Panel = m, .X = 70, .Y = 4, .Caption = "Auto", .Options = kTextRightMiddle},
      {.Index = kPosition, .Name = "Position",
       .Description = "When auto is off , the value of position is used to flange . Use it with controllers",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 256, .Default = 256,
       .Control = kControlKnob, .Panel = m, .X = 146, .Y = 36, .Caption = "Pos"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXFlanger1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  // Waveform and frequency belong to the LFO; once it has taken the change there is nothing left
  // to do here.
  if (Lfo.FollowParam(*this, index, kWave, kFreq)) return;
  switch (index) {
    case kMinDelay: UpdateTimedParams(); break;
    // The default 64 gives about 0.504, and negative settings feed the tap back inverted.
    case kFeedback: MixValues[kMixFeedback] = GetParamInt(kFeedback) / 127.0; break;
    case kAmount: Depth = 2.0 * GetParamValue(kAmount); break;
    case kAuto: Auto = GetParamValue(kAuto) > 0; break;
    // Only the target jumps; StepLfo moves Glide towards it, so that a turned knob does not make
    // the tap leap.
    case kPosition: Target = GetParamValue(kPosition); break;
    default: break;
  }
}

// The lines and the minimum delay follow the rate.
void TFXFlanger1::UpdateTimedParams() {
  // Widened to 64 bits before multiplying, so that the product cannot overflow 32 bits. At 48
  // samples per millisecond, the default MinDelay of 5 becomes 240.
  RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  MinDelay = GetParamInt(kMinDelay) * Context->SamplesPerMs;
}

void TFXFlanger1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Flanger", 80);
}

void TFXFlanger1::StepLfo() {
  // The LFO steps in manual mode too, so its phase keeps running while Auto is off.
  const double v = Lfo.Step();
  if (Auto) {
    // Adding pi sets the centre of the sweep: at v = 0 and Depth 16 the offset is about 25.1
    // samples.
    Offset = Depth * (static_cast<double>(3.1415927f) + v) * 0.5;
  } else {
    // At 0.01 per step, and one step per millisecond, a move of one sample takes 100 ms.
    if (Glide < Target) Glide += 0.01;
    else if (Glide > Target) Glide -= 0.01;
    Offset = Glide;
  }
  Counter = 0;
}

void TFXFlanger1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Comes before the length and line pointers are fetched, as a resize may change them.
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], fb = MixValues[kMixFeedback];
  // Without a line there is nothing to read or wrap against, so only the dry signal is written.
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const int32_t spm = Context->SamplesPerMs;
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    if (Counter < 0 || Counter >= spm) StepLfo();
    ++Counter;
    // With w = 100, MinDelay 240 and Offset 25 the position is -165, which wraps to 835 in a line
    // of 1000.
    const double r = WrapPosition(static_cast<double>(w) - (MinDelay + Offset), n);
    const double tl = ReadLine(dl, r, n), tr = ReadLine(dr, r, n);
    const double inL = in[2 * i], inR = in[2 * i + 1];
    out[2 * i] = dry * inL + wet * tl;
    out[2 * i + 1] = dry * inR + wet * tr;
    // The feedback takes the raw tap, so the wet level does not affect it. The write comes after
    // both reads and moves w on.
    WriteLineFrame(dl, dr, w, n, tl * fb + inL, tr * fb + inR);
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXFlanger1
