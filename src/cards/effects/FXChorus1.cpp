#include "cards/effects/FXChorus1.h"

#include <cmath>

#include "base/RealTime.h"
#include "dsp/RingPrefetch.h"
#include "plugin/TailFloor.h"

namespace FXChorus1 {

void TFXChorus1::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  Lfo.Restart(Counter);
}

void TFXChorus1::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t m = kPanelMain, l = kPanelLfo;
  const TParamRow rows[] = {
      DryOutRow(kDry, m, 140, 36, 100),
      WetOutRow(kWet, m, 96, 36, 65),
      {.Index = kUnit, .Name = "Unit", .Description = "Unit",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = kControlValueList, .Panel = m, .X = 70, .Y = 4, .Caption = "Unit", .Options = kTextRightMiddle},
      {.Index = kLength, .Name = "Length",
       .Description = "Length of the delay line . Meaning is variable depending on length unit selection",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 2048, .Default = 2048,
       .Control = kControlKnob, .Panel = m, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = kControlKnob, .Panel = m, .X = 52, .Y = 36, .Caption = "Fbk"},
      {.Index = kMinDelay, .Name = "Min Delay",
       .Description = "This is the offset from the delay position that is used as the base position for modulation.",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 512, .Default = 60,
       .Control = kControlKnob, .Panel = l, .X = 236, .Y = 26, .Caption = "MinDly"},
      LfoWaveRow(kWave, "LFO Wave", "Waveform type of delay position modulator", l, 66, 24),
      LfoFreqRow(kFreq, "LFO Freq", "Frequency of delay position modulator in hertz", l, 144, 26),
      LfoAmountRow(kAmount, l),
      {.Index = kInvertDry, .Name = "Invert Dry",
       .Description = "Invert Dry Signal (Multiplies the dry signal by -1)",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = m, .X = 340, .Y = 104, .Caption = "-Wet", .Options = kTextLeftMiddle},
      {.Index = kInvertWet, .Name = "Invert Wet",
       .Description = "Invert Wet Signal (Multiplies the wet signal by -1)",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = m, .X = 340, .Y = 84, .Caption = "-Dry", .Options = kTextLeftMiddle},
      {.Index = kKeepData, .Name = "Keep Data",
       .Description = "Allows the delay line of the chorus to be added to the output when there is no input thereby creating a "
       "delay effect",
       .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = m, .X = 340, .Y = 124, .Caption = "Keep", .Options = kTextLeftMiddle},
      {.Index = kShiftBy, .Name = "ShiftBy", .Description = "Shift Min Delay Offset For Right Channel Effect .",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = -12,
       .Control = kControlKnob, .Panel = m, .X = 250, .Y = 106, .Caption = "Shift+"},
      {.Index = kVoice2, .Name = "Voice2", .Description = "Offset from modulation position for Voice 2",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = -54,
       .Control = kControlKnob, .Panel = m, .X = 20, .Y = 106, .Caption = "Voice1"},
      {.Index = kVoice2 + 1, .Name = "Voice3", .Description = "Offset from modulation position for Voice 3",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = -321,
       .Control = kControlKnob, .Panel = m, .X = 66, .Y = 106, .Caption = "Voice2"},
      {.Index = kVoice2 + 2, .Name = "Voice4", .Description = "Offset from modulation position for Voice 4",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = -101,
       .Control = kControlKnob, .Panel = m, .X = 112, .Y = 106, .Caption = "Voice3"},
      {.Index = kVoice2 + 3, .Name = "Voice5", .Description = "Offset from modulation position for Voice 5",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = -79,
       .Control = kControlKnob, .Panel = m, .X = 158, .Y = 106, .Caption = "Voice4"},
      {.Index = kVoice2 + 4, .Name = "Voice6", .Description = "Offset from modulation position for Voice 6",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = -1024, .Max = 1024, .Default = -254,
       .Control = kControlKnob, .Panel = m, .X = 204, .Y = 106, .Caption = "Voice5"},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TFXChorus1::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  if (Lfo.FollowParam(*this, index, kWave, kFreq)) return;
  switch (index) {
    case kFeedback: MixValues[kMixFeedback] = GetParamInt(kFeedback) * (1.0 / 127); break;
    case kUnit:
    case kLength:
    case kMinDelay: UpdateTimedParams(); break;
    case kAmount: Depth = 2.0 * GetParamValue(kAmount); break;
    // The switch captioned "-Wet" (19) turns the wet sign, "-Dry" (20) the dry one.
    case kInvertDry: WetSign = GetParamInt(kInvertDry) == 1 ? -1 : 1; break;
    case kInvertWet: DrySign = GetParamInt(kInvertWet) == 1 ? -1 : 1; break;
    case kKeepData: KeepData = GetParamInt(kKeepData) == 1; break;
    default:
      if (index >= kShiftBy && index < kParamCount) ComputeOffsets();
      break;
  }
}

