/*
 * Synthesises shaken and scraped percussion as random collisions that feed noise into up to eight
 * two-pole resonators. NoteOn resets the model, turns the frequency into an instrument number,
 * loads that set-up and then applies the stored control values, which Reset leaves alone. From
 * there Step runs once per sample for both ProcessSample and ProcessBlock and picks the generic,
 * drip, chime or ratchet tick. The ticks share ShakeEnergy, SoundLevel, the resonator arrays and
 * the FinalZ history, and each draws from the one generator, so the order and number of draws
 * shape the result.
 */
#include "dsp/physical/DSPSTKShakers.h"

#include <cmath>

#include "dsp/DSPMathUtils.h"
#include "dsp/physical/DSPSTKFilters.h"

using stk::Nint;
using stk::RawToUnitClamped;

TDSPSTK_Shakers::TDSPSTK_Shakers(uint64_t seed) : Random(seed) {
  RadianFactor = dsp::kTwoPiSingle * Context->InvRate;
  InitModel();
}

// Returns the model to silent instrument 0. The control values survive and take effect again at
// the next NoteOn.
void TDSPSTK_Shakers::SetRateContext(TDSPRateContext* given) {
  TDSPSTK_Instrmnt::SetRateContext(given);
  // Must precede InitModel, whose resonator coefficients are all computed from this factor.
  RadianFactor = dsp::kTwoPiSingle / Context->SampleRate;
  InitModel();
}

// Rounds instead of truncating, so the answer can be m itself: RandomInt(3) may give 3. Code that
// indexes with the result needs room for that.
int32_t TDSPSTK_Shakers::RandomInt(int32_t m) { return Nint(Random.Next() * m); }

// dB, measured through the card at its default controls: each brings a shake
// at velocity 64 near -36 dBFS over its first half second (the written scales
// left them between -47 and -65).
const double TDSPSTK_Shakers::kHeardLevelDb[kInstruments] = {21.4, 25.3, 22.5, 12.6, 22.9, 11.0, 22.4, 24.7,
                                                             30.4, 27.8, 14.5, 25.7, 21.7, 21.7, 16.3, 17.3,
                                                             16.5, 14.4, 15.6, 14.5, 18.5, 21.7, 28.0, 0.0};

// Clears the sounding state and the set-up, but not the five control values, StrikePending or
// HeardGain. It leaves no modes usable, so InitModel follows it with SetupInstrument.
void TDSPSTK_Shakers::Reset() {
  Instrument = 0;
  ShakeEnergy = 0.0;
  SoundLevel = 0.0;
  for (int k = 0; k < kModes; ++k) {
    Inputs[k] = Outputs[k][0] = Outputs[k][1] = Coeffs[k][0] = Coeffs[k][1] = 0.0;
    Gains[k] = CenterFreqs[k] = BaseFreqs[k] = Radii[k] = Randomness[k] = 0.0;
    FreqAlloc[k] = 0;
  }
  SoundDecay = SystemDecay = NumObjects = TotalEnergy = Ratchet = 0.0;
  RatchetDelta = 0.0005;
  LastRatchetValue = 0;
  FinalZ[0] = FinalZ[1] = FinalZ[2] = 0.0;
  Z0 = 1.0;
  Z1 = Z2 = 0.0;
}

void TDSPSTK_Shakers::InitModel() {
  Reset();
  SetupInstrument(Instrument);
}

// Coefficients of a pole pair at this frequency: the squared radius goes in slot 1 and -2 r cos(w)
// in slot 0. Radii[k] must already be set, and a radius below 1 keeps the resonator stable.
void TDSPSTK_Shakers::SetCoefficients(int k, double frequency) {
  Coeffs[k][1] = Radii[k] * Radii[k];
  Coeffs[k][0] = -2.0 * Radii[k] * std::cos(frequency * RadianFactor);
}

void TDSPSTK_Shakers::SetFreqAndReson(int k, double radius, double frequency) {
  if (k < 0 || k >= kModes) return;
  Radii[k] = radius;
  BaseFreqs[k] = CenterFreqs[k] = frequency;
  SetCoefficients(k, frequency);
}

