#pragma once
// Wind instruments of the physical-model family: clarinet, saxophone, clarinet
// with tone hole and register vent, blown bottle, flute and brass. A card makes
// one per voice, gives it its rate context, then drives it with NoteOn,
// NoteOff, SetFrequency and ControlChange (controller units) and reads Output
// after every ProcessSample. A note blows and stops the breath one way per
// kind of model: the reed models ramp an envelope, the jet and lip models key
// an ADSR.
//
// The vibrato oscillators are read without being advanced, so they hold their
// start value; the card relies on that sound.
//
// Threads: construction and SetRateContext allocate the delay lines (GUI
// thread); everything else is real-time safe.

#include <cstdint>
#include <limits>

#include "dsp/oscillators/ComputedOscillators.h"
#include "dsp/physical/DSPSTKBase.h"
#include "dsp/physical/DSPSTKFilter.h"
#include "dsp/physical/DSPSTKFilters.h"

class TDSPSTK_Clarinet : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_Clarinet();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  TDSPSTK_DelayL Bore;
  TDSPSTK_ReedTabl Reed;
  TDSPSTK_Envelope Envelope;
  TSineOsc1 Vibrato;
  int32_t L = 0;
  double OutputGain = 1.0;
  double NoiseGain = 0.2;
  double VibratoGain = 0.1;
  double BoreReflection = 0.0;
  TDSPSTK_OneZero Filter;
  TDSPSTK_Noise Noise;
  TDSPSTK_PoleZero DCBlocker;
  // The reed's slope from the softest reed to the stiffest: even the
  // stiffest one speaks at the breath of a soft note.
  static constexpr double kSoftestReed = -0.44;
  static constexpr double kReedSpan = 0.14;
  // Four loud notes stay below full scale.
  static constexpr double kOutputScale = 0.5;
};

class TDSPSTK_Saxofony : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_Saxofony();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void SetBlowPosition(double p);
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  TDSPSTK_DelayL Delay0;
  TDSPSTK_DelayL Delay1;
  TDSPSTK_ReedTabl Reed;
  TDSPSTK_OneZero Filter;
  TDSPSTK_Envelope Envelope;
  TSineOsc1 Vibrato;
  int32_t L = 0;
  double OutputGain = 0.3;
  double NoiseGain = 0.2;
  double VibratoGain = 0.1;
  double BlowPosition = 0.2;
  TDSPSTK_Noise Noise;
  TDSPSTK_PoleZero DCBlocker;
  // The last breath pressure sent (raw), NaN before any.
  double LastBreath = std::numeric_limits<double>::quiet_NaN();
  // Four loud notes stay below full scale.
  static constexpr double kOutputScale = 0.4;
};

class TDSPSTK_Blowhole : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_Blowhole();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void SetVent(double x);
  void SetTonehole(double x);
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  TDSPSTK_DelayL Delay0, Delay1, Delay2;
  TDSPSTK_ReedTabl Reed;
  TDSPSTK_OneZero Filter;
  TDSPSTK_PoleZero ToneHole;
  TDSPSTK_PoleZero Vent;
  TDSPSTK_Envelope Envelope;
  TDSPSTK_Noise Noise;
  TSineOsc1 Vibrato;
  int32_t L = 0;
  double Scatter = 0.0;
  double ToneHoleCoeff = 0.0;
  double ToneHoleRadius = 0.003;
  double RegisterCoeff = 0.0;
  double RegisterGain = 0.0;
  double OutputGain = 1.0;
  double NoiseGain = 0.2;
  double VibratoGain = 0.0;
  TDSPSTK_PoleZero DCBlocker;
  // The last breath pressure sent (raw), NaN before any.
  double LastBreath = std::numeric_limits<double>::quiet_NaN();
  // The vent and bell sections' lengths in samples at 22.05 kHz.
  static constexpr double kVentSection = 5.0, kBellSection = 4.0;
  // What the reads, the filters and the tone hole add to half the loop, in
  // samples (3.5 left the top keys up to 11 cents flat).
  static constexpr double kLoopLag = 3.57;
  // Four loud notes stay below full scale.
  static constexpr double kOutputScale = 0.5;
};

