#include "dsp/physical/DSPSTKWind.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "dsp/DSPMathUtils.h"

using stk::LimitLoopDelay;
using stk::Nint;
using stk::RawToUnit;
using stk::RawToUnitClamped;

namespace {

// Breath with the noise and the (held) vibrato laid on top; the vibrato scales
// the already noisy breath.
double NoisyBreath(double breath, TDSPSTK_Noise& noise, double noiseGain, TSineOsc1& vibrato, double vibratoGain) {
  noise.Tick();
  breath += breath * noiseGain * noise.Output;
  vibrato.ProcessSample();
  return breath + breath * vibratoGain * vibrato.Output;
}

int32_t RateOf(const TDSPControl& c) { return c.Context->SampleRate; }

// The pole of an output DC blocker whose corner sits near 20 Hz at any rate.
double BlockerPole(int32_t rate) { return 1.0 - dsp::kTwoPiSingle * 20.0 / (rate > 0 ? rate : 44100); }

// A reed model's breath: its envelope ramps toward target (0 stops it) at rate per sample.
void BlowToward(TDSPSTK_Envelope& breath, double target, double rate) {
  breath.SetRate(rate);
  breath.SetTarget(target);
}

// A jet or lip model's breath: keyed on at the attack rate, or off at the release rate.
void KeyBreath(TDSPSTK_ADSR& breath, bool on, double rate) {
  if (on) {
    breath.SetAttackRate(rate);
    breath.KeyOn();
  } else {
    breath.SetReleaseRate(rate);
    breath.KeyOff();
  }
}

}  // namespace

// ---- clarinet

TDSPSTK_Clarinet::TDSPSTK_Clarinet() {
  ShareRateContext();
  stk::ShareContext(Context, Bore, Reed, Envelope, Vibrato, Filter, Noise, DCBlocker);
  Reed.SetOffset(0.7);
  Reed.SetSlope(-0.3);
  Vibrato.SetFrequency(5.735);
  InitModel();
}

void TDSPSTK_Clarinet::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Bore, Reed, Envelope, Vibrato, Filter, Noise, DCBlocker);
  InitModel();
  Bore.LastRequest = -1000.0;
}

void TDSPSTK_Clarinet::InitModel() {
  L = Nint(RateOf(*this) / 8.0 + 1.0);
  Bore.SetMaxDelay(L, L);
  DCBlocker.SetBlockZero(BlockerPole(RateOf(*this)));
}

void TDSPSTK_Clarinet::Clear() {
  Bore.Clear();
  DCBlocker.Clear();
  Filter.Input = 0.0;
  Filter.ProcessSample();
}

void TDSPSTK_Clarinet::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  Bore.SetDelay(LimitLoopDelay(RateOf(*this) / f * 0.5 - 1.5, L));
}

void TDSPSTK_Clarinet::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  BlowToward(Envelope, 0.55 + 0.3 * a, 0.005 * a);
  OutputGain = (a + 0.001) * kOutputScale;
}

void TDSPSTK_Clarinet::NoteOff(double a) { BlowToward(Envelope, 0.0, 0.01 * a); }

void TDSPSTK_Clarinet::ControlChange(int16_t number, double raw) {
  const double v = RawToUnit(raw);  // this model does not clamp
  switch (number) {
    case 1: VibratoGain = 0.5 * v; break;
    case 2: Reed.SetSlope(kSoftestReed + kReedSpan * v); break;
    case 4: NoiseGain = 0.4 * v; break;
    case 8: BoreReflection = -0.9 - 0.099 * v; break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 128: Envelope.SetValue(v); break;
    case 1090: Noise.SetNoiseType(Nint(raw)); break;
    case 5019: Noise.SetNoiseRange(Nint(raw * 25.0)); break;
    default: break;
  }
}

void TDSPSTK_Clarinet::ProcessSample() {
  Envelope.ProcessSample();
  const double breath = NoisyBreath(Envelope.Output, Noise, NoiseGain, Vibrato, VibratoGain);
  Filter.Input = Bore.Output;
  Filter.ProcessSample();
  const double pd = BoreReflection * Filter.Output - breath;
  Reed.Input = pd;
  Reed.ProcessSample();
  Bore.Input = breath + pd * Reed.Output;
  Bore.ProcessSample();
  // The bore holds the mean breath pressure: only its sway is heard.
  DCBlocker.Input = Bore.Output;
  DCBlocker.ProcessSample();
  Output = OutputGain * DCBlocker.Output;
}

// ---- saxophone