void TFXChorus1::ComputeOffsets() {
  const double ratio = Context->SampleRate / 44100.0;
  RightShift = static_cast<int16_t>(std::lround(GetParamInt(kShiftBy) * ratio));
  VoiceOffset[0] = 0;
  for (int32_t k = 1; k < kVoices; ++k)
    VoiceOffset[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(GetParamInt(kVoice2 + k - 1) * ratio));
}

// Lengths, minimum delay and voice offsets follow the rate and the tempo.
void TFXChorus1::UpdateTimedParams() {
  RequestLength(ParamMsToSamples(kLength, kUnit));
  MinDelay.store(ParamMsToSamples(kMinDelay, kUnit));
  ComputeOffsets();
}

void TFXChorus1::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TFXChorus1::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Chorus", 170);
}

void TFXChorus1::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = WetSign * MixValues[kMixWet], dry = DrySign * MixValues[kMixDry], fb = MixValues[kMixFeedback];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const int32_t spm = Context->SamplesPerMs;
  double v = Lfo.Step();
  Counter = 0;
  uint32_t w = static_cast<uint32_t>(WritePos);
  PrefetchRing(dl, n, w, static_cast<uint32_t>(frames));
  PrefetchRing(dr, n, w, static_cast<uint32_t>(frames));
  if (Sounding) TailRunning = true;
  if (!Sounding && (KeepData || !TailRunning)) {
    // No source delivered: replay (or clear) the lines.
    for (int32_t i = 0; i < frames; ++i) {
      if (Counter >= spm) {
        v = Lfo.Step();
        Counter = 0;
      }
      ++Counter;
      if (KeepData) {
        dl[w] *= fb;
        dr[w] *= fb;
      } else {
        dl[w] = dr[w] = 0.0;
      }
      out[2 * i] = dl[w];
      out[2 * i + 1] = dr[w];
      if (++w >= n) w = 0;
    }
    WritePos = static_cast<int32_t>(w);
    return;
  }
  const int64_t len = n;
  const int64_t d = std::llround((v + 1.0) * 0.5 * Depth) + MinDelay.load(std::memory_order_relaxed);
  const double sixth = static_cast<double>(0.16666667f);
  // The base position moves on by one a sample as the write position does;
  // each voice reads its offset (taken into [0, len) once) past it, and the
  // right channel RightShift past that, each wrapped by one subtraction.
  int64_t b = WrapIndex(static_cast<int64_t>(w) - d, len);
  int64_t offset[kVoices];
  const int64_t shift = WrapIndex(RightShift, len);
  for (int32_t k = 0; k < kVoices; ++k) {
    offset[k] = WrapIndex(VoiceOffset[static_cast<size_t>(k)], len);
    int64_t p = b + offset[k];
    if (p >= len) p -= len;
    int64_t q = p + shift;
    if (q >= len) q -= len;
    PrefetchRing(dl, n, static_cast<uint32_t>(p), static_cast<uint32_t>(frames));
    PrefetchRing(dr, n, static_cast<uint32_t>(q), static_cast<uint32_t>(frames));
  }
  for (int32_t i = 0; i < frames; ++i) {
    double yl = 0.0, yr = 0.0;
    for (int32_t k = 0; k < kVoices; ++k) {
      int64_t p = b + offset[k];
      if (p >= len) p -= len;
      int64_t q = p + shift;
      if (q >= len) q -= len;
      yl += dl[p];
      yr += dr[q];
    }
    if (++b >= len) b = 0;
    yl *= sixth;
    yr *= sixth;
    const double inL = in[2 * i], inR = in[2 * i + 1];
    out[2 * i] = in[2 * i] * dry + yl * wet;
    out[2 * i + 1] = in[2 * i + 1] * dry + yr * wet;
    WriteLineFrame(dl, dr, w, n, yl * fb + inL, yr * fb + inR);
  }
  WritePos = static_cast<int32_t>(w);
  // Without a source the input is silence: the echoes ring out until quiet.
  if (!Sounding) {
    bool quiet = true;
    for (int32_t i = 0; i < 2 * frames && quiet; ++i) quiet = std::fabs(out[i]) < kTailFloor;
    if (quiet) TailRunning = false;
  }
}

}  // namespace FXChorus1