class TDSPSTK_BlowBotl : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_BlowBotl();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void SetFrequency(double frequency) override;
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  static constexpr double kResonatorLimit = 10.0;
  static constexpr double kResonatorRadius = 0.999;
  // The band's least width: narrower, a low note took 200 ms to ring up.
  static constexpr double kLeastBandHz = 4.0;
  // The breath noise at full level: the noise enters the resonator, so more
  // pulls the note's pitch about (at 20 the default level swung it 30 cents).
  static constexpr double kFullNoise = 2.5;
  // A held note near -33 dBFS; four loud notes stay below full scale.
  static constexpr double kOutputScale = 0.15;
  TDSPSTK_JetTabl Jet;
  TDSPSTK_BiQuad Resonator;
  TDSPSTK_PoleZero DCBlocker;
  TDSPSTK_Noise Noise;
  TDSPSTK_ADSR Adsr;
  TSineOsc1 Vibrato;
  double MaxPressure = 0.0;
  double NoiseGain = 20.0;
  double VibratoGain = 0.0;
  double OutputGain = 0.0;
  // A low note settles softer: below kLevelKeyHz the output rises by
  // (kLevelKeyHz / f) ^ kLevelSlope (C2 at velocity 64 spoke at -53 dBFS
  // over its first half second).
  static constexpr double kLevelKeyHz = 262.0, kLevelSlope = 0.6;
  double KeyGain = 1.0;
  // The breath noise pulls a low note's pitch more (its period holds more
  // of it): below kLevelKeyHz it falls as the root of the note's frequency.
  double KeyNoise = 1.0;
};

class TDSPSTK_Flute : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_Flute();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void SetJetDelay(double ratio);
  // The bore and jet delays in samples for a note of f Hz (within the line).
  double BoreLength(double f) const;
  double JetDelayLength(double f) const;
  // What the bore adds (samples) for the jet's phase at f Hz.
  double JetPhaseAllowance(double f) const;
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;
  // Fills a low note's bore with its period before the breath starts.
  void SeedBore(double amplitude);

  double BreathLevel = 0.2;
  TDSPSTK_DelayL JetDelay;
  TDSPSTK_DelayL BoreDelay;
  TDSPSTK_JetTabl Jet;
  TDSPSTK_OnePole Filter;
  TDSPSTK_PoleZero DCBlocker;
  // The loop's blocker sits far below the note, so the bore keeps some of
  // the breath's offset: this one, at the output, takes it off what is heard.
  TDSPSTK_PoleZero OutBlocker;
  TDSPSTK_Noise Noise;
  TDSPSTK_ADSR Adsr;
  TSineOsc1 Vibrato;
  int32_t L = 0;
  double LastFrequency = 440.0;
  double MaxPressure = 0.0;
  double JetReflection = 0.5;
  double EndReflection = 0.5;
  double NoiseGain = 0.15;
  double VibratoGain = 0.05;
  double OutputGain = 0.0;
  double JetRatio = 0.32;
  // Four loud notes stay below full scale (0.07 sent them past it).
  static constexpr double kOutputScale = 0.02;
  // The loop's DC blocker's corner.
  static constexpr double kBlockerHz = 3.5;
  // Notes below kSeedHz start from a bore holding their period at this level.
  // At 2.2 a low note swelled for 300 ms, some 10 cents flat while the jet
  // was short of its limit; the bore settles near 13 at any breath.
  static constexpr double kSeedHz = 185.0, kSeedLevel = 12.0;
  // The jet's phase as pitch: in phase near kJetInPhaseHz, kJetCentsPerOctave
  // sharper an octave up, at most kJetMostCents.
  static constexpr double kJetInPhaseHz = 190.0, kJetCentsPerOctave = 2.64, kJetMostCents = 6.5;
  bool SeedPending = false;
  double SeedAmplitude = 0.0;
};

class TDSPSTK_Brass : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_Brass();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void Clear();
  void SetFrequency(double frequency) override;
  void SetLip(double frequency);
  // The bore delay for a note of f Hz at the slide's centre, from the lips
  // and DC blocker SetFrequency has set.
  double BoreLength(double f) const;
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  TDSPSTK_DElayA Delay;
  TDSPSTK_BiQuad Lip;
  TDSPSTK_PoleZero DCBlocker;
  // The loop's blocker sits three octaves below the note, so a low loud note
  // settles with an offset: this one, at the output, takes it off what is heard.
  TDSPSTK_PoleZero OutBlocker;
  TDSPSTK_ADSR Adsr;
  TSineOsc1 Vibrato;
  double Lb = 0.0;
  double LipTarget = 0.0;
  double SlideTarget = 0.0;
  double VibratoGain = 1.0;
  double MaxPressure = 0.0;
  double MouthFactor = 0.3;
  double SlideControl = 0.5;
  double BoreReflection = 0.85;
  double LipRadius = 0.997;  // the note's lip resonator radius
  // The last lip tension and slide sent (raw), NaN before any.
  double LastTension = std::numeric_limits<double>::quiet_NaN();
  double LastSlide = std::numeric_limits<double>::quiet_NaN();
  // The lips' drive per unit of pressure across them: one over the note's
  // breath, taken at kLeastPressure at the softest.
  double LipDrive = 1.0 / kLeastPressure;
  static constexpr double kLeastPressure = 0.01;
  // A held note near -30 dBFS; four loud notes stay below full scale.
  static constexpr double kOutputScale = 2.5;
};