TDSPSTK_Saxofony::TDSPSTK_Saxofony() {
  ShareRateContext();
  stk::ShareContext(Context, Delay0, Delay1, Reed, Filter, Envelope, Vibrato, Noise, DCBlocker);
  InitModel();
}

void TDSPSTK_Saxofony::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay0, Delay1, Reed, Filter, Envelope, Vibrato, Noise, DCBlocker);
  InitModel();
}

void TDSPSTK_Saxofony::InitModel() {
  L = Nint(RateOf(*this) / 7.5 + 1.0);
  BlowPosition = 0.2;
  Delay0.SetMaxDelay(L, (1.0 - 0.2) * (L / 2));
  Delay1.SetMaxDelay(L, (L / 2) * 0.2);
  Reed.SetOffset(0.7);
  Reed.SetSlope(0.3);
  OutputGain = 0.3;
  NoiseGain = 0.2;
  VibratoGain = 0.1;
  Vibrato.SetFrequency(5.735);
  DCBlocker.SetBlockZero(BlockerPole(RateOf(*this)));
}

// Both lines, their reads and the filter make the loop: the lines take the
// period less those two and a half samples.
void TDSPSTK_Saxofony::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  const double d = LimitLoopDelay(RateOf(*this) / f - 2.5, L);
  Delay0.SetDelay((1.0 - BlowPosition) * d);
  Delay1.SetDelay(BlowPosition * d);
}

void TDSPSTK_Saxofony::SetBlowPosition(double p) {
  p = p < 0.001 ? 0.001 : (p > 0.999 ? 0.999 : p);
  BlowPosition = p;
  const double total = Delay0.GetDelay() + Delay1.GetDelay();
  Delay0.SetDelay((1.0 - p) * total);
  Delay1.SetDelay(p * total);
}

// A voice's models stand still while it is free, so a note would start on
// what its bore held when the voice last fell silent (a squeak on a high
// mode, or an octave up): every note starts from a bore at rest.
void TDSPSTK_Saxofony::Clear() {
  Delay0.Clear();
  Delay1.Clear();
  Filter.Input = 0.0;
  Filter.ProcessSample();
  DCBlocker.Clear();
}

void TDSPSTK_Saxofony::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  BlowToward(Envelope, 0.55 + 0.3 * a, 0.005 * a);
  OutputGain = (a + 0.001) * kOutputScale;
}

void TDSPSTK_Saxofony::NoteOff(double a) { BlowToward(Envelope, 0.0, 0.01 * a); }

// A card sends every control again when a program is taken up, just after a
// note may have started: a breath pressure that did not change leaves the
// note's breath alone (sent again, it stopped the first note's rise at the
// default and the reed fell silent).
void TDSPSTK_Saxofony::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: VibratoGain = 0.5 * v; break;
    case 2: Reed.SetSlope(0.1 + 0.4 * v); break;
    case 4: NoiseGain = 0.4 * v; break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 26: Reed.SetOffset(0.4 + 0.6 * v); break;
    case 128:
      if (raw == LastBreath) break;
      LastBreath = raw;
      Envelope.SetValue(v);
      break;
    case 1090: Noise.SetNoiseType(Nint(raw)); break;
    case 5019: Noise.SetNoiseRange(Nint(raw * 24.0)); break;
    case 5020: SetBlowPosition(v); break;
    default: break;
  }
}

void TDSPSTK_Saxofony::ProcessSample() {
  Envelope.ProcessSample();
  const double breath = NoisyBreath(Envelope.Output, Noise, NoiseGain, Vibrato, VibratoGain);
  Filter.Input = Delay0.Output;
  Filter.ProcessSample();
  const double temp = -0.95 * Filter.Output;
  const double out = temp - Delay1.Output;
  Delay1.Input = temp;
  Delay1.ProcessSample();
  const double pd = breath - out;
  Reed.Input = pd;
  Reed.ProcessSample();
  // A reed pinned at -1 nearly doubles the loop gain: extreme settings would
  // grow without end, so the bore takes at most four times full scale.
  const double bore = breath - pd * Reed.Output - temp;
  Delay0.Input = bore > 4.0 ? 4.0 : (bore < -4.0 ? -4.0 : bore);
  Delay0.ProcessSample();
  // The bore swings to its limit at the attack: the bell's pressure
  // saturates, so a note's first swing is no louder than its tone. The bell
  // also carries the mean breath pressure: only its sway is heard.
  DCBlocker.Input = std::tanh(out);
  DCBlocker.ProcessSample();
  Output = OutputGain * DCBlocker.Output;
}

