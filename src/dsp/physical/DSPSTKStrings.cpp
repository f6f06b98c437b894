#include "dsp/physical/DSPSTKStrings.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "dsp/DSPMathUtils.h"
#include "dsp/PluckLevel.h"

using stk::LimitLoopDelay;
using stk::Nint;
using stk::RawToUnitClamped;

namespace {

int32_t RateOf(const TDSPControl& c) { return c.Context->SampleRate; }

double Clamp01(double x) { return x > 0.0 ? (x < 1.0 ? x : 1.0) : 0.0; }

// The pole of an output DC blocker whose corner sits near 20 Hz at any rate.
double BlockerPole(int32_t rate) { return 1.0 - dsp::kTwoPiSingle * 20.0 / (rate > 0 ? rate : 44100); }

// The mean power over half a second of a harmonic that keeps q of its power
// over that time, against its first.
double HalfSecondPower(double logQ) { return logQ < -1e-9 ? (1.0 - std::exp(logQ)) / -logQ : 1.0; }

// Levels a plucked loop's noise fill. The span the loop plays (the last
// delay's worth written) loses its offset and takes rms `target`, its lowest
// harmonics noise's mean strength (dsp/PluckLevel.h); what is older takes the
// same gain. `response(w)` is the power a trip keeps of a harmonic, `hz` the
// note. The loop's loss takes a high note's harmonics down within a fraction
// of a second (a C7 kept its first harmonic for 40 ms): the harmonics that
// ring longest (the first at least) are then lifted, at most 18 dB, until the
// first half second holds the power a span of `target` rms that kept all of
// it would, so a note's level over that time no longer falls with the key
// nor draws at random.
template <class TResponse>
void LevelLoopFill(TDSPSTK_DElayA& delay, double target, double hz, TResponse&& response) {
  std::vector<double>& line = delay.Inputs;
  const int32_t length = delay.Length;
  if (length < 1) return;
  const int32_t span = std::clamp(static_cast<int32_t>(std::ceil(delay.GetDelay())), 1, length);
  const auto at = [&](int32_t i) -> double& {
    int32_t p = delay.WritePos - span + i;
    if (p < 0) p += length;
    return line[static_cast<size_t>(p)];
  };
  const auto scaleLine = [&](double offset, double gain) {
    for (int32_t i = 0; i < length; ++i) line[static_cast<size_t>(i)] = (line[static_cast<size_t>(i)] - offset) * gain;
    delay.Output = (delay.Output - offset) * gain;
    delay.AllpassInput = (delay.AllpassInput - offset) * gain;
  };
  double sum = 0.0, squares = 0.0;
  for (int32_t i = 0; i < span; ++i) {
    sum += at(i);
    squares += at(i) * at(i);
  }
  const double mean = sum / span;
  const double rms = std::sqrt(std::max(squares / span - mean * mean, 0.0));
  scaleLine(mean, rms > 1e-9 ? std::min(target / rms, 100.0) : 1.0);
  const double passes = 0.5 * hz;
  dsp::LevelLowHarmonics(at, span, std::sqrt(static_cast<double>(span)) * target, passes, response);
  if (span < 4 || !(passes > 0.0) || !(target > 0.0)) return;
  // The half second's power: the lowest harmonics each by its own strength,
  // the others by their share of what is left.
  const auto kept = [&](int32_t k) {
    const double r = std::clamp(response(dsp::kTwoPiSingle * k / span), 0.0, 1.0);
    return HalfSecondPower(r > 0.0 ? passes * std::log(r) : -1e9);
  };
  constexpr int32_t kMeasured = 48;
  const int32_t top = (span - 1) / 2, measured = std::min(top, kMeasured);
  double re[kMeasured + 1], im[kMeasured + 1];
  double total = 0.0, held = 0.0, power = 0.0, ringing = 0.0;
  int32_t rung = 0;  // the harmonics that ring through half a second, the first always
  for (int32_t i = 0; i < span; ++i) total += at(i) * at(i);
  total /= span;
  for (int32_t k = 1; k <= measured; ++k) {
    dsp::LoopHarmonic(at, span, k, re[k], im[k]);
    const double p = 2.0 * (re[k] * re[k] + im[k] * im[k]) / (static_cast<double>(span) * span), m = kept(k);
    held += p;
    power += p * m;
    if (k == rung + 1 && k <= dsp::kLevelledHarmonics && (k == 1 || m >= HalfSecondPower(std::log(0.01)))) {
      rung = k;
      ringing += p * m;
    }
  }
  if (top > measured) {
    double share = 0.0;
    for (int32_t k = measured + 1; k <= top; ++k) share += kept(k);
    power += std::max(total - held, 0.0) * share / (top - measured);
  }
  // What the half second lacks, the ringing harmonics make up, their blend kept.
  const double lacking = target * target - power;
  if (!(lacking > 0.0) || !(ringing > 0.0)) return;
  const double lift = std::min(std::sqrt(1.0 + lacking / ringing), 8.0) - 1.0;
  for (int32_t k = 1; k <= rung; ++k)
    dsp::AddLoopHarmonic(at, span, k, re[k] * lift * 2.0 / span, im[k] * lift * 2.0 / span);
}

}  // namespace

