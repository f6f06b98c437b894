#include "dsp/physical/DSPSTKStrings.h"

#include <cmath>

#include "dsp/DSPMathUtils.h"

using stk::LimitLoopDelay;
using stk::Nint;
using stk::RawToUnitClamped;

namespace {

int32_t RateOf(const TDSPControl& c) { return c.Context->SampleRate; }

double Clamp01(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

}  // namespace

// ---- plucked string

TDSPSTK_Plucked::TDSPSTK_Plucked(uint64_t seed) : Random(seed) {
  ShareRateContext();
  stk::ShareContext(Context, Delay, LoopFilter, PickFilter, Noise);
  InitModel();
  Clear();
}

void TDSPSTK_Plucked::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay, LoopFilter, PickFilter, Noise);
  InitModel();
}

void TDSPSTK_Plucked::InitModel() {
  L = Nint(RateOf(*this) / 10.0 + 1.0);
  LoopGain = 0.999;
  Delay.SetMaxDelay(L, L / 2);
}

void TDSPSTK_Plucked::Clear() {
  Delay.Clear();
  LoopFilter.Clear();
  PickFilter.Clear();
}

void TDSPSTK_Plucked::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  Delay.SetDelay(LimitLoopDelay(RateOf(*this) / f - 0.5, L));
  LoopGain = 0.995 + 0.000005 * f;
  if (LoopGain >= 1.0) LoopGain = 0.999;
}

void TDSPSTK_Plucked::Pluck(double a) {
  a = Clamp01(a);
  PickFilter.SetPole(0.999 - 0.15 * a);
  PickFilter.SetGain(0.5 * a);
  for (int32_t i = 0; i < L; ++i) {
    PickFilter.Input = 2.0 * Random.Next() - 1.0;
    PickFilter.ProcessSample();
    Delay.Input = 0.6 * Delay.Output + PickFilter.Output;
    Delay.ProcessSample();
  }
}

void TDSPSTK_Plucked::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  Pluck(a);
}

void TDSPSTK_Plucked::NoteOff(double a) {
  LoopGain = 1.0 - a;
  if (LoopGain < 0.0) LoopGain = 0.0;
  if (LoopGain > 1.0) LoopGain = 0.999;
}

void TDSPSTK_Plucked::ProcessSample() {
  LoopFilter.Input = LoopGain * Delay.Output;
  LoopFilter.ProcessSample();
  Delay.Input = LoopFilter.Output;
  Delay.ProcessSample();
  Output = 3.0 * Delay.Output;
}

// ---- stiff plucked string

TDSPSTK_StifKarp::TDSPSTK_StifKarp() {
  ShareRateContext();
  stk::ShareContext(Context, Delay, Comb, LoopFilter, Noise, Stiff[0], Stiff[1], Stiff[2], Stiff[3]);
  InitModel();
  Clear();
}

void TDSPSTK_StifKarp::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay, Comb, LoopFilter, Noise, Stiff[0], Stiff[1], Stiff[2], Stiff[3]);
}

void TDSPSTK_StifKarp::InitModel() {
  L = static_cast<int32_t>(RateOf(*this) / 6.0 + 1.0);
  Delay.SetMaxDelay(L, L / 2);
  Comb.SetMaxDelay(L, Nint(0.2 * L));
  PluckAmplitude = 0.3;
  PickupPosition = 0.4;
  LastFrequency = 12.0;
  LastLength = L * 0.5;
  Stretching = 0.9999;
  BaseLoopGain = 0.995;
  LoopGain = 0.999;
}

void TDSPSTK_StifKarp::Clear() {
  Delay.Clear();
  Comb.Clear();
  LoopFilter.Clear();
}

void TDSPSTK_StifKarp::SetFrequency(double f) {
  LastFrequency = f > 0.0 ? f : 220.0;
  LastLength = RateOf(*this) / LastFrequency;
  Delay.SetDelay(LimitLoopDelay(LastLength - 0.5, L));
  // From the frequency actually used, so a refused one cannot push the gain past 1.
  LoopGain = BaseLoopGain + 0.000005 * LastFrequency;
  if (LoopGain >= 1.0) LoopGain = 0.99999;
  SetStretch(Stretching);
  Comb.SetDelay(0.5 * PickupPosition * LastLength);
}

