/*
 * Runs a modulated stereo delay with a separate right-channel shift, an optional second tap that
 * sweeps the opposite way, and two feedback paths. CtrlChanged folds the sign switches into the
 * mix gains, so the audio loop needs no tests for them. ProcessAudio steps the LFO once per
 * millisecond, derives both offsets from the same value, reads the taps, mixes, and only then
 * writes the line.
 */
#include "cards/effects/FXFlanger2.h"

#include "base/RealTime.h"

namespace FXFlanger2 {

void TFXFlanger2::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  // The base takes the new context first; the restart then covers the LFO and the frame count that
  // times its steps.
  Lfo.Restart(Counter);
}

void TFXFlanger2::DeclareParams() {
  // Unlike the first flanger, no mix parameters are registered with UseMixParams: CtrlChanged
  // computes both gains itself, because they carry a sign.
  TSynthCardDelay::DeclareParams();
  const int32_t m = kPanelMain, l = kPanelLfo;
  // MinDly follows Frq, Amt and Amp in the LFO panel's row of knobs, closer
  // together so the four fit the panel (MinDly stood on Amp).
  const TParamRow rows[] = {
      DryOutRow(kDry, m, 96, 36, 100),
      WetOutRow(kWet, m, 52, 36, 65),
      {.Index = kMinDelay, .Name = "Min Delay",
       .Description = "This is the offset from the delay position that is used as the base position for modulation.",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 1, .Max = 150, .Default = 6,
       .Control = kControlKnob, .Panel = l, .X = 238, .Y = 26, .Caption = "MinDly"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = kControlKnob, .Panel = m, .X = 8, .Y = 36, .Caption = "Fbk"},
      {.Index = kRegen, .Name = "Regeneration", .Description = "Mixes the output back into the input",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 0,
       .Control = kControlKnob, .Panel = m, .X = 20, .Y = 106, .Caption = "Regen"},
      LfoWaveRow(kWave, "Waveform", "Waveform of flange modulator", l, 66, 24),
      LfoFreqRow(kFreq, "Freq", "Frequency of the LFO", l, 130, 26),
      {.Index = kLfoAmp, .Name = "LFO Amp", .Description = "Amplitude of the LFO waveform at synthesis",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1000, .Default = 50,
       .Control = kControlKnob, .Panel = l, .X = 202, .Y = 26, .Caption = "Amp"},
      {.Index = kAmount, .Name = "Amount", .Description = "Amount to increase LFO->POSITION by",
       .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 0, .Max = 256, .Default = 10,
       .Control = kControlKnob, .Panel = l, .X = 166, .Y = 26, .Caption = "Amt"},
      {.Index = kShift, .Name = "Shift", .Description = "Shift right channel modulation position",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 1024, .Default = 0,
       .Control = kControlKnob, .Panel = m, .X = 66, .Y = 106, .Caption = "Shift+"},
      {.Index = kAddInverse, .Name = "Add Inverse",
       .Description = "Adds the sample at the inverse position of the modulation position",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = m, .X = 340, .Y = 124, .Caption = "Add-", .Options = kTextLeftMiddle},
      {.Index = kInvertWet, .Name = "Invert Wet", .Description = "Inverts the wet signal at output",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = m, .X = 340, .Y = 104, .Caption = "-Wet", .Options = kTextLeftMiddle},
      {.Index = kInvertDry, .Name = "Invert Dry", .Description = "Inverts the dry signal at output",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = m, .X = 340, .Y = 84, .Caption = "-Dry", .Options = kTextLeftMiddle},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXFlanger2::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  // The amplitude is passed along as well, so the LFO handles three parameters here and the switch
  // below never sees those it accepts.
  if (Lfo.FollowParam(*this, index, kWave, kFreq, kLfoAmp)) return;
  switch (index) {
    // Each gain is a level times a sign, so a change to any of the four recomputes both. Dry 100
    // with its inversion on gives -1.0; Wet 65 without gives 0.65. The base call has already run,
    // so these values are the ones that stay.
    case kDry:
    case kWet:
    case kInvertWet:
    case kInvertDry:
      DrySign = GetParamInt(kInvertDry) == 1 ? -1 : 1;
      WetSign = GetParamInt(kInvertWet) == 1 ? -1 : 1;
      MixValues[kMixDry] = DrySign * GetParamInt(kDry) * 0.01;
      MixValues[kMixWet] = WetSign * GetParamInt(kWet) * 0.01;
      break;
    case kMinDelay: UpdateTimedParams(); break;
    // Feedback can be negative, from -1 to 1, while regeneration runs from 0 to 1.
    case kFeedback:
    case kRegen:
      MixValues[kMixFeedback] = GetParamInt(kFeedback) / 127.0;
      Regeneration = GetParamInt(kRegen) / 127.0;
      break;
    case kAmount: Depth = 2.0 * GetParamValue(kAmount); break;
    // Counted in samples; the maximum of 1024 fits well within 16 bits.
    case kShift: Shift = static_cast<int16_t>(GetParamInt(kShift)); break;
    case kAddInverse: AddInverse = GetParamInt(kAddInverse) == 1; break;
    default: break;
  }
}

void TFXFlanger2::UpdateTimedParams() {
  // The cast makes the multiplication 64-bit. The length is only requested here; ProcessAudio
  // calls ResizeDelayBuffers at the start of its block.
  RequestLength(static_cast<int64_t>(Span) * Context->SamplesPerMs);
  MinDelay = GetParamInt(kMinDelay) * Context->SamplesPerMs;
}

void TFXFlanger2::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Flanger2", 170);
}

