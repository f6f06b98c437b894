#pragma once
// TDSPPluckedString: the string of the plucked-string voices. A circular delay
// line filled with one period of an exciter oscillator at each pluck, read by
// two taps that run through it at pitch-dependent speeds in opposite
// directions, and damped by averaging neighbouring samples at random moments.
// A white-noise pluck is levelled, so notes of one velocity sound alike, and
// its fundamental can be placed in time (PlaceFundamental).
//
// Threads: built and given its rate context on the GUI thread; SetPitch,
// Pluck, ProcessBuffer and CopyStateFrom run on the audio thread and allocate
// nothing (the line is held inside the object).

#include <array>
#include <cstdint>

#include "dsp/oscillators/DSPOscillator.h"
#include "engine/DSPBase.h"

class TDSPPluckedString : public TDSPControl {
 public:
  static constexpr int32_t kMinLength = 4;
  static constexpr int32_t kMaxLength = 6000;

  TDSPPluckedString();

  void SetRateContext(TDSPRateContext* given) override;
  // note and detune in semitones; nothing when both are unchanged. Applies a
  // changed RequestedLength first.
  void SetPitch(double note, double detune);
  // Refills the line with one pass of the exciter and restarts the taps.
  void Pluck();
  // One slice (samples per ms of the context) into values.
  void ProcessBuffer(double* values) override;
  // Turns the first harmonic of a white-noise fill (its strength and the rest
  // of the burst kept) so that the taps read it at its full, with the sign of
  // StringGain, this many seconds after the pluck: the averaging delays it a
  // little each trip, so its strength at the taps rises and falls as the note
  // rings. Two strings so placed at one pitch add their fundamentals. Nothing
  // for any other wave. Audio thread (a note start); allocates nothing.
  void PlaceFundamental(double seconds);
  // Takes over positions, sign, last average and line of another string.
  void CopyStateFrom(const TDSPPluckedString* other);
  // Reseeds the damping's random source (tests, reproducible renders).
  void SeedRandom(uint64_t seed) { Rng.Seed(seed); }
  // Reseeds it and the exciter's noise from the owner's seed: a render repeats.
  void SeedNoise(uint64_t seed) {
    Rng.Seed(seed);
    Exciter.SeedNoise(NextNoiseSeed(seed));
  }

  int32_t Sign = 1;  // flips at each wrap of the write position
  double LastAverage = 0.0;
  double Pitch = -1.0;  // note
  double Detune = 0.0;  // semitones added for tap 2
  TDSPOscillator Exciter;
  double StringGain = 0.0;
  double Damping = 0.5;  // probability base of the damping step
  int32_t WritePos = 0;
  int32_t Length = 256;  // samples, 4..6000
  double Tap1Pos = 0.0, Tap2Pos = 0.0;  // samples of the line
  double Tap1Inc = 0.0, Tap2Inc = 0.0;  // samples per sample (tap 2 negative)
  int32_t AppliedLength = 0;
  int32_t RequestedLength = 1;  // set by the owner, applied at the next pluck or pitch change
  std::array<double, kMaxLength + 1> DelayLine{};


 private:
  void UpdateLength();
  void LevelNoiseFill();

  TOscRandom Rng;
};

// Levels a line of length samples freshly filled with white noise of this
// variance (dsp/PluckLevel.h) for a loop that averages a sample with the one
// before as a one-pole of this pole, with this chance a sample, one pass a
// length. Audio thread; allocates nothing.
void LevelNoisePluck(double* line, int32_t length, double variance, double chance, double pole, int32_t rate);
// The variance of one sample of the oscillator's wave when it is white noise; 0 for any other wave.
double WhiteNoiseVariance(const TDSPOscillator& wave);
