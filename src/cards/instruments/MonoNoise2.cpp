/*
 * Renders noise through a distortion step, a filter and the envelope, and adds a recirculating
 * delay line. ControlUpdate sets the filter and the four clock increments, and ProcessAudio runs
 * the clocks, the filter and the line frame by frame. CtrlChanged and SetRateContext leave Length
 * and Position alone: they raise LineRebuildPending, and the next ProcessAudio call applies the
 * asked length and clears the line.
 */
#include "cards/instruments/MonoNoise2.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace MonoNoise2 {

using namespace monocard;

std::unique_ptr<TDSPPLuginX> TMonoNoise2::Create(TDSPRateContext* context) { return MakePooledCard<TMonoNoise2>(context); }

TMonoNoise2::TMonoNoise2()
    : TIdentifiedCard(TUnitCardSetup{.PageCaption = "MonoNoise2", .PageHeight = 260, .DefaultNrpnMaps = true}) {
  // The shaped noise swings +-2: a note's attack at full velocity reached
  // 2.6 of full scale.
  OutputTrim = 0.33;
  // One sample more than the longest delay: 250 ms at 48 samples per ms gives 12001.
  Line.assign(static_cast<size_t>(kLongestDelayMs * Context->SamplesPerMs + 1), 0.0);
}

void TMonoNoise2::SetRateContext(TDSPRateContext* given) {
  // Grown aside, swapped in under the lock: the render never resizes it.
  const size_t need = static_cast<size_t>(kLongestDelayMs * std::max(1, given ? given->SamplesPerMs : 1) + 1);
  std::vector<double> grown;
  // A lower rate keeps the larger line, since Length alone decides how much of it is used.
  if (need > Line.size()) grown.assign(need, 0.0);
  TSynthLayerCard::SetRateContext(given);
  if (!grown.empty()) {
    TAudioLockGuard lock;
    // The old storage ends up in grown and is freed when the function returns, after the lock has
    // been released.
    Line.swap(grown);
    LineRebuildPending = true;
  }
}

void TMonoNoise2::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  static constexpr auto kNoiseRows = NoiseCardRows<TMonoNoise2>(
      {.GlideDefault = -7657, .AttackDefault = -9173, .SustainDefault = 10, .ReleaseDefault = -5369,
       .FltDefault = 1, .CutoffDefault = 2048, .QDefault = 25, .Level = TParamKind::PercentOfRange,
       .EnvAmt = TParamKind::PercentOfRange200, .ModAmt = TParamKind::SignedPercentOfMax});
  DeclareParamRows(*this, kNoiseRows);
  static constexpr TParamRow kRows[] = {
      Knob({.Index = kDeTune2, .Name = "DeTune2", .Kind = TParamKind::TwoDecimals, .Unit = TParamUnit::Semitones,
            .Min = -36, .Max = 36, .Default = 12},
           {"Tune2", 168, 8}),
      Knob({.Index = kDeTune3, .Name = "DeTune3", .Kind = TParamKind::TwoDecimals, .Unit = TParamUnit::Semitones,
            .Min = -36, .Max = 36, .Default = 19},
           {"Tune3", 168, 46}),
      Knob({.Index = kDeTune4, .Name = "DeTune4", .Kind = TParamKind::TwoDecimals, .Unit = TParamUnit::Semitones,
            .Min = -36, .Max = 36, .Default = 24},
           {"Tune4", 168, 84}),
      Knob({.Index = kFbk, .Name = "Fbk", .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps,
            .Min = -127, .Max = 127, .Default = 64},
           {"Fbk", 168, 122}),
      Knob({.Index = kRefeed, .Name = "Refeed", .Kind = TParamKind::TenthMs, .Unit = TParamUnit::TenthMs, .Min = 0,
            .Max = 2500, .Default = 40},
           {"Re+", 168, 160}),
      Knob({.Index = kDelay, .Name = "Delay", .Kind = TParamKind::TenthMs, .Unit = TParamUnit::TenthMs, .Min = 1,
            .Max = 2500, .Default = 90},
           {"Dly", 168, 214}),
      Knob({.Index = kNoiseOut, .Name = "NoiseOut", .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps,
            .Min = -1000, .Max = 1000, .Default = 1000},
           {"Out", 168, 252}),
      Knob({.Index = kWhite, .Name = "White", .Kind = TParamKind::OnOff, .Unit = TParamUnit::Choice, .Min = 0,
            .Max = 1, .Default = 0},
           {"White", 168, 290}),
  };
  DeclareParamRows(*this, kRows);
}

