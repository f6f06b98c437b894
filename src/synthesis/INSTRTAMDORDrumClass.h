#pragma once
// TDrum: the voice of the percussion card. One swept sine (the body of a
// kick, tom or similar hit) plus an optional short second sine (the click of
// the attack), shaped by a three-segment linear level envelope and a fixed
// 256-sample release. The card asks it for one sample at a time.
// TCoscillator is the bare phase accumulator behind each sine.
//
// Threads: built on the GUI thread; NoteOn, NextSample and Release run on the
// audio thread and allocate nothing.

#include <cstdint>

#include "engine/DSPBase.h"

class TCoscillator {
 public:
  // Ignores rates of 0 or below (2 pi / 0 would leave no usable factor).
  void SetRate(int32_t rate);
  void SetFrequency(double hz) { Increment = hz * RadiansPerHertz; }
  void SetIncrement(double value) { Increment = value; }
  void AddIncrement(double delta) { Increment += delta; }
  // Limited to at most 2 pi.
  void SetPhase(double value);
  // Answers the phase before the call, then steps it (one wrap above 2 pi, none at 0).
  double NextPhase();

  int32_t Rate = 44100;                           // Hz
  double RadiansPerHertz = 6.2831854820251465 / 44100;
  double Phase = 0.0;                             // radians
  double Increment = 0.015;                       // radians per sample
};

// The card's drum settings, read only by TDrum::NoteOn. Times and segment
// ends count samples of the voice's own counter.
struct DrumNoteRecord {
  double BaseFactor = 0.0;      // oscillator-1 increment = note Hz x this, in radians per sample
  double SweepFactor = 0.0;     // sweep step = note Hz x this
  int16_t SweepMode = 0;        // 0, 1, 2; anything else: no sweep
  double SweepTime = 0.0;       // samples
  double InitialLevel = 0.0;    // starting level without an attack segment
  double AttackEnd = 0.0;       // 0: no attack segment
  double Decay1End = 0.0;
  double AttackStep = 0.0;      // level per sample
  double Decay1Step = 0.0;      // level per sample, given positive
  double Decay2Step = 0.0;      // level per sample, given positive
  double ReleaseTime = 0.0;     // counter value at which the release starts
  double Osc2Time = 0.0;        // samples
  double Osc2Level = 0.0;
  double Osc2Decrement = 0.0;   // per sample
  double Osc2Factor = 0.0;      // oscillator-2 Hz = note Hz x this
  double Gain = 0.0;
  int32_t Osc2Rate = 0;         // Hz; 0 or below: the voice's own sample rate
};

class TDrum : public TDSPBaseControl {
 public:
  enum TState : int32_t { dsIdle = 0, dsRunning = 3, dsReleasing = 5 };

  TDrum() { ShareRateContext(); }

  // Restarts the voice in any state.
  void NoteOn(int16_t key, const DrumNoteRecord& settings);
  double NextSample();
  // Only while running: the gain falls to 0 over 256 samples.
  void Release();

  TCoscillator Osc1;  // body tone, swept
  TCoscillator Osc2;  // second tone, for the first Osc2Time samples only
  double SweepStep = 0.0;
  int16_t SweepMode = 0;
  double SweepShape = 0.0;
  int32_t Counter = 0;  // samples since NoteOn
  double ReleaseTime = 0.0;
  double InvSweepTime = 0.0;
  double SweepTime = 0.0;
  double Osc2Time = 0.0;
  double Level = 0.0;
  double SegmentEnd = 0.0;
  double Decay1End = 0.0;
  double LevelStep = 0.0;
  double Decay1Step = 0.0;  // negative
  double Decay2Step = 0.0;  // negative
  double Osc2Level = 0.0;
  double Osc2Decrement = 0.0;
  double ReleaseStep = 0.0;
  double Gain = 0.0;
  bool Sounding = false;  // kept by the card
  int32_t State = dsIdle;
};