// ---- clarinet with tone hole and register vent

TDSPSTK_Blowhole::TDSPSTK_Blowhole() {
  ShareRateContext();
  stk::ShareContext(Context, Delay0, Delay1, Delay2, Reed, Filter, ToneHole, Vent, Envelope, Noise, Vibrato, DCBlocker);
  Reed.SetOffset(0.7);
  Reed.SetSlope(-0.3);
  InitModel();
}

void TDSPSTK_Blowhole::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay0, Delay1, Delay2, Reed, Filter, ToneHole, Vent, Envelope, Noise, Vibrato, DCBlocker);
  InitModel();
}

void TDSPSTK_Blowhole::InitModel() {
  const int32_t rate = RateOf(*this);
  L = Nint(rate / 24.0 + 1.0);
  Delay0.SetMaxDelay(100, kVentSection * rate / 22050.0);
  Delay1.SetMaxDelay(L, L / 2);
  Delay2.SetMaxDelay(100, kBellSection * rate / 22050.0);
  Reed.SetOffset(0.6);
  Reed.SetSlope(-0.4);

  const double rb = 0.0075;
  ToneHoleRadius = 0.003;
  const double rth = ToneHoleRadius;
  Scatter = -rth * rth / (2.0 * rb * rb + rth * rth);
  double te = 1.4 * rth;
  ToneHoleCoeff = (te * 2.0 * rate - 347.23) / (te * 2.0 * rate + 347.23);
  ToneHole.SetA1(-ToneHoleCoeff);
  ToneHole.SetB0(ToneHoleCoeff);
  ToneHole.SetB1(-1.0);

  const double pi = dsp::kPiSingle;
  te = 1.4 * 0.0015;
  const double xi = 0.0;
  const double zeta = 347.23 + 2.0 * pi * rb * rb * xi / 1.1769;
  const double psi = 2.0 * pi * rb * rb * te / (pi * 0.0015 * 0.0015);
  const double r2 = 2.0 * rate;
  RegisterCoeff = (zeta - r2 * psi) / (zeta + r2 * psi);
  RegisterGain = -347.23 / (zeta + r2 * psi);
  Vent.SetGain(0.0);
  Vent.SetA1(RegisterCoeff);
  Vent.SetB0(1.0);
  Vent.SetB1(1.0);

  Vibrato.SetFrequency(5.735);
  OutputGain = 1.0;
  NoiseGain = 0.2;
  VibratoGain = 0.0;
  DCBlocker.SetBlockZero(BlockerPole(rate));
}

void TDSPSTK_Blowhole::SetFrequency(double f) {
  if (!(f > 0.0)) f = 5.0;
  // The vent and bell sections are part of the bore, so both come off its
  // length. A note whose half period they would fill (above about 1 kHz)
  // gets them shorter in proportion, so the bore still fits the note.
  const double rate = RateOf(*this), half = rate / f * 0.5 - kLoopLag;
  const double vent = kVentSection * rate / 22050.0, bell = kBellSection * rate / 22050.0;
  const double share = half < vent + bell + 1.0 ? std::max(half - 1.0, 0.0) / (vent + bell) : 1.0;
  Delay0.SetDelay(vent * share);
  Delay2.SetDelay(bell * share);
  Delay1.SetDelay(LimitLoopDelay(half - Delay0.GetDelay() - Delay2.GetDelay(), L));
}

void TDSPSTK_Blowhole::SetVent(double x) {
  Vent.SetGain(x <= 0.0 ? 0.0 : (x >= 1.0 ? RegisterGain : x * RegisterGain));
}

void TDSPSTK_Blowhole::SetTonehole(double x) {
  const double n = x <= 0.0 ? 0.9995 : (x >= 1.0 ? ToneHoleCoeff : x * (ToneHoleCoeff - 0.9995) + 0.9995);
  ToneHole.SetA1(-n);
  ToneHole.SetB0(n);
}

// As the saxophone's: every note starts from a bore at rest.
void TDSPSTK_Blowhole::Clear() {
  Delay0.Clear();
  Delay1.Clear();
  Delay2.Clear();
  Filter.Input = 0.0;
  Filter.ProcessSample();
  ToneHole.Clear();
  Vent.Clear();
  DCBlocker.Clear();
}

void TDSPSTK_Blowhole::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  BlowToward(Envelope, 0.55 + 0.3 * a, 0.005 * a);
  OutputGain = (a + 0.001) * kOutputScale;
}