// Loads one instrument's constants but does not write Instrument itself; the caller stores the
// returned index. Number 23 has no entry, so it loads instrument 0 and answers 0.
int16_t TDSPSTK_Shakers::SetupInstrument(int32_t n) {
  BlockScale = 2e-5;
  const bool known = n >= 0 && n <= 22;
  const int idx = known ? n : 0;  // entries without a set-up play instrument 0
  double g = 0.0;
  // Has to run before any call of mode in the same case, because it computes the shared gain g.
  // Instrument 0, with 25 objects and base 20, gets 20 * log2(25) / 25, about 3.7.
  auto set = [&](double objects, double sound, double system, double scale, double base, int modes) {
    NumObjects = objects;
    DefObjects[idx] = objects;
    SetDecays(sound, system);
    DefDecays[idx] = system;
    if (n >= 0 && n < kInstruments) DecayScale[n] = scale;
    NModes = static_cast<int16_t>(modes);
    BaseGain = base;
    g = base * std::log2(objects) / objects;
  };
  // A nonzero alloc makes GenericTick redraw the mode's frequency at each collision, within plus
  // or minus randomness as a share of its centre.
  auto mode = [&](int k, double frequency, double radius, double gain, int16_t alloc = 0, double randomness = 0.0) {
    FreqAlloc[k] = alloc;
    Randomness[k] = randomness;
    SetFreqAndReson(k, radius, frequency);
    Gains[k] = gain;
  };
  switch (idx) {
    case 1:
      set(512, 0.96, 0.997, 0.97, 40, 1);
      mode(0, 3000, 0.7, g);
      SetFinalZs(1, -1, 0);
      break;
    case 2:
      set(64, 0.96, 0.999, 0.94, 20, 1);
      mode(0, 5500, 0.6, g);
      SetFinalZs(1, 0, -1);
      break;
    case 3:
    // The ratchets set no FinalZ weights, since RatchetTick takes its own two-sample difference.
    case 10:
      if (idx == 3) {
        set(128, 0.95, 1.0, 1.0, 10, 2);
        mode(0, 2500, 0.97, g);
        mode(1, 4000, 0.97, g);
      } else {
        set(128, 0.95, 1.0, 0.98, 5.0, 2);
        mode(0, 3200, 0.99, g);
        mode(1, 8000, 0.992, g);
      }
      DefDecays[idx] = 0.9999;  // runs at 1.0
      Ratchet = 0.0;
      RatchetPos = 10;
      break;
    case 4:
      set(10, 0.95, 0.996, 0.8, 1.0, 3);
      // The frequency and gain here are only starting values: DripTick replaces both for a mode
      // when a drop lands on it. The radius stays, and also sets how fast a drop fades.
      for (int k = 0; k < 3; ++k) mode(k, 450, 0.9985, g, 1, 0.2);
      SetFinalZs(1, 0, 0);
      break;
    case 5:
      set(1.25, 0.95, 0.9999, 0.7, 2.0, 3);
      mode(0, 2800, 0.995, g, 1, 0.2);
      mode(1, 2240, 0.995, g, 1, 0.2);
      mode(2, 3360, 0.995, g, 1, 0.2);
      SetFinalZs(1, 0, 0);
      break;
    case 6:
      set(32, 0.95, 0.9985, 0.95, 5.0, 3);
      mode(0, 2300, 0.96, 0.1 * g);
      mode(1, 5600, 0.99, 0.8 * g, 1, 0.05);
      mode(2, 8100, 0.99, g, 1, 0.05);
      SetFinalZs(1, 0, -1);
      BlockScale = 0.0002;
      break;
    case 7: {
      set(32, 0.97, 0.9994, 0.9, 1.0, 5);
      const double f[5] = {2500, 5300, 6500, 8300, 9800}, gf[5] = {1, 1, 1, 0.5, 0.3};
      for (int k = 0; k < 5; ++k) mode(k, f[k], 0.99, gf[k] * g, 1, 0.03);
      SetFinalZs(1, 0, -1);
      BlockScale = 0.0002;
      break;
    }
    case 8:
      set(2, 0.96, 0.998, 0.96, 30, 1);
      mode(0, 5500, 0.6, g);
      SetFinalZs(1, 0, -1);
      BlockScale = 0.0006;
      break;
    case 9:
      set(7, 0.95, 0.99806, 0.96, 20, 1);
      mode(0, 800, 0.95, g);
      SetFinalZs(1, -1, 0);
      BlockScale = 8e-5;
      break;
    case 11:
      set(128, 0.999, 0.999, 0.97, 0.5, 1);
      mode(0, 4500, 0.6, g);
      SetFinalZs(1, 0, -1);
      BlockScale = 0.01;
      break;
    case 12: {
      set(48, 0.97, 0.999, 0.95, 0.8, 5);
      const double f[5] = {370, 1025, 1424, 2149, 3596};
      mode(0, f[0], 0.99, g);
      for (int k = 1; k < 5; ++k) mode(k, f[k], 0.992, 1.8 * g);
      SetFinalZs(1, 0, -1);
      break;
    }
    // These seven share four modes and differ in the extra ones from the table. The largest extra
    // count is 3, giving seven modes, which fits within kModes.
    case 13: case 14: case 15: case 16: case 17: case 18: case 19: {
      struct TExtra {
        int Count;
        double F[3], R, G[3];
      };
      static constexpr TExtra kExtra[7] = {
          {0, {0, 0, 0}, 0, {0, 0, 0}},
          {3, {11000, 5200, 3835}, 0.999, {1, 0.8, 0.5}},
          {2, {5583, 9255, 0}, 0.9992, {1, 0.8, 0}},
          {2, {4450, 4974, 0}, 0.9993, {1, 0.8, 0}},
          {2, {1708, 8863, 0}, 0.9995, {1.3, 1.0, 0}},
          {2, {5583, 11010, 0}, 0.9995, {0.7, 0.4, 0}},
          {2, {7250, 8150, 0}, 0.9996, {1, 1.2, 0}},
      };
      const TExtra& e = kExtra[idx - 13];
      set(3, 0.97, 0.9995, 0.95, 0.8, 4 + e.Count);
      const double f[4] = {2123, 4518, 8856, 10753}, gf[4] = {1, 0.8, 0.6, 0.4};
      for (int k = 0; k < 4; ++k) mode(k, f[k], 0.997, gf[k] * g);
      for (int k = 0; k < e.Count; ++k) mode(4 + k, e.F[k], e.R, e.G[k] * g);
      SetFinalZs(1, 0, -1);
      if (idx == 17) BlockScale = 9e-6;
      break;
    }
    case 20:
      set(23, 0.98, 0.9965, 0.95, 20, 1);
      mode(0, 6460, 0.932, g, 1, 0.11);
      SetFinalZs(1, 0, -1);
      BlockScale = 0.00055;
      break;
    case 21:
      set(1600, 0.98, 0.99586, 0.95, 20, 1);
      mode(0, 9000, 0.843, g, 1, 0.18);
      SetFinalZs(1, 0, -1);
      BlockScale = 0.016;
      break;
    case 22: {
      set(1.25, 0.95, 0.9999, 0.7, 1.0, 7);
      const double f[7] = {1046.6, 1174.8, 1397.0, 1568.0, 1760.0, 2093.3, 2350.0};
      for (int k = 0; k < 7; ++k) mode(k, f[k], 0.996, g);
      SetFinalZs(1, 0, -1);
      break;
    }
    default:
      set(25, 0.95, 0.999, 0.9, 20, 1);
      mode(0, 3200, 0.96, g);
      SetFinalZs(1, -1, 0);
      BlockScale = 0.0004;
      break;
  }
  return static_cast<int16_t>(idx);
}