// ---- plucked string

TDSPSTK_Plucked::TDSPSTK_Plucked(uint64_t seed) : Random(seed) {
  ShareRateContext();
  stk::ShareContext(Context, Delay, LoopFilter, PickFilter, Noise, DCBlocker);
  InitModel();
  Clear();
}

void TDSPSTK_Plucked::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay, LoopFilter, PickFilter, Noise, DCBlocker);
  InitModel();
}

void TDSPSTK_Plucked::InitModel() {
  L = Nint(RateOf(*this) / 10.0 + 1.0);
  LoopGain = 0.999;
  Delay.SetMaxDelay(L, L / 2);
  DCBlocker.SetBlockZero(BlockerPole(RateOf(*this)));
}

void TDSPSTK_Plucked::Clear() {
  Delay.Clear();
  LoopFilter.Clear();
  PickFilter.Clear();
  DCBlocker.Clear();
}

// The loop is the line, its one-sample read and the averaging filter's half
// sample: the line takes what is left of the period.
void TDSPSTK_Plucked::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  Delay.SetDelay(LimitLoopDelay(RateOf(*this) / f - 1.5, L));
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
  // The burst's level drew at random (its low-pass leaves a short period
  // little but offset): the played span takes one, the touch's.
  const double keep = LoopGain * LoopGain;
  LevelLoopFill(Delay, kPluckRms * std::sqrt(a), RateOf(*this) / (Delay.GetDelay() + 1.5),
                [keep](double w) { return keep * 0.5 * (1.0 + std::cos(w)); });
}

void TDSPSTK_Plucked::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  PluckAmplitude = a;
  PluckPending = true;
}

void TDSPSTK_Plucked::NoteOff(double a) {
  LoopGain = 1.0 - a;
  if (LoopGain < 0.0) LoopGain = 0.0;
  if (LoopGain > 1.0) LoopGain = 0.999;
}

void TDSPSTK_Plucked::ProcessSample() {
  if (PluckPending) {
    PluckPending = false;
    Pluck(PluckAmplitude);
  }
  LoopFilter.Input = LoopGain * Delay.Output;
  LoopFilter.ProcessSample();
  Delay.Input = LoopFilter.Output;
  Delay.ProcessSample();
  // The low-passed burst leaves the loop an offset that its averaging filter
  // keeps: only the string's sway is heard.
  DCBlocker.Input = Delay.Output;
  DCBlocker.ProcessSample();
  Output = 3.0 * DCBlocker.Output;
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
  // The stiffness all-passes are part of the loop: the last note rang on in them.
  for (TDSPSTK_BiQuad& f : Stiff) f.Clear();
}

void TDSPSTK_StifKarp::SetFrequency(double f) {
  LastFrequency = f > 0.0 ? f : 220.0;
  LastLength = RateOf(*this) / LastFrequency;
  SetBaseLoopGain(BaseLoopGain);
  SetStretch(Stretching);
  Comb.SetDelay(PickupPosition * LastLength);
  // A voice plucks at one pitch and then takes its key: the span heard is the key's period.
  if (PluckPending) LevelPluck();
}

// The loop is the line, its one-sample read, the averaging filter's half
// sample and the stiffness all-passes' phase delay at the note: the line
// takes what is left of the period, so the note sounds at its key.
void TDSPSTK_StifKarp::TuneLoop() {
  const double w = dsp::kTwoPiSingle * LastFrequency / RateOf(*this);
  double phase = 0.0;
  for (const TDSPSTK_BiQuad& f : Stiff) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    const std::complex<double> h = (f.B[0] + f.B[1] * z1 + f.B[2] * z2) / (1.0 + f.A[1] * z1 + f.A[2] * z2);
    // The lag runs 0..2 pi over the band; a rounding just below 0 is 0.
    const double a = -std::arg(h);
    phase += a < -1e-6 ? a + dsp::kTwoPiSingle : std::max(a, 0.0);
  }
  Delay.SetDelay(LimitLoopDelay(LastLength - 1.5 - phase / w, L));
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
  TuneLoop();
}

