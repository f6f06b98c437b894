/*
 * Multiplies two stereo inputs sample by sample, after each of the four channels has gone through
 * its own equaliser. ProcessAudio takes a mixed block from both ports, filters the carrier pair,
 * rectifies it if the derived card asked for that, then filters the modulator pair and scales the
 * product by Gain. CtrlChanged supplies Gain, and SetRateContext passes the rate on to the
 * equalisers.
 */
#include "cards/effects/BandVocoderBase.h"

#include <cmath>
#include <iterator>

#include "base/RealTime.h"

TBandVocoderBase::TBandVocoderBase() {
  AudioInputCount = 2;
  BuildPorts();
  AudioInputs[0]->Name = "Modulator";
  AudioInputs[1]->Name = "Carrier";
  for (TDSP3BandEQ& e : Eq) e.ShareRateContext();
}

void TBandVocoderBase::SetRateContext(TDSPRateContext* given) {
  // The loop hands on the member Context and not the argument, so the base call has to come first.
  TSynthcardFX::SetRateContext(given);
  for (TDSP3BandEQ& e : Eq) e.SetRateContext(Context);
}

void TBandVocoderBase::DeclareLevelParams(int32_t gainDefault) {
  UseMixParams(kDry, kWet);
  const TParamRow rows[] = {
      {.Index = kDry, .Name = "Dry Out", .Description = "Amount of input signal to mix into the output",
       .Kind = TParamKind::PercentOfRange200, .Unit = TParamUnit::Percent, .Min = -200, .Max = 200, .Default = 35},
      {.Index = kWet, .Name = "Wet Out", .Description = "Amount of processed signal to mix into the output",
       .Kind = TParamKind::PercentOfRange200, .Unit = TParamUnit::Percent, .Min = -200, .Max = 200, .Default = 65},
      {.Index = kGain, .Name = "Gain", .Description = "Gain",
       .Kind = TParamKind::SignedPercentOfMax, .Unit = TParamUnit::Steps, .Min = -1000, .Max = 1000, .Default = gainDefault},
  };
  DeclareParamRows(rows, std::size(rows));
}

void TBandVocoderBase::CtrlChanged(int32_t index) {
  TSynthcardFX::CtrlChanged(index);
  switch (index) {
    // Hundredths to a factor: 100 gives 1.0 and -1000 gives -10, where the sign inverts the
    // output.
    case kGain: Gain = GetParamInt(kGain) * 0.01; break;
    default: break;
  }
}

void TBandVocoderBase::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  const double* m = AudioInputs[0]->InputSum->MixBlock();
  const double* c = AudioInputs[1]->InputSum->MixBlock();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  const int32_t frames = BlockFrames();
  // The equaliser takes and returns its sample through members, so one instance must serve one
  // channel and run once per frame.
  auto run = [](TDSP3BandEQ& e, double x) {
    e.Input = x;
    e.ProcessSample();
    return e.Output;
  };
  const double g = Gain;
  for (int32_t i = 0; i < frames; ++i) {
    double cl = run(Eq[kCarL], c[2 * i]), cr = run(Eq[kCarR], c[2 * i + 1]);
    if (CarrierMagnitude) {
      // With magnitude on, a carrier of -0.5 and a modulator of 0.4 give 0.2 instead of -0.2,
      // before Gain.
      cl = std::fabs(cl);
      cr = std::fabs(cr);
    }
    out[2 * i] = cl * run(Eq[kModL], m[2 * i]) * g;
    out[2 * i + 1] = cr * run(Eq[kModR], m[2 * i + 1]) * g;
  }
  CheckSilence(out);
}
