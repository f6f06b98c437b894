#include "dsp/physical/DSPSTKFM.h"

#include <cmath>

#include "dsp/DSPMathUtils.h"

using stk::Nint;
using stk::RawToUnitClamped;

TDSPSTK_FM::TTablesReady::TTablesReady() { EnsureOscillatorWaveTables(); }

TDSPSTK_FM::TDSPSTK_FM() : Waves{&Sine[0], &Sine[1], &Sine[2], &HalfWave} {
  ShareRateContext();
  stk::ShareContext(Context, Adsr[0], Adsr[1], Adsr[2], Adsr[3], Sine[0], Sine[1], Sine[2], HalfWave, Vibrato, TwoZero);
  TDSPSTK_FM::InitModel();
}

void TDSPSTK_FM::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  stk::ShareContext(Context, Adsr[0], Adsr[1], Adsr[2], Adsr[3], Sine[0], Sine[1], Sine[2], HalfWave, Vibrato, TwoZero);
  InitModel();
}

void TDSPSTK_FM::InitModel() {
  TwoZero.SetB2(-1.0);
  TwoZero.SetGain(0.0);
  Vibrato.SetFrequency(6.0);
  for (int k = 0; k < 4; ++k) Ratios[k] = Gains[k] = 1.0;
  ModDepth = 0.0;
  Control1 = 1.0;
  Control2 = 1.0;
  TwiceControl2 = 2.0;
  BaseFrequency = 440.0;
  FmGains[99] = 1.0;
  for (int i = 98; i >= 0; --i) FmGains[i] = 0.933033 * FmGains[i + 1];
  FmSusLevels[15] = 10.0;
  for (int i = 14; i >= 0; --i) FmSusLevels[i] = 0.707101 * FmSusLevels[i + 1];
}

void TDSPSTK_FM::SetOperatorFrequencies(double base) {
  for (int k = 0; k < 4; ++k) Waves[k]->SetFrequency(base * Ratios[k]);
}

void TDSPSTK_FM::SetFrequency(double f) {
  BaseFrequency = f;
  SetOperatorFrequencies(f);
}

void TDSPSTK_FM::SetRatio(int32_t k, double r) {
  if (k < 0 || k > 3) return;
  Ratios[k] = r;
  Waves[k]->SetFrequency(r > 0.0 ? r * BaseFrequency : r);
}

void TDSPSTK_FM::KeyOn() {
  for (TDSPSTK_ADSR& a : Adsr) a.KeyOn();
}

void TDSPSTK_FM::KeyOff() {
  for (TDSPSTK_ADSR& a : Adsr) a.KeyOff();
}

void TDSPSTK_FM::NoteOff(double /*amplitude*/) { KeyOff(); }

// A card sends every control again when a program is taken up, which may
// come just after a note starts: a modulator target sent again unchanged
// lets a rising modulator reach its peak and only then fall to that target,
// as every later note's does (sent again, it cut the first note's modulators
// in their attack, so that note alone sounded nearly bare).
void TDSPSTK_FM::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: SetModulationDepth(v); break;
    case 2: SetControl1(v); break;
    case 4: SetControl2(v); break;
    case 11: SetModulationSpeed(raw); break;
    case 128:
      for (int k : {1, 3}) {
        if (raw == LastModulatorTarget && Adsr[k].GetState() == TDSPSTK_ADSR::kAttack) Adsr[k].SetSustainLevel(v);
        else Adsr[k].SetTarget(v);
      }
      LastModulatorTarget = raw;
      break;
    default: break;
  }
}

void TDSPSTK_FM::SetUp(const double ratios[4], const int gains[4], const double times[4][4], double twoZeroGain) {
  for (int k = 0; k < 4; ++k) {
    SetRatio(k, ratios[k]);
    GainIndex[k] = gains[k];
    Gains[k] = FmGains[gains[k]];
    Adsr[k].SetAllTimes(times[k][0], times[k][1], times[k][2], times[k][3]);
  }
  TwoZero.SetGain(twoZeroGain);
}

void TDSPSTK_FMVoicing::NoteOn(double f, double a) {
  for (int k = 0; k < 4; ++k) Gains[k] = a * FmGains[GainIndex[k]] * NoteGainFactor;
  SetFrequency(f);
  KeyOn();
}

// ---- sung vowels