// Rebuilds the gains from BaseGain instead of scaling the current ones, so repeated control
// changes do not pile up. The mode weights of instruments 6, 7 and 12 repeat those in
// SetupInstrument, and the two places must be changed together.
void TDSPSTK_Shakers::RecomputeGains(double factor) {
  const double g = NumObjects > 0.0 ? BaseGain * std::log2(NumObjects) / NumObjects : 0.0;
  for (int k = 0; k < NModes; ++k) Gains[k] = g;
  if (Instrument == 6) {
    Gains[0] *= 0.1;
    Gains[1] *= 0.8;
  } else if (Instrument == 7) {
    Gains[3] *= 0.5;
    Gains[4] *= 0.3;
  } else if (Instrument == 12) {
    for (int k = 1; k < NModes; ++k) Gains[k] *= 1.8;
  }
  for (int k = 0; k < NModes; ++k) Gains[k] *= factor;
}

void TDSPSTK_Shakers::AddEnergy(double v) {
  ShakeEnergy += 200.0 * v;
  if (ShakeEnergy > 2000.0) ShakeEnergy = 2000.0;
  if (IsRatchet()) {
    // The ratchet's run length is the distance the control moved: going from 0 to full gives 127
    // sweeps and a step of 0.0254 per sample, while repeating the same value gives 0.
    RatchetPos = static_cast<int16_t>(Nint(std::fabs(127.0 * v - LastRatchetValue)));
    RatchetDelta = 0.0002 * RatchetPos;
    LastRatchetValue = static_cast<int16_t>(Nint(127.0 * v));
  }
}

