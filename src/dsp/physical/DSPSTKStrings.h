#pragma once
// Plucked and bowed strings of the physical-model family: the plucked string,
// the stiff plucked string with a pickup comb, the sitar and the bowed string
// with its bow curve. Driven like the wind models (NoteOn, NoteOff,
// SetFrequency, ControlChange in controller units, ProcessSample per sample).
//
// The bowed string's vibrato is read without being advanced: it holds its
// start value.
//
// Threads: construction and SetRateContext allocate the lines (GUI thread);
// everything else, the plucks included, is real-time safe.

#include <cstdint>

#include "dsp/effects/EffectSupport.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "dsp/physical/DSPSTKBase.h"
#include "dsp/physical/DSPSTKFilter.h"
#include "dsp/physical/DSPSTKFilters.h"

class TDSPSTK_Plucked : public TDSPSTK_Instrmnt {
 public:
  static constexpr uint64_t kDefaultSeed = 0x1F2E3D4C5B6A7988ULL;
  explicit TDSPSTK_Plucked(uint64_t seed = kDefaultSeed);
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void Pluck(double amplitude);
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ProcessSample() override;

  TDSPSTK_DElayA Delay;
  TDSPSTK_OneZero LoopFilter;
  TDSPSTK_OnePole PickFilter;
  TDSPSTK_Noise Noise;  // kept for the family's layout; the pick draws on Random
  int32_t L = 0;
  double LoopGain = 0.999;
  fx::TEffectRandom Random;
  TDSPSTK_PoleZero DCBlocker;
  // A note's pluck waits for its first sample: a voice strikes at one pitch
  // and then takes its key, and the burst must fill the key's period.
  bool PluckPending = false;
  double PluckAmplitude = 0.0;
  // The played span's rms after a pluck at amplitude 1; it goes with the
  // square root of the amplitude (the card's envelopes scale by the velocity
  // too), the burst's brightness with the amplitude itself.
  static constexpr double kPluckRms = 0.05;
};

class TDSPSTK_StifKarp : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_StifKarp();
  // Passes the context on only: the line lengths stay those of the rate at construction.
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void SetStretch(double s);
  // Sets the line so the whole loop is one period of the last frequency.
  void TuneLoop();
  void SetPickupPosition(double p);
  void SetBaseLoopGain(double g);
  void Pluck(double amplitude);
  // The played span's offset off and its level set (after a pluck, and again when the key follows it).
  void LevelPluck();
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  TDSPSTK_DElayA Delay;
  TDSPSTK_DelayL Comb;
  TDSPSTK_OneZero LoopFilter;
  TDSPSTK_Noise Noise;
  TDSPSTK_BiQuad Stiff[4];
  int32_t L = 0;
  double LoopGain = 0.999;
  double BaseLoopGain = 0.995;
  double LastFrequency = 12.0;
  double LastLength = 0.0;
  double Stretching = 0.9999;
  double PluckAmplitude = 0.3;
  double PickupPosition = 0.4;
  bool PluckPending = false;  // plucked, no sample played yet
  static constexpr double kDecayReferenceHz = 45.0;
  // The played span's rms a pluck leaves at amplitude 1 goes with the square
  // root of the amplitude: the card's envelopes scale by the velocity too, and
  // a pluck at velocity 64 sank some 30 dB under one at 127.
  static constexpr double kPluckRms = 0.088;
  // The pluck's noise is held to full scale and levelled: the string is
  // lifted back to a player's level; the card bends four loud plucks below
  // full scale.
  static constexpr double kOutputGain = 2.5;
};

class TDSPSTK_Sitar : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_Sitar();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;
  // Damping 0..1 sets the loop filter.
  void SetDamping(double v);
  // The loop filter's delay at low frequencies, in samples.
  double LoopFilterDelay() const;

  static constexpr double kLightDamping = 0.2;
  // The pluck's noise is held to full scale: the string is lifted back to a
  // player's level (a note at velocity 100 sat near -42 dBFS at 1.1); the
  // card bends four loud plucks below full scale. The burst goes with the
  // square root of the amplitude: the card's envelopes scale by the velocity
  // too, and velocity 64 sank 18 dB under 127, below -45 dBFS.
  static constexpr double kOutputGain = 2.7;
  // A fundamental the burst left under this share of a harmonic's mean
  // strength, or of the second harmonic's, is lifted to it when the burst
  // ends: a weak one sounded an octave up.
  static constexpr double kFundamentalFloor = 0.6;
  void LiftWeakFundamental();
  bool Exciting = false;  // the burst's envelope has not yet ended
  int8_t Polarity = 1;
  TDSPSTK_DElayA Delay;
  TDSPSTK_OneZero LoopFilter;
  TDSPSTK_Noise Noise;
  TDSPSTK_ADSR Envelope;
  int32_t L = 0;
  double LoopGain = 0.999;
  double ExcitationGain = 0.0;
  double CurrentDelay = 0.0;
  TDSPSTK_PoleZero DCBlocker;
  double DetuneAmount = 0.0;
  double TargetDelay = 0.0;
};

// Bow friction curve: (|(offset + x) slope| + 0.75)^-4, at most 1.
class TDSPSTK_BowTabl : public TDSPSTK_Stk {
 public:
  void SetSlope(double x) { Slope = x; }
  void ProcessSample() override;

  double Offset = 0.0;
  double Slope = 0.1;
};

class TDSPSTK_Bowed : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_Bowed();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void StartBowing(double amplitude, double rate);
  void StopBowing(double rate);
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  TDSPSTK_DelayL Neck;
  TDSPSTK_DelayL Bridge;
  TDSPSTK_BowTabl BowTable;
  TDSPSTK_OnePole StringFilter;
  TDSPSTK_BiQuad Body;
  TSineOsc1 Vibrato;
  TDSPSTK_ADSR Adsr;
  double MaxVelocity = 0.0;
  double BaseDelay = 0.0;
  double VibratoGain = 0.0;
  double BetaRatio = 0.127236;
  double Catch = 0.0;  // the bow's first catch, given to the next sample
  // Four loud notes stay below full scale.
  static constexpr double kOutputGain = 4.0;
  // The samples the bow's grip adds to the loop: without them the top
  // octave sounded up to 15 cents sharp.
  static constexpr double kBowLag = 0.15;
  // The body's band lies above the low strings' fundamentals: below
  // kLevelKeyHz the output rises by (kLevelKeyHz / f) ^ kLevelSlope (C2 at
  // velocity 64 spoke at -51 dBFS over its first half second).
  static constexpr double kLevelKeyHz = 330.0, kLevelSlope = 0.65;
  double KeyGain = 1.0;
};
