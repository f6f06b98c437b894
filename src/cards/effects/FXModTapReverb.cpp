/*
 * Runs a stereo recirculating delay: each channel outputs the sum of its line's oldest sample and
 * four taps plus the dry input, and writes a filtered feedback value back. ProcessAudio sets the
 * order: ResizeDelayBuffers settles the length and has the deriving card place its taps, then that
 * card's ControlUpdate runs between frames at millisecond intervals. Both channels share write
 * position, tap indices and coefficients but have separate filter histories. The tap indices are
 * borrowed from the card for a block and handed back at its end.
 */
#include "cards/effects/FXModTapReverb.h"

#include <cmath>

#include "base/RealTime.h"
#include "cards/base/ModLfo.h"

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kPiF = static_cast<double>(3.1415927f);
}  // namespace

double ModTapSpeedIncrement(int32_t v) {
  // The semitone factor from the single-precision 1/12, as stored programs were tuned with it.
  const double semitone = std::pow(2.0, static_cast<double>(1.0f / 12.0f));
  // Twelve steps double the speed: 125 gives 0.0006875 radians per control update and 137 gives
  // 0.001375. The constructor's 176 gives about 0.0131, a full turn in roughly 480 updates.
  return 6.875 * std::pow(semitone, v - 125) * 0.0001;
}

double AdvanceSinePhase(double phase, double inc) {
  phase += inc;
  if (phase >= kTwoPi || phase < 0.0) phase = WrapPosition(phase, kTwoPi);
  return phase;
}

// CutDepth starts at 0, so this speed has no effect on the cutoff until a depth is set.
TModTapReverb::TModTapReverb() { CutInc = ModTapSpeedIncrement(176); }

void TModTapReverb::DeclareCommonRows(int32_t main, int32_t filter, const char* unitCaption,
                                      TParamKind feedbackKind, TParamKind qKind) {
  // The defaults are not loaded here, so a card can declare rows of its own before loading them.
  UseMixParams(kDry, kWet);
  // Length in milliseconds: 257 ticks made a loop of over a second, whose
  // tail at the default feedback took a minute to fade.
  const TParamRow rows[] = {
      DryOutRow(kDry, main, 140, 36, 65),
      // The tail at 65 stood 5 to 7.5 dB over the input.
      WetOutRow(kWet, main, 96, 36, 45),
      {.Index = kUnit, .Name = "Length Unit",
       .Description = "Determines the length unit to use. Either length in milliseconds or Length * milliseconds per tick",
       .Kind = TParamKind::LengthUnit, .Unit = TParamUnit::Choice, .Min = 0, .Max = 1, .Default = 0,
       .Control = kControlValueList, .Panel = main, .X = 70, .Y = 4, .Caption = unitCaption, .Options = kTextRightMiddle},
      {.Index = kLength, .Name = "Length",
       .Description = "Length of delay buffer . Meaning is variable depending on length unit selection .",
       .Kind = TParamKind::Number, .Unit = TParamUnit::MsOrTicks, .Min = 1, .Max = 4096, .Default = 257,
       .Control = kControlKnob, .Panel = main, .X = 8, .Y = 36, .Caption = "Len"},
      {.Index = kFeedback, .Name = "Feedback", .Description = "Feedback amount",
       .Kind = feedbackKind, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 110,
       .Control = kControlKnob, .Panel = main, .X = 52, .Y = 36, .Caption = "Fbk"},
  };
  DeclareParamRows(rows, std::size(rows));
  DeclareFilterPanel({.Panel = filter, .Type = kFilterType, .Cutoff = kCutoff, .Q = kQ,
                      .TypeDescription = "Filtertype", .TypeMax = 1, .CutoffDefault = 522,
                      .QDescription = "Resonance", .QKind = qKind, .QMax = 1300, .QDefault = 100});
}

void TModTapReverb::CtrlChanged(int32_t index) {
  TSynthcardReverb::CtrlChanged(index);
  const int32_t v = GetParamInt(index);
  switch (index) {
    case kUnit:
    case kLength: UpdateTimedParams(); break;
    // The range is -1 to 1, and the default 110 gives about 0.866. A negative value inverts the
    // signal on each pass.
    case kFeedback: MixValues[kMixFeedback] = v / 127.0; break;
    // The filter settings are plain fields that UpdateFilter reads, so a change waits for the next
    // call of it.
    case kFilterType: FilterType = v; break;
    case kCutoff: Cutoff = v; break;
    case kQ: Damping = 1.3 - v * 0.001; break;
    default: break;
  }
}

void TModTapReverb::SetRateContext(TDSPRateContext* given) {
  TSynthcardReverb::SetRateContext(given);
  // Coef was computed for the old rate, so ProcessAudio is made to run a control update before its
  // next frame.
  ControlCounter = -1;
}

void TModTapReverb::UpdateTimedParams() { RequestLength(ParamMsToSamples(kLength, kUnit)); }

void TModTapReverb::ConvertProgram(int32_t program, int32_t version) {
  TSynthcardReverb::ConvertProgram(program, version);
  RoundProgramLengths(program, version, 9, kUnit, {kLength});
}