void TDSPSTK_Blowhole::NoteOff(double a) { BlowToward(Envelope, 0.0, 0.01 * a); }

// A card sends every control again when a program is taken up, just after a
// note may have started: a breath pressure that did not change leaves the
// note's breath alone (sent again, it stopped the first note's rise at the
// default and the reed fell silent).
void TDSPSTK_Blowhole::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: SetVent(v); break;
    case 2: Reed.SetSlope(0.26 * v - 0.44); break;
    case 4: NoiseGain = 2.0 * v; break;
    case 11: SetTonehole(v); break;
    case 128:
      if (raw == LastBreath) break;
      LastBreath = raw;
      Envelope.SetValue(v);
      break;
    case 1090: Noise.SetNoiseType(Nint(raw)); break;
    case 5019: Noise.SetNoiseRange(Nint(raw * 24.0)); break;
    default: break;
  }
}

void TDSPSTK_Blowhole::ProcessSample() {
  Envelope.ProcessSample();
  const double breath = NoisyBreath(Envelope.Output, Noise, NoiseGain, Vibrato, VibratoGain);
  const double pd = Delay0.Output - breath;
  Reed.Input = pd;
  Reed.ProcessSample();
  double pb = Delay1.Output;
  double pa = breath + pd * Reed.Output;
  Vent.Input = pa + pb;
  Vent.ProcessSample();
  Delay0.Input = pb + Vent.Output;
  Delay0.ProcessSample();
  // The bore holds the mean breath pressure: only its sway is heard.
  DCBlocker.Input = Delay0.Output;
  DCBlocker.ProcessSample();
  Output = OutputGain * DCBlocker.Output;

  pa += Vent.Output;
  pb = Delay2.Output;
  const double pth = ToneHole.Output;
  const double t = Scatter * (pa + pb - 2.0 * pth);
  Filter.Input = pa + t;
  Filter.ProcessSample();
  Delay2.Input = -0.95 * Filter.Output;
  Delay2.ProcessSample();
  Delay1.Input = pb + t;
  Delay1.ProcessSample();
  ToneHole.Input = pa + pb - pth + t;
  ToneHole.ProcessSample();
}

// ---- blown bottle

TDSPSTK_BlowBotl::TDSPSTK_BlowBotl() {
  ShareRateContext();
  stk::ShareContext(Context, Jet, Resonator, DCBlocker, Noise, Adsr, Vibrato);
  // The jet answers x (x x - 1) within -1..1; a zero limit would silence it.
  Jet.SetLimit(1.0);
}

void TDSPSTK_BlowBotl::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Jet, Resonator, DCBlocker, Noise, Adsr, Vibrato);
  InitModel();
}

void TDSPSTK_BlowBotl::InitModel() {
  DCBlocker.SetBlockZero(0.99);
  Vibrato.SetFrequency(5.925);
  VibratoGain = 0.0;
  Resonator.SetResonance(500.0, 0.999, true);
  Adsr.SetAllTimes(0.005, 0.01, 0.8, 0.01);
  NoiseGain = 20.0;
  MaxPressure = 0.0;
}

// The resonator keeps the width in cents it has at 440 Hz and 44.1 kHz
// (radius 0.999) at every key and rate: with one width in hertz a low note's
// band spanned a third of a tone, and the breath noise pulled its pitch
// there. Its centre sits just above the note, where its lead makes up for
// the sample the loop reads it late (the high notes were 7 cents flat).
void TDSPSTK_BlowBotl::SetFrequency(double f) {
  if (!(f > 0.0)) f = 10.0;
  const double rate = RateOf(*this);
  const auto radius = [&](double hz) {
    return std::min(std::pow(kResonatorRadius, hz / 440.0 * 44100.0 / rate), 1.0 - dsp::kPiSingle * kLeastBandHz / rate);
  };
  const double w = dsp::kTwoPiSingle * f / rate;
  double centre = f;
  if (w < 0.5 * dsp::kPiSingle) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    for (int step = 0; step < 4; ++step) {
      const double r = radius(centre), a1 = -2.0 * r * std::cos(dsp::kTwoPiSingle * centre / rate);
      const double lead = std::arg((1.0 - z2) / (1.0 + a1 * z1 + r * r * z2));
      const double q = dsp::kPiSingle * centre / rate / (1.0 - r);
      centre *= 1.0 - (lead - w) / (2.0 * q);
    }
  }
  Resonator.SetResonance(centre, radius(centre), true);
  KeyGain = f < kLevelKeyHz ? std::pow(kLevelKeyHz / f, kLevelSlope) : 1.0;
  KeyNoise = f < kLevelKeyHz ? std::sqrt(f / kLevelKeyHz) : 1.0;
}

