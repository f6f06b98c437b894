/*
 * Sums the end of a delay line with six moving taps for the wet output, while the recirculating
 * path takes just the end of the line. Tap places are fractions of the length: CtrlChanged stores
 * them and raises ResizedFlag, and ResizeDelayBuffers turns them into sample indexes when the next
 * block starts. From then on ProcessAudio moves the taps frame by frame. A changed fraction
 * therefore sets all six back to their starting places.
 */
#include "cards/effects/FXReverb2.h"

#include <cmath>

#include "base/RealTime.h"

namespace FXReverb2 {

void TFXReverb2::DeclareParams() {
  TSynthcardReverb::DeclareParams();
  UseMixParams(kDry, kWet);
  const int32_t p = 2, f = 3;
  // Length in milliseconds: 257 ticks made a loop of over a second, whose
  // tail at the default feedback took a minute to fade.
  const TParamRow rows[] = {
      DryOutRow(kDry, p, 140, 36, 65),
      // The tail at 65 stood 6.5 dB over the input.
      WetOutRow(kWet, p, 96, 36, 45),
      {.Index = kUnit, .Name = "Length Unit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = 25, .Panel = p, .X = 70, .Y = 4, .Caption = "Unit", .Options = 36},
      {.Index = kLength, .Name = "Length",
       .Description = "Length of delay buffer . Meaning is variable depending on length unit selection .",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 4096, .Default = 257,
       .Control = 1, .Panel = p, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = TParamKind::Bipolar, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 110,
       .Control = 1, .Panel = p, .X = 52, .Y = 36, .Caption = "Fbk"},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = f, .Power = kFilter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .Bandwidth = kBandwidth, .PowerName = "Filter On/Off", .PowerDescription = "Filter On/Off",
                      .PowerDefault = 1, .PowerRandomisable = true, .CutoffDefault = 522, .QDefault = 45,
                      .BandwidthDefault = 100});
  static const char* const kNames[6] = {"Pos1", "Pos2", "Pos3", "Pos4", "Pos5", "Pos6"};
  const int32_t defaults[6] = {56, 194, 356, 544, 719, 925};
  // Positions are thousandths of the line, capped at 999 so that a tap lies short of the full
  // length before rounding.
  for (int32_t n = 0; n < 6; ++n) {
    const TParamRow row{.Index = kPos1 + n, .Name = kNames[n],
                              .Kind = TParamKind::Normalised, .Unit = TParamUnit::Steps, .Min = 1, .Max = 999,
                              .Default = defaults[n], .Randomisable = true,
                              .Control = 1, .Panel = p, .X = 30 + 46 * n, .Y = 108, .Caption = kNames[n]};
    DeclareParamRows(&row, 1);
  }
  LoadDefaults();
}

void TFXReverb2::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  if (index < kBaseParamCount) return;
  const int32_t v = GetParamInt(index);
  if (ApplyFilterParam(kFilterParams, index, v)) return;
  switch (index) {
    case kUnit:
    case kLength: UpdateTimedParams(); break;
    case kFeedback: MixValues[kMixFeedback] = v * static_cast<double>(1.0f / 127.0f); break;
    default:
      if (index >= kPos1 && index < kPos1 + 6) {
        Fractions[index - kPos1] = v * 0.001;
        // The sample index depends on the line length, so it is not worked out here; the flag
        // leaves that to ResizeDelayBuffers.
        ResizedFlag.store(true);
      }
      break;
  }
}

void TFXReverb2::UpdateTimedParams() { RequestLength(ParamMsToSamples(kLength, kUnit)); }

void TFXReverb2::ConvertProgram(int32_t program, int32_t version) {
  TSynthcardReverb::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TFXReverb2::ResizeDelayBuffers() {
  // The base goes first because the taps must be worked out from the length it leaves behind.
  TSynthcardReverb::ResizeDelayBuffers();
  // The exchange reads and clears in one step, so a change that arrives after it stays flagged for
  // the next block.
  if (ResizedFlag.exchange(false)) Resized = true;
  if (!Resized) return;
  Resized = false;
  // With 4410 samples a fraction of 0.056 gives 246.96, so the tap starts at 247. With 100 samples
  // 0.999 rounds to 100 and wraps to 0. A zero length must return first, as the modulo would
  // divide by it.
  const int64_t n = Lines.Line(0).N;
  if (n == 0) return;
  // round(L × fraction) is L itself for short lines: one modulo keeps every index inside.
  for (int k = 0; k < 6; ++k) Taps[k] = static_cast<int32_t>(std::llround(n * Fractions[k]) % n);
}

void TFXReverb2::ArrangeEditor(TEffectEditorLayout& layout) {
  ArrangeWithFilterPanel(layout, "Reverb2", 160, 288, 80);
}

void TFXReverb2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  const int32_t n = static_cast<int32_t>(Lines.Line(0).N);
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], fb = MixValues[kMixFeedback];
  if (n == 0) return DryOnly(in, out, dry);
  double* dl = DelayL();
  double* dr = DelayR();
  const bool filter = FilterSwitch;
  // The frame loop indexes with the taps unchecked, so they are brought inside the current length
  // here: 120 in a line of 100 becomes 20.
  for (int& t : Taps)
    if (t < 0 || t >= n) t = ((t % n) + n) % n;
  int32_t w = WritePos;
  for (int32_t i = 0; i < frames; ++i) {
    const double inL = in[2 * i], inR = in[2 * i + 1];
    // The end of the line and the six taps add at full gain, so the wet sum can reach seven times
    // the line's own level.
    double sL = dl[w], sR = dr[w];
    for (int k = 0; k < 6; ++k) {
      sL += dl[Taps[k]];
      sR += dr[Taps[k]];
    }
    out[2 * i] = sL * wet + inL * dry;
    out[2 * i + 1] = sR * wet + inR * dry;
    // The taps stay out of the loop, so they do not change how fast the tail fades. The default
    // 110 gives a gain of about 0.866 per pass, before the filter.
    double l = (inL + dl[w]) * fb;
    double r = (inR + dr[w]) * fb;
    if (filter) {
      l = TFilterPair::Run(Filters.L, l);
      r = TFilterPair::Run(Filters.R, r);
    }
    WriteLineFrame(dl, dr, w, n, l, r);
    // Taps advance one frame at a time and wrap at n, so they keep their spacing around the line.
    for (int& t : Taps)
      if (++t >= n) t = 0;
  }
  WritePos = w;
  CheckSilence(out);
}

}  // namespace FXReverb2