namespace {

struct TFormants {
  double F[3];
};

// Rows 0..31 of the formant table.
constexpr TFormants kFormants[32] = {
    {{273, 2086, 2754}},  {{385, 2056, 2587}},  {{515, 1805, 2526}},  {{773, 1676, 2380}},
    {{770, 1153, 2450}},  {{637, 895, 2556}},   {{637, 895, 2556}},   {{561, 1084, 2541}},
    {{515, 1031, 2572}},  {{349, 918, 2350}},   {{394, 1297, 1441}},  {{462, 1200, 2500}},
    {{265, 1176, 2352}},  {{204, 1570, 2481}},  {{204, 1570, 2481}},  {{204, 1570, 2481}},
    {{1000, 2800, 7425}}, {{0, 2000, 5257}},    {{100, 4000, 5500}},  {{2693, 4000, 6123}},
    {{1000, 2800, 7425}}, {{273, 2086, 2754}},  {{349, 918, 2350}},   {{770, 1153, 2450}},
    {{2000, 5257, 7171}}, {{100, 4000, 5500}},  {{2693, 4000, 6123}}, {{2693, 4000, 6123}},
    {{2000, 5257, 7171}}, {{100, 4000, 5500}},  {{2693, 4000, 6123}}, {{2693, 4000, 6123}},
};

}  // namespace

void TDSPSTK_FMVoices::InitModel() {
  TDSPSTK_FM::InitModel();
  stk::ShareContext(Context, DCBlocker);
  DCBlocker.SetBlockZero(1.0 - dsp::kTwoPiSingle * 20.0 / (Context->SampleRate > 0 ? Context->SampleRate : 44100));
  DCBlocker.Clear();
  const double ratios[4] = {2.0, 4.0, 12.0, 1.0};
  const int gains[4] = {99, 99, 99, 80};
  const double s = FmSusLevels[15];
  const double times[4][4] = {{0.05, 0.05, s, 0.05}, {0.05, 0.05, s, 0.05}, {0.05, 0.05, s, 0.05}, {0.01, 0.01, s, 0.5}};
  SetUp(ratios, gains, times, 0.0);
  Gains[0] = Gains[1] = Gains[2] = 1.0;
  ModDepth = 0.005;
  CurrentVowel = 0;
  Tilt[0] = 1.0, Tilt[1] = 0.5, Tilt[2] = 0.2;
  Mods[0] = 1.0, Mods[1] = 1.1, Mods[2] = 1.1;
  SetFrequency(110.0);
}

void TDSPSTK_FMVoices::SetFrequency(double f) {
  // Vowel 128 would read past the 32-row table: it sings as 127. Below 0 is 0.
  int32_t n = CurrentVowel < 0 ? 0 : (CurrentVowel == 128 ? 127 : CurrentVowel);
  int row = 0;
  double factor = 0.0;
  if (n < 128) {
    static constexpr double kFactors[4] = {0.9, 1.0, 1.1, 1.2};
    row = n % 32;
    factor = kFactors[n / 32];
  }
  BaseFrequency = f;
  for (int j = 0; j < 3; ++j) SetRatio(j, Nint(factor * kFormants[row].F[j] / f + 0.5));
  Gains[0] = Gains[1] = Gains[2] = 1.0;
}

// The touch tilts the formants (the upper ones fall faster), but the first
// keeps the expression's level alone: the card's envelopes already follow
// the velocity (with the first formant at v too, velocity 64 sounded 21 dB
// under 127).
void TDSPSTK_FMVoices::SetTilt() {
  const double v = NoteAmplitude * Expression;
  Tilt[0] = Expression;
  Tilt[1] = Expression * v;
  Tilt[2] = Expression * v * v;
}

// The expression scales the note's velocity instead of replacing it, so a
// note keeps its velocity whatever the expression.
void TDSPSTK_FMVoices::NoteOn(double f, double a) {
  NoteAmplitude = a;
  SetTilt();
  SetFrequency(f);
  KeyOn();
}

void TDSPSTK_FMVoices::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1: ModDepth = v; break;
    case 2: {
      int i = static_cast<int>(100.0 * v);
      if (i > 99) i = 99;
      const double t = static_cast<float>(100.0 * v - i);
      Gains[3] = (1.0 - t) * FmGains[i] + t * FmGains[i + 1 > 99 ? 99 : i + 1];
      break;
    }
    case 4:
      CurrentVowel = Nint(raw);
      SetFrequency(BaseFrequency);
      break;
    case 11: Vibrato.SetFrequency(raw); break;
    case 128:
      Expression = v;
      SetTilt();
      break;
    default: break;
  }
}