void TDSPSTK_BlowBotl::NoteOn(double f, double a) {
  Resonator.Clear();
  SetFrequency(f);
  MaxPressure = 1.1 + 0.2 * a;
  KeyBreath(Adsr, true, 0.02 * a);
  // The jet already answers a softer breath some 20 dB softer at half the
  // velocity: the output follows the velocity's root, or a moderate touch
  // sat at the edge of hearing.
  OutputGain = std::sqrt(a + 0.001) * kOutputScale;
}

void TDSPSTK_BlowBotl::NoteOff(double a) { KeyBreath(Adsr, false, 0.02 * a); }

void TDSPSTK_BlowBotl::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: VibratoGain = 0.4 * v; break;
    case 2: Noise.SetNoiseType(Nint(raw) <= 0 ? Nint(raw + 1.0) : Nint(raw)); break;
    case 4: NoiseGain = kFullNoise * v; break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 128: Adsr.SetTarget(v); break;
    case 5019: Noise.SetNoiseRange(Nint(raw * 24.0)); break;
    default: break;
  }
}

void TDSPSTK_BlowBotl::ProcessSample() {
  Adsr.ProcessSample();
  Vibrato.ProcessSample();
  const double r = Resonator.Output;
  Noise.Tick();
  const double breath = VibratoGain * Vibrato.Output + MaxPressure * Adsr.Output;
  const double pd = breath - r;
  Jet.Input = pd;
  Jet.ProcessSample();
  // The noise's range can reach far past full scale; the noise gain already
  // sets how much of it the breath carries, so the noise itself is held to it.
  const double n = Noise.Output > 1.0 ? 1.0 : (Noise.Output < -1.0 ? -1.0 : Noise.Output);
  Resonator.Input = breath + (pd + 1.0) * (breath * (NoiseGain * KeyNoise * n)) - pd * Jet.Output;
  Resonator.ProcessSample();
  // Strong breath noise modulates the loop gain and could run it away: hold
  // the resonator within +-kResonatorLimit, far above any played level.
  if (!(std::fabs(Resonator.Output) <= kResonatorLimit)) {
    Resonator.Output = Resonator.Output < 0.0 ? -kResonatorLimit : kResonatorLimit;
    Resonator.Outputs[1] = Resonator.Output;
    Resonator.Outputs[2] = std::isfinite(Resonator.Outputs[2]) ? Resonator.Outputs[2] : 0.0;
  }
  DCBlocker.Input = pd;
  DCBlocker.ProcessSample();
  Output = OutputGain * KeyGain * DCBlocker.Output;
}

// ---- flute
// The loop inverts at the bore's end, so it speaks on the odd modes of its
// bore: the bore is tuned to one and a half periods of the note, whose third
// mode is the note. The jet is the cubic jet table (it gives the loop its
// gain), held to the limit control 8 sets.

namespace {
// The bore's frequency for a note: its third mode is the note.
constexpr double kBoreModeRatio = 2.0 / 3.0;
}  // namespace

TDSPSTK_Flute::TDSPSTK_Flute() {
  ShareRateContext();
  stk::ShareContext(Context, JetDelay, BoreDelay, Jet, Filter, DCBlocker, OutBlocker, Noise, Adsr, Vibrato);
  Vibrato.SetFrequency(5.925);
  Jet.SetLimit(1.0);
  InitModel();
  Clear();
}

void TDSPSTK_Flute::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, JetDelay, BoreDelay, Jet, Filter, DCBlocker, OutBlocker, Noise, Adsr, Vibrato);
  InitModel();
}

void TDSPSTK_Flute::InitModel() {
  const int32_t rate = RateOf(*this);
  BreathLevel = 0.2;
  LastFrequency = 440.0;
  L = Nint(rate / 8.0 + 1.0);
  BoreDelay.SetMaxDelay(L, 100.0);
  JetDelay.SetMaxDelay(L, 49.0);
  // Near 3.5 Hz: the DC blocker sits in the loop, and at 0.99 (70 Hz) its
  // lead pulled the notes sharp and let the keys below A3 overblow.
  DCBlocker.SetBlockZero(1.0 - dsp::kTwoPiSingle * kBlockerHz / rate);
  OutBlocker.SetBlockZero(BlockerPole(rate));
  Filter.SetPole(0.7 - 2205.0 / rate);
  Filter.SetGain(-1.0);
  Adsr.SetAllTimes(0.005, 0.01, 0.8, 0.01);
}

