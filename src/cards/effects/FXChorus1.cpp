#include "cards/effects/FXChorus1.h"

#include <cmath>

#include "base/RealTime.h"

namespace FXChorus1 {

void TSynthCardEffect::SetRateContext(TDSPRateContext* given) {
  TSynthCardDelay::SetRateContext(given);
  Lfo.SetRateContext();
  Counter = -1;
}

void TSynthCardEffect::DeclareParams() {
  TSynthCardDelay::DeclareParams();
  const int32_t m = kPanelMain, l = kPanelLfo;
  const TEffectParamRow rows[] = {
      DryOutRow(kDry, m, 140, 36, 35),
      WetOutRow(kWet, m, 96, 36, 65),
      {kUnit, "Unit", "Unit", 16, 0, 1, 1, 0, 25, m, 70, 4, "Unit", 0x24},
      {kLength, "Length", "Length of the delay line . Meaning is variable depending on length unit selection", 8, 1,
       2048, 2048, 0, 1, m, 8, 36, "Len", 0},
      {kFeedback, "Feedback", "Feedback amount", 60, -127, 127, 64, 0, 1, m, 52, 36, "Fbk", 0},
      {kMinDelay, "Min Delay",
       "This is the offset from the delay position that is used as the base position for modulation.", 8, 1, 512, 60,
       0, 1, l, 236, 26, "MinDly", 0},
      {kWave, "LFO Wave", "Waveform type of delay position modulator", 12, 0, 127, 6, 0, 25, l, 66, 24, "Wave", 0x22},
      {kFreq, "LFO Freq", "Frequency of delay position modulator in hertz", 28, -128, 60, -14, 0, 1, l, 144, 26,
       "Frq", 0},
      {kAmount, "Amount", "Once the modulated position has been calculated , it is amplified by amount * 2", 59, 1,
       256, 8, 0, 1, l, 190, 26, "Amp", 0},
      {kInvertDry, "Invert Dry", "Invert Dry Signal (Multiplies the dry signal by -1)", 11, 0, 1, 0, 0, 25, m, 340,
       104, "-Wet", 0x22},
      {kInvertWet, "Invert Wet", "Invert Wet Signal (Multiplies the wet signal by -1)", 11, 0, 1, 0, 0, 25, m, 340, 84,
       "-Dry", 0x22},
      {kKeepData, "Keep Data",
       "Allows the delay line of the chorus to be added to the output when there is no input thereby creating a "
       "delay effect",
       11, 0, 1, 0, 0, 25, m, 340, 124, "Keep", 0x22},
      {kShiftBy, "ShiftBy", "Shift Min Delay Offset For Right Channel Effect .", 8, -1024, 1024, -12, 0, 1, m, 250,
       106, "Shift+", 0},
      {kVoice2, "Voice2", "Offset from modulation position for Voice 2", 8, -1024, 1024, -54, 0, 1, m, 20, 106,
       "Voice1", 0},
      {kVoice2 + 1, "Voice3", "Offset from modulation position for Voice 3", 8, -1024, 1024, -321, 0, 1, m, 66, 106,
       "Voice2", 0},
      {kVoice2 + 2, "Voice4", "Offset from modulation position for Voice 4", 8, -1024, 1024, -101, 0, 1, m, 112, 106,
       "Voice3", 0},
      {kVoice2 + 3, "Voice5", "Offset from modulation position for Voice 5", 8, -1024, 1024, -79, 0, 1, m, 158, 106,
       "Voice4", 0},
      {kVoice2 + 4, "Voice6", "Offset from modulation position for Voice 6", 8, -1024, 1024, -254, 0, 1, m, 204, 106,
       "Voice5", 0},
  };
  DeclareParamRows(rows, std::size(rows));
  LoadDefaults();
}

void TSynthCardEffect::CtrlChanged(int32_t index) {
  TSynthCardDelay::CtrlChanged(index);
  switch (index) {
    case kDry: MixValues[1] = GetParamInt(kDry) * 0.01; break;
    case kWet: MixValues[0] = GetParamInt(kWet) * 0.01; break;
    case kFeedback: MixValues[2] = GetParamInt(kFeedback) * (1.0 / 127); break;
    case kUnit:
    case kLength:
    case kMinDelay: UpdateTimedParams(); break;
    case kWave: Lfo.SetWave(GetParamValue(kWave)); break;
    case kFreq: Lfo.SetNote(GetParamValue(kFreq)); break;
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

void TSynthCardEffect::ComputeOffsets() {
  const double ratio = Context->SampleRate / 44100.0;
  RightShift = static_cast<int16_t>(std::lround(GetParamInt(kShiftBy) * ratio));
  VoiceOffset[0] = 0;
  for (int32_t k = 1; k < kVoices; ++k)
    VoiceOffset[static_cast<size_t>(k)] = static_cast<int16_t>(std::lround(GetParamInt(kVoice2 + k - 1) * ratio));
}

// Lengths, minimum delay and voice offsets follow the rate and the tempo.
void TSynthCardEffect::UpdateTimedParams() {
  RequestLength(ParamMsToSamples(kLength, kUnit));
  MinDelay.store(ParamMsToSamples(kMinDelay, kUnit));
  ComputeOffsets();
}

void TSynthCardEffect::ConvertProgram(int32_t program, int32_t version) {
  TSynthCardDelay::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TSynthCardEffect::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithLfoPanel(layout, "Chorus", 170);
}

void TSynthCardEffect::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const uint32_t n = Lines.Line(0).N;
  const double wet = WetSign * MixValues[0], dry = DrySign * MixValues[1], fb = MixValues[2];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const int32_t spm = Context->SamplesPerMs;
  double v = Lfo.Step();
  Counter = 0;
  uint32_t w = static_cast<uint32_t>(WritePos);
  if (!Sounding) {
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
  for (int32_t i = 0; i < frames; ++i) {
    // Each position by one modulo into [0, len), whatever multiple it is off.
    const int64_t b = WrapIndex(static_cast<int64_t>(w) - d, len);
    double yl = 0.0, yr = 0.0;
    for (int32_t k = 0; k < kVoices; ++k) {
      const int64_t p = WrapIndex(b + VoiceOffset[static_cast<size_t>(k)], len);
      yl += dl[p];
      yr += dr[WrapIndex(p + RightShift, len)];
    }
    yl *= sixth;
    yr *= sixth;
    const double inL = in[2 * i], inR = in[2 * i + 1];
    out[2 * i] = in[2 * i] * dry + yl * wet;
    out[2 * i + 1] = in[2 * i + 1] * dry + yr * wet;
    dl[w] = ClampLineValue(yl * fb + inL);
    dr[w] = ClampLineValue(yr * fb + inR);
    if (++w >= n) w = 0;
  }
  WritePos = static_cast<int32_t>(w);
}

}  // namespace FXChorus1
