/*
 * Recirculates stereo sound through one delay line and plays the sample that leaves its end. The
 * taps are not heard directly: ProcessAudio adds them at a low gain to what is fed back, so they
 * build up the tail pass by pass. Unit and length changes go through UpdateTimedParams as a length
 * request, and ProcessAudio calls ResizeDelayBuffers before it looks at the line.
 */
#include "cards/effects/FXReverb.h"

#include <string>

#include "base/RealTime.h"

namespace FXReverb {

void TFXReverb::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = 2, f = 3;
  const TParamRow rows[] = {
      {.Index = kUnit, .Name = "Unit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 1,
       .Control = 25, .Panel = p, .X = 70, .Y = 4, .Caption = "Unit", .Options = 36},
      {.Index = kLength, .Name = "Len", .Description = "Length in milliseconds or ticks, depending on length unit.",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 2048, .Default = 90,
       .Control = 1, .Panel = p, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 64,
       .Control = 1, .Panel = p, .X = 52, .Y = 36, .Caption = "Fbk"},
      DryOutRow(kDry, p, 140, 36, 100),
      WetOutRow(kWet, p, 96, 36, 65),
      {.Index = kTaps, .Name = "Taps", .Description = "Number of taps into the delay line",
       .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 0, .Max = 7, .Default = 4,
       .Control = 1, .Panel = p, .X = 30, .Y = 108, .Caption = "Taps"},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = f, .Power = kFilter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .Bandwidth = kBandwidth, .PowerName = "Filter On", .PowerDescription = "Filter On/Off",
                      .PowerDefault = 1, .CutoffKind = TParamKind::Number});
  static const char* const kNames[7] = {"Pos1", "Pos2", "Pos3", "Pos4", "Pos5", "Pos6", "Pos7"};
  const int32_t defaults[7] = {5, 10, 20, 40, 80, 161, 254};
  // The seven positions take indexes 21 to 27. CtrlChanged has no case for them because
  // ProcessAudio reads them from the parameters at the start of a block.
  for (int32_t n = 0; n < 7; ++n) {
    const TParamRow row{.Index = kPos1 + n, .Name = kNames[n],
                              .Description = "Offset from delay position for tap",
                              .Kind = TParamKind::Number, .Unit = TParamUnit::Steps, .Min = 1, .Max = 256,
                              .Default = defaults[n],
                              .Control = 1, .Panel = p, .X = 76 + 46 * n, .Y = 108, .Caption = kNames[n]};
    DeclareParamRows(&row, 1);
  }
  LoadDefaults();
}

void TFXReverb::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kUnit:
    case kLength: UpdateTimedParams(); break;
    // Steps to a gain from -1 to 1: the default 64 gives about 0.504, and a negative value flips
    // the sign on each pass.
    case kFeedback: MixValues[kMixFeedback] = v * static_cast<double>(1.0f / 127.0f); break;
    // ProcessAudio has room for seven positions, so the count must not pass 7.
    case kTaps: TapCount = static_cast<int16_t>(v < 0 ? 0 : (v > 7 ? 7 : v)); break;
    default: break;
  }
}

// Unit and length both lead here, because either one changes the length in samples.
void TFXReverb::UpdateTimedParams() { RequestLength(ParamMsToSamples(kLength, kUnit)); }

void TFXReverb::ConvertProgram(int32_t program, int32_t version) {
  TSynthcardReverb::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TFXReverb::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "Reverb", 160, 288, 80);
}

void TFXReverb::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int64_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], fb = MixValues[kMixFeedback];
  // An empty line has no sample to read and would make the tap modulo divide by zero.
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
    // Offsets count back from w, which still holds the oldest frame, so 1 is the frame written
    // last. With n = 100, w = 3 and an offset of 254, -251 % 100 is -51 and the index becomes 49.
    for (int32_t k = 0; k < TapCount; ++k) {
      // One modulo brings any offset, however much longer than the line, into [0, n).
      const int64_t j = ((w - pos[k]) % n + n) % n;
      sumL += dl[j];
      sumR += dr[j];
    }
    out[2 * i] = wet * dl[w] + inL * dry;
    out[2 * i + 1] = wet * dr[w] + inR * dry;
    // Feedback scales the input as well as the tail, so at 0 no new sound enters the line. At the
    // default, an input of 1.0 goes in as about 0.252; seven full-scale taps add about 0.076
    // before the gain.
    double l = (dl[w] + 0.5 * inL + sumL * 0.01086956521739) * fb;
    double r = (dr[w] + 0.5 * inR + sumR * 0.01086956521739) * fb;
    if (filter) {
      l = TFilterPair::Run(Filters.L, l);
      r = TFilterPair::Run(Filters.R, r);
    }
    WriteLineFrame(dl, dr, w, n, l, r);
  }
  WritePos = static_cast<int32_t>(w);
  CheckSilence(out);
}

}  // namespace FXReverb