void TMonoNoise2::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  if (index < kGain || index >= kParamCount || ApplyUnitParam(kUnitParams, index)) return;
  const int32_t i = GetParamInt(index);
  const int32_t spm = Context->SamplesPerMs;
  constexpr double kTenth = static_cast<double>(0.1f);
  switch (index) {
    case kFlt: FilterMode = static_cast<uint8_t>(i); break;
    case kDeTune2:
    case kDeTune3:
    // This subtraction needs the three DeTune indices to stay consecutive in the enum.
    case kDeTune4: Detune[static_cast<size_t>(index - kDeTune2)] = i; break;
    // Left unrounded and compared with the age in samples. A setting of 40 at 48 samples per ms
    // gives just over 192, because 0.1f is slightly above 0.1, so ages 0 to 192 feed the line.
    case kRefeed: RefeedWindow = i * kTenth * spm; break;
    case kDelay:
      // A length that rounds to 0 samples (rates below 6 kHz) keeps one.
      AskedLength = std::max(1, RoundToInt(i * kTenth * spm));
      LineRebuildPending = true;
      break;
    // A negative setting inverts the echo on each pass through the line.
    case kFbk: Feedback = i * kOver127; break;
    case kNoiseOut: DryLevel = i * 0.001; break;
    case kWhite: White = i == 1; break;
    default: break;
  }
}

void TMonoNoise2::ControlUpdate(TDSPEnvVoice& v) {
  const double p = UpdateNoiseFilter(v, FilterMode);
  ClockIncrement[0] = PitchIncrement(p, *Context);
  for (size_t k = 0; k < 3; ++k) ClockIncrement[k + 1] = PitchIncrement(p + Detune[k], *Context);
}

void TMonoNoise2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  // Done before the voice check, so a new length is taken up even while no note sounds. Clearing
  // only Length samples is enough, because a later, longer setting comes through here again.
  if (LineRebuildPending) {
    LineRebuildPending = false;
    Length = std::clamp(AskedLength, 1, static_cast<int32_t>(Line.size()));
    std::fill(Line.begin(), Line.begin() + Length, 0.0);
    Position = 0;
  }
  const auto [voice, out, n] = StartBlock(kIdentity.Unit);
  if (!voice) return;
  TDSPEnvVoice& v = *voice;
  const double g = v.TargetAmplitude;
  const double* env = v.Env1.OutputBuffer;
  double* line = Line.data();
  int32_t age = v.Age;
  // The first clock continues from the voice's stored phase; the other three keep theirs in the
  // card.
  Phase[0] = v.LegatoValue;
  for (int32_t i = 0; i < n; ++i) {
    double x;
    if (White) {
      x = 2.0 * Random.Next() - 1.0;
    } else {
      double sum = 0;
      for (size_t k = 0; k < 4; ++k) {
        const double f = Phase[k] - std::floor(Phase[k]);
        const uint8_t marker = f > 0.5 ? 0 : 2;
        // Each clock draws a new random value whenever it is found in the other half of its cycle,
        // so twice per cycle at low pitches: moving from 0.4 to 0.6 changes the marker from 2 to 0
        // and draws.
        if (marker != HalfMarker[k]) {
          HeldValue[k] = 2.0 * Random.Next() - 1.0;
          HalfMarker[k] = marker;
        }
        sum += HeldValue[k];
        Phase[k] += ClockIncrement[k];
      }
      x = 0.5 * sum;
    }
    // Values past the threshold jump to full level instead of stopping at it: with a threshold of
    // 0.5, -0.6 becomes -2 while 0.4 passes unchanged.
    if (std::fabs(x) > ShapeThreshold) x = 2.0 * SignSmallInt(x);
    const double d = Filter.Step(x) * g * env[i];
    const double s = d + line[Position];
    // Once the window has passed, the note no longer enters the line, and what it holds
    // circulates, scaled by Feedback on each pass.
    if (RefeedWindow > age) line[Position] = s;
    // Stops at the top, since an overflow is undefined and a negative age would open the refeed
    // window again.
    if (age < INT32_MAX) ++age;
    line[Position] *= Feedback;
    if (++Position >= Length) Position = 0;
    // Position has already moved on, so this reads the oldest sample, stored Length - 1 frames ago
    // and already scaled by Feedback.
    const double o = d * DryLevel + line[Position];
    out[2 * i] = o;
    out[2 * i + 1] = o;
  }
  // Whole hundreds: at the top keys the clocks run several cycles per frame.
  for (double& p : Phase) p = WrapHundreds(p);
  v.LegatoValue = Phase[0];
  v.Age = age;
  FinishBlock(v, out, n);
}

}  // namespace MonoNoise2