// Raw 64 leaves the modes at their base frequencies; 127 raises them about 2.56 times with the
// 1.015 base and 1.65 times with 1.008. It starts from BaseFreqs, so successive moves do not
// compound.
void TDSPSTK_Shakers::ApplyShake(double raw) {
  const double c = (Instrument == 2 || Instrument == 6 || Instrument == 7) ? 1.008 : 1.015;
  const double scale = std::pow(c, raw - 64.0);
  for (int k = 0; k < NModes; ++k) {
    CenterFreqs[k] = BaseFreqs[k] * scale;
    SetCoefficients(k, CenterFreqs[k]);
  }
}

// Raw 64 gives the default decay. For instrument 0 (0.999, scale 0.9), raw 128 gives 0.9999 and
// raw 0 gives 0.9981. The gain factor runs the other way, 0.36 at 128 and 1.64 at 0, so longer
// shakes are quieter.
void TDSPSTK_Shakers::ApplyDecay(double raw) {
  if (IsRatchet()) return;
  const int i = Instrument;
  SystemDecay = DefDecays[i] + (raw - 64.0) * DecayScale[i] * (1.0 - DefDecays[i]) / 64.0;
  RecomputeGains((128.0 - raw) / 100.0 + 0.36);
}

void TDSPSTK_Shakers::ApplyObjects(double raw) {
  const int i = Instrument;
  NumObjects = raw * DefObjects[i] / 64.0 + (i == 5 ? 0.3 : 1.1);
  if (IsRatchet()) {
    RecomputeGains(1.0);
    return;
  }
  const double span = (1.0 - DefDecays[i]) * DecayScale[i];
  // Inverts ApplyDecay to recover the raw decay value from SystemDecay, so a new object count
  // keeps the decay's gain factor. A SystemDecay of 0.9999 on instrument 0 gives 128 again. The
  // zero test avoids a division by zero.
  const double d = span != 0.0 ? (SystemDecay - DefDecays[i]) * 64.0 / span + 64.0 : 64.0;
  RecomputeGains((128.0 - d) / 100.0 + 0.36);
}

void TDSPSTK_Shakers::NoteOn(double f, double a) {
  NoteOff(0.0);
  InitModel();
  // Gives the key number, 57 at 220 Hz, wrapped to 32. 440 Hz gives 69 and so instrument 5; 220 Hz
  // gives 25, which is clamped to 23 and plays instrument 0.
  int32_t n = Nint(12.0 * std::log2(f / 220.0) / std::log2(2.0) + 57.01) % 32;
  n = n < 0 ? 0 : (n > 23 ? 23 : n);
  // InitModel has already set up instrument 0, so only other numbers need loading.
  if (n != Instrument) Instrument = SetupInstrument(n);
  AddEnergy(BreathValue);
  ApplyShake(ShakeValue);
  // Must come before ApplyObjects, which works the decay's gain factor back out of SystemDecay.
  ApplyDecay(DecayValue);
  ApplyObjects(ObjectsValue);
  AddEnergy(PressureValue);
  ShakeEnergy += 200.0 * a;
  if (ShakeEnergy > 2000.0) ShakeEnergy = 2000.0;
  // Breath and pressure at equal settings would leave a count of 0, which Step treats as silence.
  if (IsRatchet()) ++RatchetPos;
  // Set this late because the NoteOff at the top clears it.
  StrikePending = EvenLevels;
  HeardGain = EvenLevels ? std::pow(10.0, kHeardLevelDb[Instrument] / 20.0) : 1.0;
}

void TDSPSTK_Shakers::NoteOff(double /*amplitude*/) {
  ShakeEnergy = 0.0;
  StrikePending = false;
  if (IsRatchet()) RatchetPos = 0;
}

// Controls 1, 11 and 4 keep the raw value, centred on 64, while 2 and 128 keep the unit value and
// add energy at once, so moving them can sound the model without a new note.
void TDSPSTK_Shakers::ControlChange(int16_t number, double raw) {
  const double v = RawToUnitClamped(raw);
  switch (number) {
    case 1:
      ShakeValue = raw;
      ApplyShake(raw);
      break;
    case 2:
      BreathValue = v;
      AddEnergy(v);
      break;
    case 128:
      PressureValue = v;
      AddEnergy(v);
      break;
    case 11:
      DecayValue = raw;
      ApplyDecay(raw);
      break;
    case 4:
      ObjectsValue = raw;
      ApplyObjects(raw);
      break;
    default: break;
  }
}

