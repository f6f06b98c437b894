/*
 * Turns knob values into render-ready numbers and renders the single voice. CtrlChanged stores the
 * sweep in samples and the modulation amounts as gains; ControlUpdate combines them with the
 * voice's age and envelope into a phase increment and two modulation depths, which ProcessAudio
 * then uses for each frame. ControlCounter links these two: ProcessAudio counts frames in it and
 * ControlUpdate sets it back to 0. Between blocks the oscillator phase rests in the voice's
 * LegatoValue.
 */
#include "cards/instruments/MonoKick1Osc.h"

#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace MonoKick1Osc {

using namespace monocard;

std::unique_ptr<TDSPPLuginX> TMonoKick1Osc::Create(TDSPRateContext* context) { return MakePooledCard<TMonoKick1Osc>(context); }

TMonoKick1Osc::TMonoKick1Osc() : TIdentifiedCard(TUnitCardSetup{.PageCaption = "MonoKick", .PageHeight = 80}) {
  // The clip holds only the positive peaks: what it cuts off leaves an offset.
  OutputDcBlock = true;
}

void TMonoKick1Osc::SetRateContext(TDSPRateContext* given) {
  TSynthLayerCard::SetRateContext(given);
  // With -1 here the next ControlUpdate leaves the voice's Age as it is instead of adding a
  // millisecond.
  ControlCounter = -1;
}

void TMonoKick1Osc::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  static constexpr TParamRow kRows[] = {
      Knob(GainRow(kGain, "Master gain"), {"Gain", 36, 8}),
      Knob(TuneRow(kTune, "Master tune"), {"Tune", 36, 46}),
      Knob(FineRow(kFine, kFinetuneInCents), {"Fine", 36, 84}),
      Knob(TimecentsRow(kAttack, "Attack", -11959, 8096, "Envelope attack time"), {"A", 36, 138}),
      Knob(TimecentsRow(kDecay, "Decay", -2359, 8096, "Envelope decay time"), {"D", 36, 176}),
      Knob(SustainRow(kSustain, 110), {"S", 36, 214}),
      Knob(TimecentsRow(kRelease, "Release", -1159, 8096, "Envelope release time"), {"R", 36, 252}),
      Knob({.Index = kFrqDecay, .Name = "FrqDecay", .Kind = TParamKind::Timecents, .Unit = TParamUnit::None,
            .Min = 1, .Max = 4096, .Default = -4373, .OwnValueRange = true, .ValueMin = -13160.0f,
            .ValueMax = 12000.0f, .Legacy = kLegacyMsToTimecents},
           {"FrqDcy", 36, 306}),
      Knob({.Index = kFrqStart, .Name = "FrqStart", .Kind = TParamKind::TwoDecimals, .Unit = TParamUnit::Semitones,
            .Min = -36, .Max = 36, .Default = 12},
           {"Frq1", 36, 350}),
      Knob({.Index = kFrqEnd, .Name = "FrqEnd", .Kind = TParamKind::TwoDecimals, .Unit = TParamUnit::Semitones,
            .Min = -36, .Max = 36, .Default = -12},
           {"Frq2", 36, 394}),
      Knob(DistortionRow(kDistortion, TParamKind::Normalised), {"Dist", 36, 448}),
      Knob({.Index = kMod1Amt, .Name = "Mod1Amt", .Description = "Mod", .Kind = TParamKind::FaderGain,
            .Unit = TParamUnit::Fader, .Min = -1024, .Max = 1024, .Default = 1000, .OwnValueRange = true,
            .ValueMin = 0.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths},
           {"M1Amt", 36, 492}),
      Knob({.Index = kMod2Amt, .Name = "Mod2Amt", .Description = "Mod", .Kind = TParamKind::FaderGain,
            .Unit = TParamUnit::Fader, .Min = -1024, .Max = 1024, .Default = 1000, .OwnValueRange = true,
            .ValueMin = 0.0f, .ValueMax = 1502.0f, .Legacy = kLegacyGainHundredths},
           {"M2Amt", 36, 536}),
  };
  DeclareParamRows(*this, kRows);
}

double TMonoKick1Osc::TimeMs(int32_t index) {
  return RoundTimecentsToMs(GetParamValue(index));
}

void TMonoKick1Osc::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
  // The base class has already run, and ApplyUnitParam takes the knobs named in kUnitParams, so
  // only the sweep and modulation knobs reach the switch.
  if (index < kGain || index >= kParamCount || ApplyUnitParam(kUnitParams, index)) return;
  const double f = GetParamValue(index);
  switch (index) {
    case kFrqStart: SweepStart = f; break;
    case kFrqEnd: SweepEnd = f; break;
    case kFrqDecay:
      // Held in samples because Age counts samples: 80 ms at 48 samples per ms gives 3840.
      SweepLength = static_cast<double>(RoundTimecentsToMs(static_cast<float>(GetParamInt(index)))) * Context->SamplesPerMs;
      SweepStep = SafeReciprocal(SweepLength);
      break;
    case kMod1Amt: ModAmount1 = FaderToGain(f * 0.001); break;
    case kMod2Amt: ModAmount2 = FaderToGain(f * 0.001); break;
    default: break;
  }
}

void TMonoKick1Osc::ControlUpdate(TDSPEnvVoice& v) {
  if (ControlCounter != -1) v.Age += Context->SamplesPerMs;
  v.Env1.ProcessBlock();
  // With start 12, end -12 and length 3840, age 960 gives 12 - 24 / 4 = 6 semitones. A length of 0
  // fails the comparison at once, so the pitch sits at SweepEnd and SweepStep is not used.
  const double s = v.Age < SweepLength ? SweepStart + v.Age * SweepStep * (SweepEnd - SweepStart) : SweepEnd;
  const double p = s + TuningTotal + v.Note + BendSemitones;
  v.Pitch = v.Note;
  PhaseIncrement = PitchIncrement(p, *Context);
  // The depths hold this one envelope value until the next update, while the loudness follows the
  // envelope frame by frame.
  const double e0 = v.Env1.OutputBuffer[0];
  ModIndex1 = e0 * ModAmount1;
  ModIndex2 = e0 * ModAmount2;
  ControlCounter = 0;
}

void TMonoKick1Osc::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const auto [voice, out, n] = StartBlock({});
  if (!voice) return;
  TDSPEnvVoice& v = *voice;
  const int32_t spm = Context->SamplesPerMs;
  const double g = v.TargetAmplitude;
  double q = v.LegatoValue;
  for (int32_t i = 0; i < n; ++i) {
    if (ControlCounter >= spm) {
      v.LegatoValue = q;
      ControlUpdate(v);
    }
    ++ControlCounter;
    const double s1 = std::sin(kTwoPi * q);
    // Phases are in cycles, so an index of 0.25 shifts the next sine by up to a quarter cycle
    // either way.
    const double s2 = std::sin(kTwoPi * (q + ModIndex1 * s1));
    double x = std::sin(kTwoPi * (q + ModIndex2 * s2));
    // The sines repeat every whole cycle, so dropping whole hundreds changes nothing audible and
    // keeps q from losing precision on long notes.
    q = WrapHundreds(q + PhaseIncrement);
    if (x > ShapeThreshold) x = ShapeThreshold;
    const double o = g * x * v.Env1.OutputBuffer[i];
    out[2 * i] = o;
    out[2 * i + 1] = o;
  }
  v.LegatoValue = q;
  FinishBlock(v, out, n);
}

}  // namespace MonoKick1Osc