void TModTapReverb::ResizeDelayBuffers() {
  TSynthcardReverb::ResizeDelayBuffers();
  // Resized keeps the request alive: while the line has length 0 the method returns with it still
  // set, and the taps are placed at a later block.
  if (ResizedFlag.exchange(false)) Resized = true;
  if (!Resized) return;
  const int64_t n = Lines.Line(0).N;
  if (n == 0) return;
  Resized = false;
  PlaceTaps(n);
}

// Type 0 is a low-pass, other types a high-pass. With a rate of 44100, fc 11025 and r 1.2 the
// low-pass has c = 1, so B0 = 1 / 3.2 = 0.3125, B1 = 0.625, A1 = 0 and A2 = 0.25; the gain at zero
// frequency is 1.25 / 1.25 = 1.
TModTapReverb::TBiquad TModTapReverb::Coefficients(int32_t type, double fc, double r, const TDSPRateContext& context) {
  const double rate = context.SampleRate;
  double v;
  // The sweep can carry fc past either end, even below zero, so v is limited before the tangent is
  // taken.
  if (type == 0) {
    v = rate / 2 - fc;
    const double hi = rate / 2 - 20.0 * context.SamplesPerMs;
    if (v < 50.0) v = 50.0;
    else if (v > hi) v = hi;
  } else {
    v = fc;
    if (v < 25.0) v = 25.0;
    else if (v > rate / 2) v = rate / 2;
  }
  const double c = std::tan(kPiF * v / rate);
  TBiquad q;
  q.B0 = 1.0 / (1.0 + r * c + c * c);
  q.B1 = (type == 0 ? 2.0 : -2.0) * q.B0;
  q.B2 = q.B0;
  q.A1 = (type == 0 ? 2.0 * (1.0 - c * c) : 2.0 * (c * c - 1.0)) * q.B0;
  q.A2 = (1.0 - r * c + c * c) * q.B0;
  return q;
}

void TModTapReverb::UpdateFilter() {
  // The sine is read before the phase moves, so an update at phase 0 uses the plain cutoff. The
  // coefficients are recomputed even at depth 0, which is how knob changes reach them.
  const double m = std::sin(CutPhase) * CutDepth;
  CutPhase = AdvanceSinePhase(CutPhase, CutInc);
  Coef = Coefficients(FilterType, Cutoff + m, Damping, *Context);
}

void TModTapReverb::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  ResizeDelayBuffers();
  OutputSounding = true;
  const double* in = AudioInputs[0]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int64_t n = Lines.Line(0).N;
  const double wet = MixValues[kMixWet], dry = MixValues[kMixDry], fb = MixValues[kMixFeedback];
  // With no line there is nothing to read, and the tap indices could not be reduced modulo 0.
  if (n == 0) return DryOnly(in, out, dry);
  if (ControlCounter == -1) {
    // This runs before the first load(), so its result is not needed here.
    ControlUpdate();
    ControlCounter = 0;
  }
  double* line[2] = {DelayL(), DelayR()};
  int64_t t[kModTapCount];
  auto load = [&] {
    LoadReadIndices(t);
    for (int64_t& k : t) k = WrapIndex(k, n);
  };
  load();
  const int32_t spm = Context->SamplesPerMs;
  const int32_t frames = BlockFrames();
  // A line that became shorter can leave the old write position past its end; writing then
  // restarts at 0.
  int64_t w = WritePos < n ? WritePos : 0;
  for (int32_t i = 0; i < frames; ++i) {
    // With 44 samples per millisecond an update comes after each 44 frames. The counter carries
    // over between blocks, so the block size does not change the spacing.
    if (ControlCounter >= spm) {
      const bool moved = ControlUpdate();
      ControlCounter = 0;
      // Reloading when nothing moved would throw away the steps made by the loop, since the card
      // gets its indices back only after the block.
      if (moved) load();
    }
    ++ControlCounter;
    for (int ch = 0; ch < 2; ++ch) {
      double* d = line[ch];
      const double x = in[2 * i + ch];
      // d[w] still holds the value written n frames ago and must be read before it is overwritten
      // below. The four taps reach only the output; d[w] alone recirculates.
      const double s = d[t[0]] + d[w] + d[t[1]] + d[t[2]] + d[t[3]];
      out[2 * i + ch] = s * wet + x * dry;
      // The filter's output is the value written back: held to the line's limit.
      const double v = (x + d[w]) * fb;
      TFilterState& f = State[ch];
      const double y = ClampLineValue(Coef.B0 * v + Coef.B1 * f.X1 + Coef.B2 * f.X2 - Coef.A1 * f.Y1 - Coef.A2 * f.Y2);
      f.X2 = f.X1;
      f.X1 = v;
      f.Y2 = f.Y1;
      f.Y1 = y;
      d[w] = y;
    }
    if (++w >= n) w = 0;
    for (int64_t& k : t)
      if (++k >= n) k = 0;
  }
  WritePos = static_cast<int32_t>(w);
  StoreReadIndices(t);
  CheckSilence(out);
}