void TDSPSTK_StifKarp::SetPickupPosition(double p) {
  PickupPosition = Clamp01(p);
  // A pickup at this share of the string hears each wave again after this
  // share of a round trip, one period.
  Comb.SetDelay(PickupPosition * LastLength);
}

// The base gain is the loss of one trip at kDecayReferenceHz and below;
// above, a trip loses that share of it, so a high note rings about as long
// in seconds as a low one instead of dying in a few hundredths. From the
// frequency actually used, so a refused one cannot push the gain past 1.
void TDSPSTK_StifKarp::SetBaseLoopGain(double g) {
  BaseLoopGain = g;
  const double share = LastFrequency > kDecayReferenceHz ? kDecayReferenceHz / LastFrequency : 1.0;
  LoopGain = (g > 0.0 ? std::pow(g, share) : g) + 0.000005 * LastFrequency;
  if (LoopGain > 0.99999) LoopGain = 0.99999;
}

void TDSPSTK_StifKarp::Pluck(double a) {
  PluckAmplitude = Clamp01(a);
  for (int32_t i = 0; i < L; ++i) {
    Noise.Tick();
    // The noise's range can reach far past full scale: the pluck is held to it.
    const double n = Noise.Output > 1.0 ? 1.0 : (Noise.Output < -1.0 ? -1.0 : Noise.Output);
    Delay.Input = 0.4 * n * PluckAmplitude + 0.6 * Delay.Output;
    Delay.ProcessSample();
  }
  PluckPending = true;
  LevelPluck();
}

// The noise's range skews it far off centre (at the default adjust it sits
// at full scale nineteen times in twenty), so the few other values a period
// holds set each pluck's level at random, 15 dB apart from note to note, and
// its offset clicked through the pickup before the comb filled. The played
// span takes the level a pluck of plain noise (-1..1) leaves.
void TDSPSTK_StifKarp::LevelPluck() {
  // A trip keeps the loop gain and the averaging filter's cos^2(w / 2) of a harmonic.
  const double keep = LoopGain * LoopGain;
  LevelLoopFill(Delay, kPluckRms * std::sqrt(PluckAmplitude), LastFrequency,
                [keep](double w) { return keep * 0.5 * (1.0 + std::cos(w)); });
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
  PluckPending = false;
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
  Output = kOutputGain * (Delay.Output - Comb.Output);
}

// ---- sitar

TDSPSTK_Sitar::TDSPSTK_Sitar() {
  ShareRateContext();
  stk::ShareContext(Context, Delay, LoopFilter, Noise, Envelope, DCBlocker);
  InitModel();
  Clear();
}

void TDSPSTK_Sitar::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay, LoopFilter, Noise, Envelope, DCBlocker);
  InitModel();
}

void TDSPSTK_Sitar::InitModel() {
  Polarity = 1;
  L = Nint(RateOf(*this) / 5.0 + 1.0);
  LoopGain = 0.999;
  Delay.SetMaxDelay(L, Nint(0.5 * L));
  CurrentDelay = L * 0.5;
  TargetDelay = CurrentDelay;
  SetDamping(0.0);
  Envelope.SetAllTimes(0.001, 0.04, 0.0, 0.5);
  Noise.SetNoiseType(0);
  DCBlocker.SetBlockZero(BlockerPole(RateOf(*this)));
}

void TDSPSTK_Sitar::Clear() {
  Delay.Clear();
  LoopFilter.Clear();
  DCBlocker.Clear();
}

void TDSPSTK_Sitar::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  // The loop also holds the line's own sample and the damping filter's delay.
  TargetDelay = RateOf(*this) / f - 1.0 - LoopFilterDelay();
  CurrentDelay = (1.0 + 0.05 * DetuneAmount) * TargetDelay;
  Delay.SetDelay(CurrentDelay);
  LoopGain = 0.995 + 0.0000005 * f;
  if (LoopGain > 0.9995) LoopGain = 0.9995;
}

// The string loses its highs faster than its lows: the loop filter is a
// low-pass whose zero moves from kLightDamping towards -1 as damping grows.
void TDSPSTK_Sitar::SetDamping(double v) {
  LoopFilter.SetZero(-(kLightDamping + (1.0 - kLightDamping) * Clamp01(v)));
}

