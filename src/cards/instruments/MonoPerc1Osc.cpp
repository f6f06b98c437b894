#include "cards/instruments/MonoPerc1Osc.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace MonoPerc1Osc {

using namespace monocard;

std::unique_ptr<TDSPPLuginX> TMonoPerc1Osc::Create(TDSPRateContext* context) { return MakePooledCard<TMonoPerc1Osc>(context); }

TMonoPerc1Osc::TMonoPerc1Osc() {
  DefaultNrpnMaps = true;
  RequestedPolyphony = 1;
  PolyphonyChanged = true;
  PageCaption = "MonoNoise";
  PageHeight = 182;
  PresetSelectors = false;
}

void TMonoPerc1Osc::DeclareParams() {
  TSynthcardSynth::DeclareParams();
  static constexpr TParamRow kRows[] = {
      Knob(GainRow(kGain, "Master gain"), {"Gain", 36, 8}),
      Knob(TuneRow(kTune, "Master tune"), {"Tune", 36, 46}),
      Knob(FineRow(kFine, "Master fine"), {"Fine", 36, 84}),
      Knob(TimecentsRow(kGlide, "Glide", -3986, 5024, "Glide time in milliseconds"), {"Glide", 36, 122}),
      Knob(BendRangeRow(kBendRange), {"Bend*", 36, 160}),
      Knob(TimecentsRow(kAttack, "Attack", -11959, 9120, "Envelope attack time"), {"A", 36, 214}),
      Knob(TimecentsRow(kDecay, "Decay", -2359, 8096, "Envelope decay time"), {"D", 36, 252}),
      Knob(SustainRow(kSustain, 110), {"S", 36, 290}),
      Knob(TimecentsRow(kRelease, "Release", -1159, 12192, "Envelope release time"), {"R", 36, 328}),
      Knob({.Index = kFlt, .Name = "Flt", .Kind = TParamKind::FilterType, .Unit = TParamUnit::Choice, .Min = 0,
            .Max = 1, .Default = 0},
           {"Flt", 102, 8}),
      Knob(CutoffRow(kCutoff, TParamKind::Normalised, 10, 16384, 500), {"FltC", 102, 46}),
      Knob(QRow(kQ, TParamKind::Normalised, 100), {"FltQ", 102, 84}),
      Knob(EnvAmtRow(kEnvAmt, TParamKind::Hundredths), {"FltEnv", 102, 122}),
      Knob(DistortionRow(kDistortion, TParamKind::Normalised), {"Dist", 102, 160}),
      Knob(ModAmtRow(kModAmt, TParamKind::Bipolar), {"Mod+", 102, 214}),
      Knob(ModSpdRow(kModSpd, TParamKind::Normalised), {"Mod*", 102, 252}),
      Knob(ModRstRow(kModRst), {"ModRst", 102, 290}),
  };
  DeclareParamRows(*this, kRows);
}

void TMonoPerc1Osc::CtrlChanged(int32_t index) {
  TSynthcardSynth::CtrlChanged(index);
  if (index < kGain || index >= kParamCount) return;
  switch (index) {
    case kGlide:
      GlideSamples = RoundToInt(TimecentsToMs(GetParamValue(kGlide)) * Context->SamplesPerMs);
      GlideStep = SafeReciprocal(GlideSamples);
      return;
    case kFlt: FilterMode = static_cast<uint8_t>(GetParamInt(kFlt)); return;
    case kModAmt: ModDepth = GetParamValue(kModAmt) * 3.0; return;
    default: ApplyUnitParam(kUnitParams, index);
  }
}

void TMonoPerc1Osc::InitVoiceNote(int16_t index) {
  TSynthcardSynth::InitVoiceNote(index);
  if (ModResetOnNote) ModPhase = 0.001;
  ControlCounter = -1;
}

void TMonoPerc1Osc::ControlUpdate(TDSPEnvVoice& v) {
  const double previous = ModOutput;
  ModOutput = StepModulator();
  v.Env1.ProcessBlock();
  double p = v.Age < GlideSamples ? v.GlideFrom + v.Age * (v.Note - v.GlideFrom) * GlideStep : v.Note;
  p += TuningTotal + 36.0 + BendSemitones;
  v.Pitch = v.Note;
  const double fc = EnvelopeCutoff(v.Env1, previous);
  if (FilterMode == 0) Filter.SetLowPass(fc, Damping, *Context);
  else Filter.SetHighPass(fc, Damping, *Context);
  ClockIncrement = Increment(p + 24.0, *Context);
  ControlCounter = 0;
}

void TMonoPerc1Osc::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  double* out = nullptr;
  int32_t n = 0;
  TDSPEnvVoice* voice = StartBlock(kIdentity.Unit, out, n);
  if (!voice) return;
  TDSPEnvVoice& v = *voice;
  if (ControlCounter == -1) ControlUpdate(v);
  const int32_t spm = Context->SamplesPerMs;
  const double g = v.TargetAmplitude;
  const double limit = monocard::OutputCeiling(VoiceParams.Level);
  bool over = false;  // a sample beyond the ceiling, tested as it is written
  double phase = v.LegatoValue;
  // Runs between two control updates, the generator's state in locals (the
  // output stores could otherwise alias it and force a reload per sample).
  for (int32_t i = 0; i < n;) {
    const int32_t run = std::min(n - i, std::max(1, spm - ControlCounter));
    TTwoPole f = Filter;
    double held = HeldValue;
    uint8_t half = HalfMarker;
    const double inc = ClockIncrement, threshold = ShapeThreshold;
    const double* env = v.Env1.OutputBuffer + i;
    double* o = out + 2 * i;
    for (int32_t k = 0; k < run; ++k) {
      const double fr = phase - std::floor(phase);
      const uint8_t marker = fr > 0.5 ? 0 : 2;
      if (marker != half) {
        held = 2.0 * Random.Next() - 1.0;
        half = marker;
      }
      double x = held;
      phase += inc;
      if (std::fabs(x) > threshold) x = x > 0 ? 2.0 : -2.0;
      const double y = f.Step(x) * g * env[k];
      over |= !(std::fabs(y) <= limit);
      o[2 * k] = y;
      o[2 * k + 1] = y;
    }
    Filter = f;
    HeldValue = held;
    HalfMarker = half;
    i += run;
    ControlCounter += run;
    if (ControlCounter >= spm) {
      v.LegatoValue = phase;
      ControlUpdate(v);
    }
  }
  // Whole hundreds: at the top keys the clock runs several cycles per frame.
  v.LegatoValue = WrapHundreds(phase);
  v.Age += n;
  FinishBlock(v, out, n, over);
}

}  // namespace MonoPerc1Osc