void TFXFlanger2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  // Read after the resize, so the length and the pointers fetched below belong to the same lines.
  const uint32_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], fb = MixValues[kMixFeedback], regen = Regeneration;
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const int32_t spm = Context->SamplesPerMs;
  uint32_t w = static_cast<uint32_t>(WritePos);
  for (int32_t i = 0; i < frames; ++i) {
    // A negative count forces a step at once; otherwise one falls every spm frames, for example
    // every 48 at 48 samples per millisecond.
    if (Counter < 0 || Counter >= spm) {
      const double v = Lfo.Step();
      // The two offsets mirror each other and add up to Depth. With v = 0.5 and Depth 20 they are
      // 15 and 5 samples; at v = 0 both are 10 and the taps meet.
      Offset = (1.0 + v) * 0.5 * Depth;
      InverseOffset = (1.0 - v) * 0.5 * Depth;
      Counter = 0;
    }
    ++Counter;
    const double rl = WrapPosition(static_cast<double>(w) - (MinDelay + Offset), n);
    // Shift moves the right tap forward in the ring from the left one. At zero both channels share
    // one position and the second wrap is saved.
    const double rr = Shift == 0 ? rl : WrapPosition(rl + Shift, n);
    double yl = ReadLine(dl, rl, n), yr = ReadLine(dr, rr, n);
    if (AddInverse) {
      const double ql = WrapPosition(static_cast<double>(w) - (MinDelay + InverseOffset), n);
      const double qr = Shift == 0 ? ql : WrapPosition(ql + Shift, n);
      // Halving the sum keeps the level in the range of a single tap: 0.6 and 0.2 give 0.4.
      yl = (ReadLine(dl, ql, n) + yl) * 0.5;
      yr = (ReadLine(dr, qr, n) + yr) * 0.5;
    }
    const double inL = in[2 * i], inR = in[2 * i + 1];
    const double ol = inL * dry + yl * wet, orr = inR * dry + yr * wet;
    out[2 * i] = ol;
    out[2 * i + 1] = orr;
    // The two paths differ: fb returns the bare tap, while regen returns the finished mix, dry
    // part and signs included. With an input of 1, dry 1, a silent tap and regen 0.5, the line
    // receives 1.5. With dry inverted it receives 0.5.
    WriteLineFrame(dl, dr, w, n, yl * fb + inL + ol * regen, yr * fb + inR + orr * regen);
  }
  // The loop works on a local copy of the position, which is stored so that the next block
  // continues from there.
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXFlanger2