// The modulator is a half-wave sine whose mean would push every carrier off
// the key's harmonics (the operators take it as a frequency offset): the
// carriers hear it without its mean, 1/pi of its envelope.
void TDSPSTK_FMVoices::ProcessSample() {
  const double t = Gains[3] * (Op(3) - Adsr[3].Output * kHalfWaveMean);
  Vibrato.TickAndAdvance();
  SetOperatorFrequencies(BaseFrequency * (1.0 + ModDepth * Vibrato.Output * 0.1));
  for (int k = 0; k < 3; ++k) Modulate(k, t * Mods[k]);
  Modulate(3, TwoZero.Output);
  TwoZero.Input = t;
  TwoZero.ProcessSample();
  double s = 0.0;
  for (int k = 0; k < 3; ++k) s += Tilt[k] * Gains[k] * Op(k);
  DCBlocker.Input = kOutputGain * s;
  DCBlocker.ProcessSample();
  Output = DCBlocker.Output;
}

// ---- electric pianos and bell (one algorithm)

// Operator 2 bends operator 1, operator 4 (with feedback) bends operator 3;
// 1 and 3 are mixed by control 2.
double TDSPSTK_FMVoicing::PianoSample(double half) {
  Modulate(0, Gains[1] * Op(1) * Control1);
  Modulate(3, TwoZero.Output);
  const double t = Gains[3] * Op(3);
  TwoZero.Input = t;
  TwoZero.ProcessSample();
  Modulate(2, t);
  const double s = (1.0 - Control2 / 2.0) * Gains[0] * Op(0) + (Control2 / 2.0) * Gains[2] * Op(2);
  return half * (1.0 + ModDepth * HeldVibrato()) * s;
}

// The tone's carrier sounds the key and its modulator rides at the same
// frequency, so the partials are the key's harmonics however deep the tone.
void TDSPSTK_Rhodey::InitModel() {
  TDSPSTK_FM::InitModel();
  stk::ShareContext(Context, DCBlocker);
  DCBlocker.SetBlockZero(1.0 - dsp::kTwoPiSingle * 20.0 / (Context->SampleRate > 0 ? Context->SampleRate : 44100));
  DCBlocker.Clear();
  const double ratios[4] = {1.0, 1.0, 1.0, 15.0};
  const int gains[4] = {99, 90, 99, 67};
  const double times[4][4] = {{0.001, 1.5, 0, 0.04}, {0.001, 1.5, 0, 0.04}, {0.001, 1.0, 0, 0.04}, {0.001, 0.25, 0, 0.04}};
  SetUp(ratios, gains, times, 1.0);
}

void TDSPSTK_Rhodey::SetFrequency(double f) {
  BaseFrequency = f;
  SetOperatorFrequencies(BaseFrequency);
}

// The tone's lower sideband of the key lands at 0 Hz: the output is heard
// without it. Four loud notes stay below full scale.
void TDSPSTK_Rhodey::ProcessSample() {
  DCBlocker.Input = PianoSample(0.3);
  DCBlocker.ProcessSample();
  Output = DCBlocker.Output;
}

void TDSPSTK_Wurley::InitModel() {
  TDSPSTK_FM::InitModel();
  const double ratios[4] = {1.0, 4.0, -510.0, -510.0};
  const int gains[4] = {99, 82, 92, 68};
  const double times[4][4] = {{0.001, 1.5, 0, 0.04}, {0.001, 1.5, 0, 0.04}, {0.001, 0.25, 0, 0.04}, {0.001, 0.15, 0, 0.04}};
  SetUp(ratios, gains, times, 2.0);
  Vibrato.SetFrequency(8.0);
  GainIndex[2] = 82;  // a note takes operator 3's gain from entry 82
}

void TDSPSTK_Wurley::SetFrequency(double f) {
  BaseFrequency = f;
  Waves[0]->SetFrequency(f * Ratios[0]);
  Waves[1]->SetFrequency(f * Ratios[1]);
  // Fixed (and here limited) frequencies, not multiples of the note.
  Waves[2]->SetFrequency(Ratios[2]);
  Waves[3]->SetFrequency(Ratios[3]);
}

void TDSPSTK_Wurley::ProcessSample() { Output = PianoSample(0.5); }