void TDSPSTK_Flute::Clear() {
  JetDelay.Clear();
  BoreDelay.Clear();
  Filter.Clear();
  DCBlocker.Clear();
  OutBlocker.Clear();
}

void TDSPSTK_Flute::SetFrequency(double f) {
  if (!(f > 0.0)) f = 12.0;
  LastFrequency = f;
  BoreDelay.SetDelay(BoreLength(f));
  JetDelay.SetDelay(JetDelayLength(f));
}

// One and a half periods, set right by what the rest of the loop adds at the
// note: the sample the bore is read late, the loop filter's lag, the DC
// blocker's lead and the path through the jet beside the bore's end. The jet swings
// far into its limit, so its gain is the one that holds the loop's gain at
// one (its output's fundamental against its input's is real); its phase
// then follows from the jet's delay. Two samples off the bore instead left
// the note 12 to 36 cents sharp.
double TDSPSTK_Flute::BoreLength(double f) const {
  const int32_t rate = RateOf(*this);
  const double w = dsp::kTwoPiSingle * f / rate;
  const double plain = LimitLoopDelay(rate / (f * kBoreModeRatio) - 2.0, L);
  if (!(w > 0.0 && w < dsp::kPiSingle)) return plain;
  using TComplex = std::complex<double>;
  const TComplex z1 = std::polar(1.0, -w);
  const TComplex loop = Filter.B[0] * Filter.Gain / (1.0 + Filter.A[1] * z1) * (1.0 - z1) / (1.0 + DCBlocker.A[1] * z1);
  const TComplex jet = std::polar(1.0, -w * JetDelayLength(f));
  // |end - jet reflection x gain x jet| = 1 / |loop|, for the larger real gain.
  const double c = std::real(jet), need = 1.0 / std::abs(loop);
  const double room = EndReflection * EndReflection * (c * c - 1.0) + need * need;
  const double gain = room >= 0.0 && JetReflection > 0.0 ? (EndReflection * c + std::sqrt(room)) / JetReflection : 1.0;
  const double lead = std::arg(loop * (EndReflection - JetReflection * gain * jet));
  const double turns = std::nearbyint((w * (plain + 1.0) - lead) / dsp::kTwoPiSingle);
  return LimitLoopDelay((dsp::kTwoPiSingle * turns + lead) / w - 1.0 + JetPhaseAllowance(f), L);
}

// The loop is solved as if the jet's output were in phase with its input, but
// its swing into the limit folds the bore's harmonics into the fundamental:
// held notes settled from 4 cents flat at C2 to 6.5 sharp from C6 up, the
// same at every breath. The bore takes that back as a share of its length.
double TDSPSTK_Flute::JetPhaseAllowance(double f) const {
  if (!(f > 0.0)) return 0.0;
  const double cents = std::min(kJetCentsPerOctave * std::log2(f / kJetInPhaseHz), kJetMostCents);
  return RateOf(*this) / (f * kBoreModeRatio) * (std::exp2(cents / 1200.0) - 1.0);
}

// The jet's delay is its share of the bore's plain length: taken from the
// tuned bore, the jet's phase would move with the tuning and a note could
// settle on another mode.
double TDSPSTK_Flute::JetDelayLength(double f) const {
  return JetRatio * LimitLoopDelay(RateOf(*this) / (f * kBoreModeRatio) - 2.0, L);
}

// The jet's delay moves the bore's tuning with it.
void TDSPSTK_Flute::SetJetDelay(double ratio) {
  JetRatio = ratio;
  SetFrequency(LastFrequency);
}

void TDSPSTK_Flute::NoteOn(double f, double a) {
  Clear();
  Noise.ResetNoiseTable();
  SetFrequency(f);
  // The card tunes the model after the strike: the bore is filled on the
  // note's first sample.
  SeedPending = true;
  SeedAmplitude = a;
  Adsr.SetSustainLevel(BreathLevel);
  MaxPressure = (1.1 + 0.2 * a) / 0.8;
  KeyBreath(Adsr, true, 0.02 * a);
  OutputGain = (a + 0.001) * kOutputScale;
}