double TDSPSTK_Sitar::LoopFilterDelay() const { return LoopFilter.B[1] / (LoopFilter.B[0] + LoopFilter.B[1]); }

void TDSPSTK_Sitar::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  Envelope.KeyOn();
  ExcitationGain = 0.1 * std::sqrt(std::max(a, 0.0));
  Exciting = true;
}

void TDSPSTK_Sitar::LiftWeakFundamental() {
  const int32_t length = Delay.Length;
  const int32_t span = std::clamp(static_cast<int32_t>(std::ceil(Delay.GetDelay())), 1, length);
  if (span < 4) return;
  const auto at = [&](int32_t i) -> double& {
    int32_t p = Delay.WritePos - span + i;
    if (p < 0) p += length;
    return Delay.Inputs[static_cast<size_t>(p)];
  };
  double sum = 0.0, squares = 0.0;
  for (int32_t i = 0; i < span; ++i) {
    sum += at(i);
    squares += at(i) * at(i);
  }
  const double mean = sum / span;
  double re, im, re2, im2;
  dsp::LoopHarmonic(at, span, 1, re, im);
  dsp::LoopHarmonic(at, span, 2, re2, im2);
  const double floor =
      kFundamentalFloor * std::max(std::sqrt(std::max(squares - span * mean * mean, 0.0)), std::hypot(re2, im2));
  const double magnitude = std::hypot(re, im);
  if (!(magnitude > 1e-12) || magnitude >= floor) return;
  const double scale = (floor / magnitude - 1.0) * 2.0 / span;
  dsp::AddLoopHarmonic(at, span, 1, re * scale, im * scale);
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
    case 11: SetDamping(v); break;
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
  if (Exciting && Envelope.GetState() != TDSPSTK_ADSR::kAttack && Envelope.GetState() != TDSPSTK_ADSR::kDecay) {
    Exciting = false;
    LiftWeakFundamental();
  }
  // The noise's range can reach far past full scale: the pluck is held to it.
  const double n = Noise.Output > 1.0 ? 1.0 : (Noise.Output < -1.0 ? -1.0 : Noise.Output);
  LoopFilter.Input = ExcitationGain * Envelope.Output * n + LoopGain * Delay.Output;
  LoopFilter.ProcessSample();
  Delay.Input = Polarity * LoopFilter.Output;
  Delay.ProcessSample();
  // The loop keeps the burst's offset (its filter passes DC whole): only the string's sway is heard.
  DCBlocker.Input = Delay.Output;
  DCBlocker.ProcessSample();
  Output = kOutputGain * DCBlocker.Output;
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

// The loop is the two lines, their one-sample reads and the string filter's
// phase delay at the note: the lines take what is left of the period.
void TDSPSTK_Bowed::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  const double w = dsp::kTwoPiSingle * f / RateOf(*this);
  const double lag = std::arg(1.0 + StringFilter.A[1] * std::polar(1.0, -w));
  BaseDelay = RateOf(*this) / f - 2.0 - (lag > 0.0 ? lag / w : 0.0) + kBowLag;
  if (BaseDelay <= 0.0) BaseDelay = 0.3;
  Bridge.SetDelay(BaseDelay * BetaRatio);
  Neck.SetDelay(BaseDelay * (1.0 - BetaRatio));
  KeyGain = f < kLevelKeyHz ? std::pow(kLevelKeyHz / f, kLevelSlope) : 1.0;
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

// The bow's first catch: one pulse of the bow's speed into the string, so a
// string at rest takes up its key's motion. (From rest the bow alone drove
// C3 and its neighbours in their third mode; a note on a voice that had
// played spoke, started by what its string filter still held.)
void TDSPSTK_Bowed::NoteOn(double f, double a) {
  Clear();
  StartBowing(a, 0.001 * a);
  SetFrequency(f);
  Catch = MaxVelocity;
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
  Neck.Input = bridgeReflection + nv + Catch;
  Catch = 0.0;
  Neck.ProcessSample();
  Bridge.Input = nutReflection + nv;
  Bridge.ProcessSample();
  if (VibratoGain > 0.0) {
    Vibrato.ProcessSample();
    Neck.SetDelay((1.0 - BetaRatio) * BaseDelay + BaseDelay * VibratoGain * Vibrato.Output);
  }
  Body.Input = Bridge.Output;
  Body.ProcessSample();
  Output = kOutputGain * KeyGain * Body.Output;
}