void TDSPSTK_StifKarp::SetStretch(double s) {
  Stretching = s;
  double c = 0.5 + 0.5 * s;
  if (c > 0.9999) c = 0.9999;
  if (!(c > -0.9999)) c = -0.9999;  // keeps the allpasses stable (NaN too)
  const double rate = RateOf(*this);
  double freq = 2.0 * LastFrequency;
  const double step = (0.5 * rate - freq) * 0.25;
  for (TDSPSTK_BiQuad& f : Stiff) {
    f.SetA2(c * c);
    f.SetB0(c * c);
    f.SetB2(1.0);
    const double k = -2.0 * c * std::cos(dsp::kTwoPiSingle * freq / rate);
    f.SetA1(k);
    f.SetB1(k);
    freq += step;
  }
}

void TDSPSTK_StifKarp::SetPickupPosition(double p) {
  PickupPosition = Clamp01(p);
  Comb.SetDelay(0.5 * PickupPosition * LastLength);
}

void TDSPSTK_StifKarp::SetBaseLoopGain(double g) {
  BaseLoopGain = g;
  LoopGain = g + 0.000005 * LastFrequency;
  if (LoopGain > 0.99999) LoopGain = 0.99999;
}

void TDSPSTK_StifKarp::Pluck(double a) {
  PluckAmplitude = Clamp01(a);
  for (int32_t i = 0; i < L; ++i) {
    Noise.Tick();
    Delay.Input = 0.4 * Noise.Output * PluckAmplitude + 0.6 * Delay.Output;
    Delay.ProcessSample();
  }
}

void TDSPSTK_StifKarp::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  Pluck(0.5 * a);
}

void TDSPSTK_StifKarp::NoteOff(double a) { LoopGain = (1.0 - Clamp01(a)) * 0.5; }

void TDSPSTK_StifKarp::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: SetStretch(0.9 + 0.1 * (1.0 - v)); break;
    case 4: SetPickupPosition(v); break;
    case 11: SetBaseLoopGain(0.97 + 0.03 * v); break;
    case 5019: Noise.SetNoiseRange(Nint(32.0 * raw)); break;
    default: break;
  }
}

void TDSPSTK_StifKarp::ProcessSample() {
  double t = LoopGain * Delay.Output;
  for (TDSPSTK_BiQuad& f : Stiff) {
    f.Input = t;
    f.ProcessSample();
    t = f.Output;
  }
  LoopFilter.Input = t;
  LoopFilter.ProcessSample();
  Delay.Input = LoopFilter.Output;
  Delay.ProcessSample();
  Comb.Input = Delay.Output;
  Comb.ProcessSample();
  Output = Delay.Output - Comb.Output;
}

// ---- sitar

TDSPSTK_Sitar::TDSPSTK_Sitar() {
  ShareRateContext();
  stk::ShareContext(Context, Delay, LoopFilter, Noise, Envelope);
  InitModel();
  Clear();
}

void TDSPSTK_Sitar::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay, LoopFilter, Noise, Envelope);
  InitModel();
}

void TDSPSTK_Sitar::InitModel() {
  Polarity = 1;
  L = Nint(RateOf(*this) / 5.0 + 1.0);
  LoopGain = 0.999;
  Delay.SetMaxDelay(L, Nint(0.5 * L));
  CurrentDelay = L * 0.5;
  TargetDelay = CurrentDelay;
  LoopFilter.SetZero(0.01);
  Envelope.SetAllTimes(0.001, 0.04, 0.0, 0.5);
  Noise.SetNoiseType(0);
}

void TDSPSTK_Sitar::Clear() {
  Delay.Clear();
  LoopFilter.Clear();
}

void TDSPSTK_Sitar::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  TargetDelay = RateOf(*this) / f;
  CurrentDelay = (1.0 + 0.05 * DetuneAmount) * TargetDelay;
  Delay.SetDelay(CurrentDelay);
  LoopGain = 0.995 + 0.0000005 * f;
  if (LoopGain > 0.9995) LoopGain = 0.9995;
}

void TDSPSTK_Sitar::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  Envelope.KeyOn();
  ExcitationGain = 0.1 * a;
}

void TDSPSTK_Sitar::NoteOff(double a) {
  LoopGain = 1.0 - a;
  if (LoopGain < 0.0) LoopGain = 0.0;
  if (LoopGain > 1.0) LoopGain = 0.99999;
}

void TDSPSTK_Sitar::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 2: Noise.SetNoiseType(Nint(raw)); break;
    case 4: DetuneAmount = v; break;
    case 8: Polarity = Nint(raw) != 0 ? -1 : 1; break;
    case 11:
      LoopFilter.SetZero((static_cast<double>(0.001f) + v) * static_cast<double>(0.1f));
      break;
    case 5019: Noise.SetNoiseRange(Nint(64.0 * raw)); break;
    default: break;  // numbers below 2 included
  }
}

