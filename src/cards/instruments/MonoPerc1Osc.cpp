#include "cards/instruments/MonoPerc1Osc.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/PooledCardMaker.h"

namespace MonoPerc1Osc {

using namespace monocard;

std::unique_ptr<TDSPPLuginX> TMonoPerc1Osc::Create(TDSPRateContext* context) { return MakePooledCard<TMonoPerc1Osc>(context); }

TMonoPerc1Osc::TMonoPerc1Osc()
    : TIdentifiedCard(
          TUnitCardSetup{.PageCaption = "MonoNoise", .PageHeight = 182, .PresetSelectors = false, .DefaultNrpnMaps = true,
                         .ControlUpdateOnNote = true}) {}

void TMonoPerc1Osc::DeclareParams() {
  TSynthLayerCard::DeclareParams();
  static constexpr auto kNoiseRows = NoiseCardRows<TMonoPerc1Osc>(
      {.GlideDefault = -3986, .AttackDefault = -11959, .SustainDefault = 110, .ReleaseDefault = -1159,
       .FltDefault = 0, .CutoffDefault = 500, .QDefault = 100, .Level = TParamKind::Normalised,
       .EnvAmt = TParamKind::Hundredths, .ModAmt = TParamKind::Bipolar});
  DeclareParamRows(*this, kNoiseRows);
}

void TMonoPerc1Osc::CtrlChanged(int32_t index) {
  TSynthLayerCard::CtrlChanged(index);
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

void TMonoPerc1Osc::ControlUpdate(TDSPEnvVoice& v) {
  const double p = UpdateNoiseFilter(v, FilterMode);
  ClockIncrement = Increment(p + 24.0, *Context);
  ControlCounter = 0;
}

void TMonoPerc1Osc::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const auto [voice, out, n] = StartBlock(kIdentity.Unit);
  if (!voice) return;
  TDSPEnvVoice& v = *voice;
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
  // Near 40 Hz: the held values' slow wander is an offset, not a sound; the
  // upper keys' loud noise bends into a soft knee below full scale.
  const double pole = 1.0 - 2.0 * M_PI * 40.0 / Context->SampleRate;
  double dcIn = DcIn, dcOut = DcOut;
  for (int32_t i = 0; i < n; ++i) {
    dcOut = out[2 * i] - dcIn + pole * dcOut;
    dcIn = out[2 * i];
    out[2 * i] = out[2 * i + 1] = dcOut;
  }
  DcIn = dcIn;
  DcOut = dcOut;
  SoftKnee(out, 2 * n, 0.6, 0.97);
  // Whole hundreds: at the top keys the clock runs several cycles per frame.
  v.LegatoValue = WrapHundreds(phase);
  v.Age += n;
  FinishBlock(v, out, n, over);
}

}  // namespace MonoPerc1Osc