void TDSPSTK_TubeBell::InitModel() {
  TDSPSTK_FM::InitModel();
  const double ratios[4] = {0.995, 1.40693, 1.005, 1.414};
  const int gains[4] = {94, 76, 99, 71};
  const double times[4][4] = {{0.005, 4.0, 0, 0.04}, {0.005, 4.0, 0, 0.04}, {0.001, 2.0, 0, 0.04}, {0.004, 4.0, 0, 0.04}};
  SetUp(ratios, gains, times, 0.5);
  Vibrato.SetFrequency(2.0);
}

void TDSPSTK_TubeBell::ProcessSample() { Output = PianoSample(static_cast<double>(0.5f)); }

// ---- flute, metal and organ voicings

void TDSPSTK_PercFlut::InitModel() {
  TDSPSTK_FM::InitModel();
  const double ratios[4] = {1.5, 2.985, 3.00495, 5.982};
  const int gains[4] = {99, 71, 93, 85};
  const double* sus = FmSusLevels;
  const double times[4][4] = {{0.05, 0.05, sus[14], 0.05}, {0.02, 0.5, sus[13], 0.5}, {0.02, 0.3, sus[11], 0.05}, {0.02, 0.05, sus[13], 0.01}};
  SetUp(ratios, gains, times, 0.0);
  ModDepth = 0.005;
  NoteGainFactor = 0.5;
}

void TDSPSTK_PercFlut::ProcessSample() {
  // The carrier rides at one and a half times the base: the base is two
  // thirds of the note, so the carrier sounds the key.
  SetOperatorFrequencies(BaseFrequency * kCarrierToNote * (1.0 + ModDepth * HeldVibrato() * 0.2));
  Modulate(3, TwoZero.Output);
  const double t = Gains[3] * Op(3);
  TwoZero.Input = t;
  TwoZero.ProcessSample();
  Modulate(2, t);
  const double s = (1.0 - Control2 / 2.0) * Gains[2] * Op(2) + (Control2 / 2.0) * Gains[1] * Op(1);
  Modulate(0, s * Control1);
  // Four loud notes stay below full scale.
  Output = 0.1 * Gains[0] * Op(0);
}

void TDSPSTK_HevyMetl::InitModel() {
  TDSPSTK_FM::InitModel();
  const double ratios[4] = {1.0, 3.996, 3.003, 0.501};
  const int gains[4] = {92, 76, 91, 68};
  const double times[4][4] = {{0.001, 0.001, 1.0, 0.01}, {0.001, 0.01, 1.0, 0.5}, {0.01, 0.005, 1.0, 0.2}, {0.03, 0.01, 0.2, 0.2}};
  SetUp(ratios, gains, times, 2.0);
  Vibrato.SetFrequency(5.5);
  ModDepth = 0.0;
}

void TDSPSTK_HevyMetl::ProcessSample() {
  SetOperatorFrequencies(BaseFrequency * (1.0 + ModDepth * HeldVibrato() * 0.2));
  Modulate(1, Gains[2] * Op(2));
  Modulate(3, TwoZero.Output);
  const double t = (1.0 - Control2 / 2.0) * Gains[3] * Op(3);
  TwoZero.Input = t;
  TwoZero.ProcessSample();
  const double s = (Control2 / 2.0) * Gains[1] * Op(1) + t;
  Modulate(0, s * Control1);
  Output = 0.5 * Gains[0] * Op(0);
}

void TDSPSTK_BeeThree::InitModel() {
  TDSPSTK_FM::InitModel();
  const double ratios[4] = {0.999, 1.997, 3.006, 6.009};
  const int gains[4] = {95, 95, 99, 95};
  const double times[4][4] = {{0.005, 0.003, 1.0, 0.01}, {0.005, 0.003, 1.0, 0.01}, {0.005, 0.003, 1.0, 0.01}, {0.005, 0.001, 0.4, 0.03}};
  SetUp(ratios, gains, times, 0.1);
}

void TDSPSTK_BeeThree::ProcessSample() {
  if (ModDepth > 0.0) SetOperatorFrequencies(BaseFrequency * (1.0 + ModDepth * HeldVibrato() * 0.1));
  Modulate(3, TwoZero.Output);
  const double t = 2.0 * Control1 * Gains[3] * Op(3);
  TwoZero.Input = t;
  TwoZero.ProcessSample();
  Output = 0.125 * (Gains[0] * Op(0) + Gains[1] * Op(1) + TwiceControl2 * Gains[2] * Op(2) + t);
}