// From rest the jet's own path (bore and jet delay, near two periods) rings
// up at the sub-octave as fast as the note: a low note was heard an octave
// down for some 200 ms. A bore holding the note's period already gives the
// note the lead. Higher keys ring up within a few ms and start from rest.
void TDSPSTK_Flute::SeedBore(double a) {
  const double f = LastFrequency;
  if (!(f > 0.0 && f < kSeedHz)) return;
  const double w = dsp::kTwoPiSingle * f / RateOf(*this);
  const auto n = static_cast<int32_t>(std::ceil(BoreDelay.Delay)) + 1;
  // The jet line holds what the bore's end sends it, as in a held note.
  for (int32_t k = 0; k < n; ++k) {
    const double s = kSeedLevel * (0.5 + a) * std::sin(w * k);
    BoreDelay.Input = s;
    BoreDelay.ProcessSample();
    JetDelay.Input = -JetReflection * s;
    JetDelay.ProcessSample();
  }
}

void TDSPSTK_Flute::NoteOff(double a) { KeyBreath(Adsr, false, 0.02 * a); }

void TDSPSTK_Flute::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: VibratoGain = 0.4 * v; break;
    case 2: SetJetDelay(0.08 + 0.48 * v); break;
    case 4: NoiseGain = 0.4 * v; break;
    case 8: Jet.SetLimit(raw / 16.0); break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 128: BreathLevel = v; break;
    case 1090: Noise.SetNoiseType(Nint(raw)); break;
    case 5019: Noise.SetNoiseRange(Nint(raw * 44.0)); break;
    default: break;
  }
}

void TDSPSTK_Flute::ProcessSample() {
  if (SeedPending) {
    SeedPending = false;
    SeedBore(SeedAmplitude);
  }
  Adsr.ProcessSample();
  const double breath = NoisyBreath(MaxPressure * Adsr.Output, Noise, NoiseGain, Vibrato, VibratoGain);
  Filter.Input = BoreDelay.Output;
  Filter.ProcessSample();
  DCBlocker.Input = Filter.Output;
  DCBlocker.ProcessSample();
  const double temp = DCBlocker.Output;
  JetDelay.Input = breath - JetReflection * temp;
  JetDelay.ProcessSample();
  Jet.Input = JetDelay.Output;
  Jet.ProcessSample();
  BoreDelay.Input = temp * EndReflection + Jet.Output;
  BoreDelay.ProcessSample();
  OutBlocker.Input = BoreDelay.Output;
  OutBlocker.ProcessSample();
  Output = OutputGain * OutBlocker.Output;
}

// ---- brass
// The bore is two periods of the note long, so the lips, tuned to the note,
// play its second mode. The lips are a resonator driven by the pressure
// across them (against the breath, so every velocity plays the same way and
// only louder); the open area is the square of their position. Their
// resonance keeps one width in octaves at every key and their rest opening
// is the same at every key: with a fixed gain the low keys' lips stood wide
// open (the bore cut out of the loop) and the high keys' barely moved.

namespace {
// The lip resonator's radius at 440 Hz and 44.1 kHz; others keep its width.
constexpr double kLipRadius = 0.997;
// The lips' opening under the pressure across them, at rest (their gain at DC).
constexpr double kLipOpening = 1.2;
// The loop's DC blocker sits this many octaves below the note.
constexpr double kBlockerOctaves = 3.0;
}  // namespace

TDSPSTK_Brass::TDSPSTK_Brass() {
  ShareRateContext();
  stk::ShareContext(Context, Delay, Lip, DCBlocker, OutBlocker, Adsr, Vibrato);
  InitModel();
  Clear();
}

void TDSPSTK_Brass::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Delay, Lip, DCBlocker, OutBlocker, Adsr, Vibrato);
  InitModel();
}

void TDSPSTK_Brass::InitModel() {
  SlideControl = 0.5;
  MouthFactor = 0.3;
  BoreReflection = 0.85;
  Lb = RateOf(*this) / 3.0 + 1.0;
  Delay.SetMaxDelay(Nint(Lb), Nint(0.5 * Lb));
  Lip.SetGain(0.03);
  DCBlocker.SetBlockZero(0.99);
  OutBlocker.SetBlockZero(BlockerPole(RateOf(*this)));
  Adsr.SetAllTimes(0.005, 0.001, 1.0, 0.01);
  Vibrato.SetFrequency(6.137);
  VibratoGain = 1.0;
  MaxPressure = 0.0;
  LipDrive = 1.0 / kLeastPressure;
  LipTarget = 0.0;
  LipRadius = kLipRadius;
}

void TDSPSTK_Brass::Clear() {
  Delay.Clear();
  Lip.Clear();
  DCBlocker.Clear();
  OutBlocker.Clear();
}

