#pragma once
// What the modulation cards share: an LFO on the control-rate context that is
// stepped once per millisecond of audio (its frequency ten times the wanted
// rate), and positions brought into a line by one modulo.
//
// Threads: SetWave from any thread (the oscillator swaps its inner wave under
// the audio lock, or without allocating on the audio thread); Step on the
// audio thread.

#include <cmath>
#include <cstdint>

#include "base/NumberHelpers.h"
#include "dsp/oscillators/DSPOscillator.h"

class TModLfo {
 public:
  explicit TModLfo(double amplitude = 1.0) {
    SetRateContext();
    Osc.SetWave(kWaveSineComputed);
    Osc.SetAmplitude(amplitude);
  }
  void SetRateContext() {
    if (ControlRateContext) Osc.SetRateContext(ControlRateContext);
  }
  // Cycles per second of audio for note n.
  void SetNote(double n) { Osc.SetFrequency(10.0 * NoteToFreq(n)); }
  void SetWave(double w) { Osc.SetWave(w); }
  void SetAmplitude(double a) { Osc.SetAmplitude(a); }
  double Step() {
    Osc.ProcessSample();
    return Osc.Output;
  }
  // After the card's rate changed: the LFO takes the new control rate and
  // the card's millisecond counter starts over (-1: step at the next sample).
  void Restart(int32_t& counter) {
    SetRateContext();
    counter = -1;
  }
  // The LFO card's wave and rate parameters, and its amplitude in hundredths
  // when ampParam is not -1, drive the LFO. True when index was one of them.
  template <class TCard>
  bool FollowParam(TCard& card, int32_t index, int32_t waveParam, int32_t freqParam, int32_t ampParam = -1) {
    if (index == waveParam) SetWave(card.GetParamValue(waveParam));
    else if (index == freqParam) SetNote(card.GetParamValue(freqParam));
    else if (ampParam != -1 && index == ampParam) SetAmplitude(card.GetParamValue(ampParam) * 0.01);
    else return false;
    return true;
  }
  TDSPOscillator Osc;
};

// An index into [0, n), n > 0.
inline int64_t WrapIndex(int64_t v, int64_t n) {
  const int64_t r = v % n;
  return r < 0 ? r + n : r;
}
// A fractional position into [0, n).
inline double WrapPosition(double r, double n) {
  if (!(r == r)) return 0.0;
  r = std::fmod(r, n);
  if (r < 0) r += n;
  return r >= n ? 0.0 : r;
}
// Linear interpolation at r in [0, n).
inline double ReadLine(const double* line, double r, uint32_t n) {
  const uint32_t i = static_cast<uint32_t>(r);
  const double f = r - i;
  const uint32_t j = i + 1 >= n ? 0 : i + 1;
  return (1.0 - f) * line[i] + f * line[j];
}
