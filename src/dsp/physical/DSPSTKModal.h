#pragma once
// Struck resonator models of the physical-model family: modal synthesis with
// the four-mode bar on it. Driven like the other models (NoteOn, NoteOff,
// SetFrequency, ControlChange in controller units, ProcessSample per sample).
//
// A strike is one pulse of the stick, read once at the stick's rate (harder
// sticks play it faster, so shorter and brighter); the vibrato is read at its
// start phase and only scales the level.
//
// Threads: construction builds the shared wave tables if they are missing and
// sizes the mode filters (GUI thread); everything else is real-time safe.

#include <cstdint>
#include <memory>

#include "dsp/oscillators/TableOscillators.h"
#include "dsp/physical/DSPSTKBase.h"
#include "dsp/physical/DSPSTKFilters.h"
#include "dsp/physical/DSPSTKStrings.h"

class TDSPSTK_Modal : public TDSPSTK_Instrmnt {
  struct TTablesReady {
    TTablesReady();
  } TablesReady_;

 public:
  explicit TDSPSTK_Modal(int16_t modes);
  void SetRateContext(TDSPRateContext* given) override;
  virtual void InitModel();
  void Clear();
  void SetRatioAndRadius(int k, double ratio, double radius);
  void SetFrequency(double frequency) override;
  void SetModeGain(int k, double gain);
  void Strike(double amplitude);
  void Damp(double x);
  // The stick's rate: 1 plays the pulse over kStickSeconds.
  void SetExcitationRate(double rate);
  double ExcitationSample();
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ProcessSample() override;

  // A stick pulse at rate 1 lasts this long; its area (in samples at full
  // scale) sets the level: four notes at full velocity stay below full scale
  // at unity voice gain.
  static constexpr double kStickSeconds = 0.0001;
  static constexpr double kStickArea = 12.0;
  // The rate the preset radii are given at.
  static constexpr double kRadiusRate = 22050.0;

  TDSPSTK_Envelope Envelope;
  double ExcitationRate = 1.0;
  double StickPhase = 1.0;  // 0..1 through the pulse; 1 when it is over
  std::unique_ptr<TDSPSTK_BiQuad[]> Filters;
  TDSPSTK_OnePole StrikeFilter;
  TSineOsc2 Vibrato;
  int16_t NModes;
  double VibratoGain = 0.0;
  double MasterGain = 1.0;
  double DirectGain = 0.0;
  double StickHardness = 0.5;
  double StrikePosition = 0.561;
  double BaseFrequency = 440.0;
  std::unique_ptr<double[]> Ratios;
  // The ratios as the preset gives them: each note halves its own copy, so a
  // high note's halving is not kept into the notes after it.
  std::unique_ptr<double[]> PresetRatios;
  std::unique_ptr<double[]> Radii;
  std::unique_ptr<double[]> Lift;  // sin(w) of each mode

 private:
  void TuneMode(int k, double frequency, double radius);
  double ModeFrequency(int k) const { return Ratios[k] < 0.0 ? -Ratios[k] : Ratios[k] * BaseFrequency; }
};

class TDSPSTK_ModalBar : public TDSPSTK_Modal {
 public:
  TDSPSTK_ModalBar();
  void InitModel() override;
  void SetStickHardness(double h);
  void SetStrikePosition(double p);
  void SetPreset(int32_t n);
  void ControlChange(int16_t number, double value) override;
};

// Banded waveguide: up to 17 modes, each a delay loop through a band-pass,
// plucked once or driven through the bow curve. Each band-pass peaks on its
// mode and each loop is as long as the mode's period, so the modes sound at
// their ratios of the key and lose only the base gain per sample.
class TDSPSTK_BandedWG : public TDSPSTK_Instrmnt {
 public:
  static constexpr int kModes = 17;
  TDSPSTK_BandedWG();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void SetPreset(int32_t n);
  void UpdateGains();
  void SetFrequency(double frequency) override;
  void StartBowing(double amplitude, double rate);
  void StopBowing(double rate);
  void Pluck(double amplitude);
  void NoteOn(double frequency, double amplitude) override;
  void NoteOff(double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;
  // As ProcessSample per sample, with the bow sum starting from the integration constant.
  void ProcessBlock() override;

  bool PluckMode = true;
  bool TrackVelocity = false;
  int16_t NModes = 4;
  int16_t PresetModes = 4;
  int32_t Preset = -1;  // the preset in force (0 plate, 1 bar, 2 bowl, 3 glass)
  TDSPSTK_BowTabl BowTable;
  TDSPSTK_ADSR Adsr;
  TDSPSTK_BiQuad Bandpass[kModes];
  TDSPSTK_DelayL Delays[kModes];
  double MaxVelocity = 0.0;
  double ModeRatios[kModes] = {};
  double Frequency = 220.0;
  double BaseGain = 0.0;
  double Gains[kModes] = {};
  double IntegrationConstant = 0.0;
  double BowVelocity = 0.0;
  double BowTarget = 0.0;
  double BowPosition = 0.0;

 private:
  void Step(bool block);
};

// Rectilinear two-dimensional waveguide mesh of NX x NY junctions (2..12
// each), rung by impulses at one junction and damped through its edges. Two
// buffer sets take turns as input and output, one step per sample.
class TDSPSTK_Mesh2D : public TDSPSTK_Instrmnt {
 public:
  static constexpr int kMax = 12;
  TDSPSTK_Mesh2D();
  void SetRateContext(TDSPRateContext* given) override;
  void InitModel();
  void ClearMesh();
  void SetNX(int32_t n) { NX = n < 2 ? 2 : (n > kMax ? kMax : n); }
  void SetNY(int32_t n) { NY = n < 2 ? 2 : (n > kMax ? kMax : n); }
  void SetDecay(double g);
  void SetInputPosition(double xf, double yf);
  void NoteOn(double frequency, double amplitude) override;
  void ControlChange(int16_t number, double value) override;
  void ProcessSample() override;
  void ProcessBlock() override;

  struct TWaves {
    double Xp[kMax][kMax], Xm[kMax][kMax], Yp[kMax][kMax], Ym[kMax][kMax];
  };

  int32_t NX = 4;
  int32_t NY = 4;
  int32_t InputX = 0;
  int32_t InputY = 0;
  TDSPSTK_OnePole EdgeY[kMax];
  TDSPSTK_OnePole EdgeX[kMax];
  double V[kMax - 1][kMax - 1] = {};
  TWaves Waves[2] = {};  // the current set and the alternate set
  uint32_t Counter = 0;
};
