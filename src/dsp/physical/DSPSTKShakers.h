#pragma once
// Particle-collision percussion: objects collide at random while a shake
// energy decays, and each collision excites a small bank of two-pole
// resonators. Twenty-four instruments; NoteOn picks one by its frequency.
//
// Threads: real-time safe after construction; every draw uses the model's own
// generator, so renders repeat and voices share nothing.

#include <cstdint>

#include "dsp/effects/EffectSupport.h"
#include "dsp/physical/DSPSTKBase.h"

class TDSPSTK_Shakers : public TDSPSTK_Instrmnt {
 public:
  static constexpr int kModes = 8;
  static constexpr int kInstruments = 24;
  static constexpr uint64_t kDefaultSeed = 0x7A3C5E1F2B4D6A89ULL;
  explicit TDSPSTK_Shakers(uint64_t seed = kDefaultSeed);

  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Reset();
  // Answers the instrument actually set up (0 for numbers without an entry).
  int16_t SetupInstrument(int32_t n);
  void SetFreqAndReson(int k, double radius, double frequency);
  void SetDecays(double sound, double system) {
    SoundDecay = sound;
    SystemDecay = system;
  }
  void SetFinalZs(double z0, double z1, double z2) {
    Z0 = z0;
    Z1 = z1;
    Z2 = z2;
  }
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;
  // Per sample as ProcessSample, with the block output scales of the instruments.
  void ProcessBlock() override;

  double BreathValue = 0.0;
  double PressureValue = 0.0;
  double ShakeValue = 0.0;
  double DecayValue = 0.0;
  double ObjectsValue = 0.0;
  double BlockScale = 2e-5;
  double RadianFactor = 0.0;
  int16_t Instrument = 0;
  int16_t RatchetPos = 0;
  int16_t LastRatchetValue = 0;
  double ShakeEnergy = 0.0;
  double Inputs[kModes] = {};
  double Outputs[kModes][2] = {};
  double Coeffs[kModes][2] = {};
  double SoundLevel = 0.0;
  double Gains[kModes] = {};
  double CenterFreqs[kModes] = {};
  double BaseFreqs[kModes] = {};
  double Radii[kModes] = {};
  double Randomness[kModes] = {};
  int16_t FreqAlloc[kModes] = {};
  int16_t NModes = 0;
  double BaseGain = 0.0;
  double SoundDecay = 0.0;
  double SystemDecay = 0.0;
  double NumObjects = 0.0;
  double TotalEnergy = 0.0;
  double Ratchet = 0.0;
  double RatchetDelta = 0.0005;
  double FinalZ[3] = {};
  double Z0 = 1.0, Z1 = 0.0, Z2 = 0.0;
  double DefObjects[kInstruments] = {};
  double DefDecays[kInstruments] = {};
  double DecayScale[kInstruments] = {};
  // Off by default (the model as written). On, as a card plays it: each shake
  // strikes once at its first sample, so sparse instruments (a few objects,
  // the drops) never fall silent, and ProcessSample levels each instrument
  // by kHeardLevelDb (HeardGain, set at NoteOn), the written scales leaving
  // them 20 dB apart.
  bool EvenLevels = false;
  bool StrikePending = false;
  double HeardGain = 1.0;
  static const double kHeardLevelDb[kInstruments];

 private:
  bool IsRatchet() const { return Instrument == 3 || Instrument == 10; }
  double RandomFloat(double m) { return Random.Next() * m; }
  int32_t RandomInt(int32_t m);
  double NoiseTick() { return 2.0 * Random.Next() - 1.0; }
  bool RingsOut();
  bool TakeStrike() {
    const bool s = StrikePending;
    StrikePending = false;
    return s;
  }
  void SetCoefficients(int k, double frequency);
  void RecomputeGains(double factor);
  void AddEnergy(double v);
  void ApplyShake(double raw);
  void ApplyDecay(double raw);
  void ApplyObjects(double raw);
  // Step 5 of the generic tick: every resonator once; answers nothing.
  void RunResonators(bool sumIntoFinal);
  double DripTick();
  double RatchetTick();
  double ChimeTick();
  double GenericTick(double scale);
  double Step(bool block);

  fx::TEffectRandom Random;
};