// As the card plays it, a shake whose energy has run out (or been cleared by
// NoteOff) lets its resonators ring down instead of being cut to silence in
// one sample; the ringing's last traces are cleared before they go denormal.
bool TDSPSTK_Shakers::RingsOut() {
  if (!EvenLevels) return false;
  // Keeps collisions drawn during the ring-down from adding to SoundLevel.
  ShakeEnergy = 0.0;
  if (SoundLevel < 1e-9) SoundLevel = 0.0;
  for (int k = 0; k < NModes; ++k)
    if (std::fabs(Outputs[k][0]) + std::fabs(Outputs[k][1]) < 1e-12) Outputs[k][0] = Outputs[k][1] = 0.0;
  return true;
}

// Runs each resonator as y = x - a1 * y1 - a2 * y2, using Inputs as scratch, so callers must
// refill Inputs every sample. The sum takes the previous output, one sample late, and adds to
// FinalZ[0], which the caller must have shifted and zeroed first.
void TDSPSTK_Shakers::RunResonators(bool sumIntoFinal) {
  for (int k = 0; k < NModes; ++k) {
    Inputs[k] -= Outputs[k][0] * Coeffs[k][0] + Outputs[k][1] * Coeffs[k][1];
    Outputs[k][1] = Outputs[k][0];
    Outputs[k][0] = Inputs[k];
    if (sumIntoFinal) FinalZ[0] += Gains[k] * Outputs[k][1];
  }
}

namespace {

double LimitFinal(double d) { return d > 10000.0 ? 10000.0 : (d < -10000.0 ? -10000.0 : d); }

}  // namespace

double TDSPSTK_Shakers::GenericTick(double scale) {
  // Without EvenLevels the output drops to exactly 0 once the energy reaches 0.3, and the filters
  // stop running.
  if (!(ShakeEnergy > 0.3) && !RingsOut()) return 0.0;
  ShakeEnergy *= SystemDecay;
  // Drawn before the test so that a pending strike does not skip the draw. The chance per sample
  // follows the object count: 512 objects collide on about half the samples.
  const bool collided = RandomFloat(1024.0) < NumObjects;
  // TakeStrike stands on the left so that the strike is used up even when a collision falls on the
  // same sample.
  if (TakeStrike() || collided) {
    SoundLevel += ShakeEnergy;
    for (int k = 0; k < NModes; ++k) {
      if (FreqAlloc[k]) Coeffs[k][0] = -2.0 * Radii[k] * std::cos(RadianFactor * CenterFreqs[k] * (1.0 + Randomness[k] * NoiseTick()));
    }
  }
  Inputs[0] = SoundLevel * NoiseTick();
  for (int k = 1; k < NModes; ++k) Inputs[k] = Inputs[0];
  SoundLevel *= SoundDecay;
  FinalZ[2] = FinalZ[1];
  FinalZ[1] = FinalZ[0];
  FinalZ[0] = 0.0;
  RunResonators(true);
  return scale * LimitFinal(Z0 * FinalZ[0] + Z1 * FinalZ[1] + Z2 * FinalZ[2]);
}

double TDSPSTK_Shakers::ChimeTick() {
  if (!(ShakeEnergy > 0.3) && !RingsOut()) return 0.0;
  ShakeEnergy *= SystemDecay;
  int w = 0;
  const bool collided = RandomFloat(1024.0) < NumObjects;
  if (TakeStrike() || collided) {
    SoundLevel += ShakeEnergy;
    // The draw can be 7, which still lies inside Inputs but past the seven chime modes, so that
    // collision raises SoundLevel without exciting a resonator on this sample.
    w = RandomInt(7);
  }
  for (double& x : Inputs) x = 0.0;
  Inputs[w] = NoiseTick() * SoundLevel;
  SoundLevel *= SoundDecay;
  FinalZ[2] = FinalZ[1];
  FinalZ[1] = FinalZ[0];
  FinalZ[0] = 0.0;
  RunResonators(true);
  return 0.0001 * LimitFinal(Z0 * FinalZ[0] + Z1 * FinalZ[1] + Z2 * FinalZ[2]);
}