void TDSPSTK_Brass::SetFrequency(double f) {
  if (!(f > 0.0)) f = 12.0;
  const double rate = RateOf(*this);
  LipTarget = f;
  LipRadius = std::pow(kLipRadius, f / 440.0 * 44100.0 / rate);
  Lip.SetResonance(f, LipRadius, false);
  Lip.SetGain(kLipOpening * (1.0 + Lip.A[1] + Lip.A[2]));
  // Unity at the top, so a lossless bore (reflection 1) does not grow; a
  // note near the rate keeps the pole inside the unit circle.
  const double pole = 1.0 - dsp::kTwoPiSingle * std::min(f / std::exp2(kBlockerOctaves), rate / 16.0) / rate;
  DCBlocker.SetBlockZero(pole);
  DCBlocker.SetGain(0.5 * (1.0 + pole));
  SlideTarget = BoreLength(f);
  SlideControl = 0.5;
  Delay.SetDelay((SlideControl + 0.5) * SlideTarget);
}

// Two periods, less the sample the bore is read late, plus what the DC
// blocker and the lips at their rest opening lead by at the note (near a
// quarter period when the lips sit on the note).
double TDSPSTK_Brass::BoreLength(double f) const {
  const double w = dsp::kTwoPiSingle * f / RateOf(*this);
  const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
  const double blocker = std::arg((1.0 - z1) / (1.0 + DCBlocker.A[1] * z1));
  const double mouth = Adsr.SustainLevel * MouthFactor;
  const double x0 = Lip.Gain / (1.0 + Lip.A[1] + Lip.A[2]) * mouth;
  double lips = 0.0;
  if (x0 * x0 < 1.0) {
    const std::complex<double> h = Lip.Gain / (1.0 + Lip.A[1] * z1 + Lip.A[2] * z2);
    lips = std::arg((1.0 - x0 * x0) - 2.0 * mouth * x0 * h);
  }
  const double d = (2.0 * dsp::kTwoPiSingle + blocker + lips) / w - 1.0;
  return d < 0.5 ? 0.5 : d;
}

void TDSPSTK_Brass::SetLip(double f) {
  if (!(f > 0.0)) f = 12.0;
  Lip.SetResonance(f, LipRadius, false);
}

void TDSPSTK_Brass::NoteOn(double f, double a) {
  Clear();
  SetFrequency(f);
  MaxPressure = a;
  LipDrive = 1.0 / (a > kLeastPressure ? a : kLeastPressure);
  KeyBreath(Adsr, true, 0.001 * a);
}

void TDSPSTK_Brass::NoteOff(double a) { KeyBreath(Adsr, false, 0.005 * a); }

// The lip tension and the slide move the sounding note from where its start
// put them. A card sends every control again when a program is taken up,
// which may come just after a note starts: a tension or slide that did not
// change leaves the note alone (the card's default tension, sent again,
// pulled the lips of a program's first note to a high mode).
void TDSPSTK_Brass::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: VibratoGain = 0.4 * v; break;
    case 2:
      if (raw == LastTension) break;
      LastTension = raw;
      SetLip(LipTarget * std::pow(4.0, 2.0 * v - 1.0));
      break;
    case 4:
      if (raw == LastSlide) break;
      LastSlide = raw;
      SlideControl = v;
      Delay.SetDelay((v + 0.5) * SlideTarget);
      break;
    case 8: BoreReflection = v; break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 128: Adsr.SetTarget(v); break;
    case 5019: MouthFactor = v; break;
    default: break;
  }
}

void TDSPSTK_Brass::ProcessSample() {
  Adsr.ProcessSample();
  Vibrato.ProcessSample();
  const double breath = MaxPressure * Adsr.Output + VibratoGain * Vibrato.Output;
  const double mouth = breath * MouthFactor;
  const double bore = BoreReflection * Delay.Output;
  // The lips answer the pressure across them against the note's breath.
  Lip.Input = (mouth - bore) * LipDrive;
  Lip.ProcessSample();
  double q = Lip.Output * Lip.Output;
  if (q > 1.0) q = 1.0;
  const double o = bore * (1.0 - q) + mouth * q;
  DCBlocker.Input = o;
  DCBlocker.ProcessSample();
  Delay.Input = DCBlocker.Output;
  Delay.ProcessSample();
  OutBlocker.Input = Delay.Output;
  OutBlocker.ProcessSample();
  Output = kOutputScale * OutBlocker.Output;
}