void TDSPSTK_Sitar::ProcessSample() {
  if (std::fabs(TargetDelay - CurrentDelay) > static_cast<double>(0.001f)) {
    CurrentDelay *= TargetDelay >= CurrentDelay ? 1.001 : 0.999;
    Delay.SetDelay(CurrentDelay);
  }
  Noise.Tick();
  Envelope.ProcessSample();
  LoopFilter.Input = ExcitationGain * Envelope.Output * Noise.Output + LoopGain * Delay.Output;
  LoopFilter.ProcessSample();
  Delay.Input = Polarity * LoopFilter.Output;
  Delay.ProcessSample();
  Output = Delay.Output;
}

// ---- bowed string

void TDSPSTK_BowTabl::ProcessSample() {
  const double a = std::fabs((Offset + Input) * Slope) + 0.75;
  const double y = 1.0 / (a * a * a * a);
  Output = y > 1.0 ? 1.0 : y;
}

TDSPSTK_Bowed::TDSPSTK_Bowed() {
  ShareRateContext();
  stk::ShareContext(Context, Neck, Bridge, BowTable, StringFilter, Body, Vibrato, Adsr);
  InitModel();
}

void TDSPSTK_Bowed::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Neck, Bridge, BowTable, StringFilter, Body, Vibrato, Adsr);
  InitModel();
}

void TDSPSTK_Bowed::InitModel() {
  const int32_t rate = RateOf(*this);
  const int32_t l = Nint(rate / 8.0 + 1.0);
  Neck.SetMaxDelay(l, 100.0);
  Bridge.SetMaxDelay(l / 2, 29.0);
  BowTable.SetSlope(3.0);
  Vibrato.SetFrequency(6.12723);
  VibratoGain = 0.0;
  StringFilter.SetPole(0.6 - 2205.0 / rate);
  StringFilter.SetGain(0.95);
  Body.SetResonance(500.0, 0.85, true);
  Body.SetGain(0.4);
  Adsr.SetAllTimes(0.02, 0.005, 0.9, 0.01);
  BetaRatio = 0.127236;
}

void TDSPSTK_Bowed::Clear() {
  Neck.Clear();
  Bridge.Clear();
}

void TDSPSTK_Bowed::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  BaseDelay = RateOf(*this) / f - 4.0;
  if (BaseDelay <= 0.0) BaseDelay = 0.3;
  Bridge.SetDelay(BaseDelay * BetaRatio);
  Neck.SetDelay(BaseDelay * (1.0 - BetaRatio));
}

void TDSPSTK_Bowed::StartBowing(double amplitude, double rate) {
  Adsr.SetRate(rate);
  Adsr.KeyOn();
  MaxVelocity = 0.03 + 0.2 * amplitude;
}

void TDSPSTK_Bowed::StopBowing(double rate) {
  Adsr.SetRate(rate);
  Adsr.KeyOff();
}

void TDSPSTK_Bowed::NoteOn(double f, double a) {
  Clear();
  StartBowing(a, 0.001 * a);
  SetFrequency(f);
}

void TDSPSTK_Bowed::NoteOff(double a) { StopBowing((1.0 - a) * 0.005); }

void TDSPSTK_Bowed::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: VibratoGain = 0.4 * v; break;
    case 2: BowTable.SetSlope(5.0 - 4.0 * v); break;
    case 4:
      BetaRatio = 0.027236 + 0.2 * v;
      Bridge.SetDelay(BetaRatio * BaseDelay);
      Neck.SetDelay((1.0 - BetaRatio) * BaseDelay);
      break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 64: StringFilter.SetPole(v); break;
    case 65: Body.SetResonance(500.0, v, true); break;
    case 128: Adsr.SetTarget(v); break;
    default: break;
  }
}

void TDSPSTK_Bowed::ProcessSample() {
  Adsr.ProcessSample();
  const double bowVelocity = MaxVelocity * Adsr.Output;
  StringFilter.Input = Bridge.Output;
  StringFilter.ProcessSample();
  const double bridgeReflection = -StringFilter.Output;
  const double nutReflection = -Neck.Output;
  const double dv = bowVelocity - (nutReflection + bridgeReflection);
  BowTable.Input = dv;
  BowTable.ProcessSample();
  const double nv = dv * BowTable.Output;
  Neck.Input = bridgeReflection + nv;
  Neck.ProcessSample();
  Bridge.Input = nutReflection + nv;
  Bridge.ProcessSample();
  if (VibratoGain > 0.0) {
    Vibrato.ProcessSample();
    Neck.SetDelay((1.0 - BetaRatio) * BaseDelay + BaseDelay * VibratoGain * Vibrato.Output);
  }
  Body.Input = Bridge.Output;
  Body.ProcessSample();
  Output = 15.0 * Body.Output;
}