// Has no energy gate of its own; Step tests ShakeEnergy before calling it.
double TDSPSTK_Shakers::DripTick() {
  ShakeEnergy *= SystemDecay;
  const bool dropped = RandomInt(32767) < NumObjects;
  const bool struck = TakeStrike();
  if (struck || dropped) {
    SoundLevel = ShakeEnergy;
    // The first drop of a card's shake is never a faint one: the highest
    // drop (the output's difference filter dims the low ones), at full
    // strength.
    const int drawn = RandomInt(3);
    const int j = struck ? 2 : drawn;
    const double b = j == 0 ? 0.75 : (j == 1 ? 1.0 : 1.25);
    // Folds a draw of 3 onto the top mode, as only three modes exist.
    const int m = j < 2 ? j : 2;
    // Drawn drops fall in 300 to 600, 450 to 750 or 600 to 900 Hz by mode; a struck one stays
    // within 750 to 900 Hz.
    CenterFreqs[m] = 600.0 * (b + 0.25 * (struck ? std::fabs(NoiseTick()) : NoiseTick()));
    const double strength = std::fabs(NoiseTick());
    Gains[m] = struck ? 1.0 : strength;
  }
  for (int k = 0; k < 3; ++k) {
    // The gain doubles as the drop's envelope. From 1.0 at radius 0.9985 it takes about 4600
    // samples to reach 0.001, and the pitch creeps up to nearly 1.6 times its start meanwhile.
    Gains[k] *= Radii[k];
    if (Gains[k] > 0.001) {
      CenterFreqs[k] *= 1.0001;
      Coeffs[k][0] = -2.0 * Radii[k] * std::cos(RadianFactor * CenterFreqs[k]);
    }
  }
  SoundLevel *= SoundDecay;
  const double x = NoiseTick() * SoundLevel;
  for (int k = 0; k < 3; ++k) Inputs[k] = x * Gains[k];
  RunResonators(false);
  FinalZ[2] = FinalZ[1];
  FinalZ[1] = FinalZ[0];
  FinalZ[0] = 0.0;
  for (int k = 0; k < 3; ++k) FinalZ[0] += Gains[k] * Outputs[k][0];
  FinalZ[0] *= 4.0;
  return FinalZ[2] - FinalZ[0];
}

// Ratchet enters twice, in the energy a collision adds and in the noise level, so each sweep is
// loudest at its start and fades as Ratchet falls towards 0.
double TDSPSTK_Shakers::RatchetTick() {
  if (RandomInt(1024) < NumObjects) SoundLevel += 512.0 * Ratchet * TotalEnergy;
  const double x = NoiseTick() * SoundLevel * Ratchet;
  SoundLevel *= SoundDecay;
  Inputs[0] = Inputs[1] = x;
  RunResonators(false);
  FinalZ[2] = FinalZ[1];
  FinalZ[1] = FinalZ[0];
  FinalZ[0] = Gains[0] * Outputs[0][1] + Gains[1] * Outputs[1][1];
  return FinalZ[0] - FinalZ[2];
}

double TDSPSTK_Shakers::Step(bool block) {
  switch (Instrument) {
    // The drip and ratchet results are held to the generic tick's range too,
    // so no instrument leaves -1..1.
    case 4: return ShakeEnergy > 0.3 || RingsOut() ? (block ? 0.0000065 : 0.0001) * LimitFinal(DripTick()) : 0.0;
    // ChimeTick already applies the 0.0001 scale, so the block form only needs the further 0.1.
    case 22: return block ? 0.1 * ChimeTick() : ChimeTick();
    case 3:
    case 10:
      if (RatchetPos <= 0) return 0.0;
      // Ratchet falls from 1 to 0 in each sweep, faster near the top because TotalEnergy holds its
      // previous value. Each wrap uses up one count of RatchetPos, and at 0 the instrument is
      // silent.
      Ratchet -= RatchetDelta + 0.002 * TotalEnergy;
      if (Ratchet < 0.0) {
        Ratchet = 1.0;
        --RatchetPos;
      }
      TotalEnergy = Ratchet;
      return (block ? 0.000015 : 0.0001) * LimitFinal(RatchetTick());
    default: return GenericTick(block ? BlockScale : 0.0001);
  }
}

void TDSPSTK_Shakers::ProcessSample() {
  Output = Step(false);
  // Applied after the limiter, so levelled output is not bound by the limiter's range.
  // ProcessBlock does not apply this gain.
  Output *= HeardGain;
}

// The block form: the same steps with the block's output scales.
void TDSPSTK_Shakers::ProcessBlock() {
  // BlockLast is the index of the last sample, not a count, hence the inclusive loop.
  const int32_t last = Context->BlockLast;
  for (int32_t i = 0; i <= last; ++i) {
    Output = Step(true);
    OutputBuffer[i] = Output;
  }
}
