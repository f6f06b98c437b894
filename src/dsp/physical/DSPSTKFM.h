#pragma once
// The four-operator FM instruments of the physical-model family: the shared
// operator set (TDSPSTK_FM) and seven voicings on it. Driven like the other
// models: NoteOn, NoteOff, SetFrequency, ControlChange (controller units) and
// one ProcessSample per sample.
//
// Operator modulation sets the operator's phase offset, which is added at each
// later advance. Only the sung voice advances its vibrato; the others read it
// at its start phase, as their sound expects.
//
// Threads: construction builds the shared wave tables if they are missing (GUI
// thread); everything else is real-time safe.

#include <cstdint>
#include <limits>

#include "dsp/oscillators/TableOscillators.h"
#include "dsp/physical/DSPSTKBase.h"
#include "dsp/physical/DSPSTKFilters.h"

class TDSPSTK_FM : public TDSPSTK_Instrmnt {
 public:
  TDSPSTK_FM();
  void SetRateContext(TDSPRateContext* given) override;
  virtual void InitModel();
  void SetFrequency(double frequency) override;
  void SetRatio(int32_t k, double ratio);
  void SetModulationSpeed(double x) { Vibrato.SetFrequency(x); }
  void SetModulationDepth(double x) { ModDepth = x; }
  void SetControl1(double x) { Control1 = 2.0 * x; }
  void SetControl2(double x) {
    Control2 = 2.0 * x;
    TwiceControl2 = 4.0 * x;
  }
  void KeyOn();
  void KeyOff();
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;

 private:
  struct TTablesReady {
    TTablesReady();
  } TablesReady_;

 public:
  TDSPSTK_ADSR Adsr[4];
  TSineOsc2 Sine[3];
  TWavBlnkOsc1 HalfWave;
  TDSPTableOscillator* Waves[4];
  TSineOsc2 Vibrato;
  TDSPSTK_TwoZero TwoZero;
  int32_t NOperators = 4;
  double BaseFrequency = 440.0;
  double Ratios[4] = {1, 1, 1, 1};
  double Gains[4] = {1, 1, 1, 1};
  double ModDepth = 0.0;
  double Control1 = 1.0;
  double Control2 = 1.0;
  double TwiceControl2 = 2.0;
  double FmGains[100] = {};
  double FmSusLevels[16] = {};
  // The last modulator target sent (control 128); none yet.
  double LastModulatorTarget = std::numeric_limits<double>::quiet_NaN();

 protected:
  // Envelope k times operator k, both ticked.
  double Op(int k) {
    Adsr[k].ProcessSample();
    Waves[k]->TickAndAdvance();
    return Adsr[k].Output * Waves[k]->Output;
  }
  void Modulate(int k, double x) { Waves[k]->SetStepOffset(x); }
  // Vibrato value at its start phase (not advanced).
  double HeldVibrato() {
    Vibrato.ProcessSample();
    return Vibrato.Output;
  }
  void SetOperatorFrequencies(double base);
  // Gains (fmGains indices), then NoteOn scales them by the amplitude.
  void SetUp(const double ratios[4], const int gains[4], const double times[4][4], double twoZeroGain);
  int GainIndex[4] = {99, 99, 99, 99};
};

class TDSPSTK_FMVoices : public TDSPSTK_FM {
 public:
  TDSPSTK_FMVoices() { InitModel(); }
  void InitModel() override;
  void SetFrequency(double frequency) override;
  void NoteOn(double frequency, double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;

  // The formants' levels from the note's velocity times the expression.
  void SetTilt();

  int32_t CurrentVowel = 0;
  double Tilt[3] = {1.0, 0.5, 0.2};
  double Mods[3] = {1.0, 1.1, 1.1};
  double NoteAmplitude = 1.0;
  double Expression = 1.0;
  // A carrier on the modulator's frequency puts a sideband at 0 Hz.
  TDSPSTK_PoleZero DCBlocker;
  // Three formants at full tilt: four loud notes stay below full scale.
  static constexpr double kOutputGain = 0.015;
  static constexpr double kHalfWaveMean = 0.31830988618379067;  // 1/pi
};

// Shared note start of the six fixed voicings.
class TDSPSTK_FMVoicing : public TDSPSTK_FM {
 public:
  void NoteOn(double frequency, double amplitude) override;

 protected:
  // The piano and bell algorithm; answers the output sample.
  double PianoSample(double half);
  double NoteGainFactor = 1.0;
};

class TDSPSTK_Rhodey : public TDSPSTK_FMVoicing {
 public:
  TDSPSTK_Rhodey() { InitModel(); }
  void InitModel() override;
  void SetFrequency(double frequency) override;
  void ProcessSample() override;

  TDSPSTK_PoleZero DCBlocker;
};

class TDSPSTK_Wurley : public TDSPSTK_FMVoicing {
 public:
  TDSPSTK_Wurley() { InitModel(); }
  void InitModel() override;
  void SetFrequency(double frequency) override;
  void ProcessSample() override;
};

class TDSPSTK_TubeBell : public TDSPSTK_FMVoicing {
 public:
  TDSPSTK_TubeBell() { InitModel(); }
  void InitModel() override;
  void ProcessSample() override;
};

class TDSPSTK_PercFlut : public TDSPSTK_FMVoicing {
 public:
  TDSPSTK_PercFlut() { InitModel(); }
  void InitModel() override;
  void SetFrequency(double frequency) override { BaseFrequency = frequency; }
  void ProcessSample() override;
  static constexpr double kCarrierToNote = 2.0 / 3.0;
};

class TDSPSTK_HevyMetl : public TDSPSTK_FMVoicing {
 public:
  TDSPSTK_HevyMetl() { InitModel(); }
  void InitModel() override;
  void ProcessSample() override;
};

class TDSPSTK_BeeThree : public TDSPSTK_FMVoicing {
 public:
  TDSPSTK_BeeThree() { InitModel(); }
  void InitModel() override;
  // An organ key has no touch: the operators start at full strength, and the
  // card's envelopes alone follow the velocity (counted here too, velocity 64
  // sounded 18 dB under 127).
  void NoteOn(double frequency, double amplitude) override { TDSPSTK_FMVoicing::NoteOn(frequency, amplitude > 0.0 ? 1.0 : 0.0); }
  void ProcessSample() override;
};
