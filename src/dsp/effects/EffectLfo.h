#pragma once
// The modulation oscillator of the chorus and the phaser: what the blocks use
// of an oscillator (frequency, amplitude, phase restart, one sample per call,
// the stored amplitude). TEffectLfo is a sine that offers exactly these
// operations; TModulationOscillator names the class the blocks own, so the
// full wave-numbered oscillator can take its place with the same calls.

#include <cmath>

#include "engine/DSPBase.h"

class TEffectLfo : public TDSPControl {
 public:
  // Stored only: this oscillator is always a sine.
  void SetWave(double x) {
    if (!std::isnan(x)) Wave = x;
  }
  void SetFrequency(double hz) {
    if (std::isfinite(hz)) Frequency = hz;
  }
  void SetAmplitude(double a) {
    if (std::isfinite(a)) Amplitude = a;
  }
  void ResetPhase() { Phase = 0.0; }
  double GetAmplitude() const { return Amplitude; }
  // The wave value times the amplitude at the current phase, then one step.
  void ProcessSample() override {
    Output = Amplitude * std::sin(6.283185307179586 * Phase);
    const double rate = Context->SampleRate > 0 ? Context->SampleRate : kControlRate;
    Phase += Frequency / rate;
    Phase -= std::floor(Phase);
  }

  double Wave = 6.0;
  double Frequency = 1.0;
  double Amplitude = 1.0;
  double Phase = 0.0;
};

using TModulationOscillator = TEffectLfo;
