#pragma once
// Noise oscillators: white, near-Gaussian, pitched sample-and-hold, a sine
// with a wandering phase and a one-sided noise (wave choices), and the
// designer's table noise source with seed and reset trigger. Each object
// draws from its own generator, so no state is shared between threads.

#include <memory>

#include "dsp/oscillators/DSPBaseOscillator.h"

class TNoiseOsc1 : public TDSPBaseOscillator {
 public:
  void ProcessSample() override { Output = 2.0 * Rng.Next() - 1.0; }
  void ProcessBuffer(double* values) override;
  // Writes (2r - 1) x the stored amplitude.
  void ProcessBlock() override;
  // Plain 2r - 1: the amplitude input is not read.
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  void SeedNoise(uint64_t seed) override { Rng.Seed(seed); }
  TOscRandom Rng;
};

class TGaussianNoiseOsc1 : public TDSPBaseOscillator {
 public:
  void ProcessSample() override { Output = Value(); }
  void ProcessBuffer(double* values) override;
  double Value() {
    double sum = 0.0;
    for (int k = 0; k < 8; ++k) sum += Rng.Next();
    return 2.0 * sum / 8.0 - 1.0;
  }
  void SeedNoise(uint64_t seed) override { Rng.Seed(seed); }
  TOscRandom Rng;
};

// A new random value at the shape point and at the wrap of each cycle.
class TNoiseOsc2 : public TDSPBaseOscillator {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  void SeedNoise(uint64_t seed) override { Rng.Seed(seed); }
  TOscRandom Rng;
};

// The jitter accumulates in the phase.
class TNoiseOsc4 : public TDSPBaseOscillator {
 public:
  void ProcessSample() override;
  void ProcessBuffer(double* values) override;
  void SeedNoise(uint64_t seed) override { Rng.Seed(seed); }
  TOscRandom Rng;
};

// r (2 - r), never negative.
class TNoiseOsc5 : public TDSPBaseOscillator {
 public:
  void ProcessSample() override {
    const double r = Rng.Next();
    Output = r * (2.0 - r);
  }
  void ProcessBuffer(double* values) override;
  void SeedNoise(uint64_t seed) override { Rng.Seed(seed); }
  TOscRandom Rng;
};

// The designer's noise source: a table of noise, reproducible by a seed,
// restarted by a rising reset trigger on input 0.
class TNoiseOscillator : public TDSPBaseOscillator {
 public:
  static constexpr int32_t kTableLength = 16000;
  TNoiseOscillator();
  void ProcessBlockFrom() override;
  void ProcessVoiceSample() override;
  void ProcessBuffer(double* values) override;
  void ProcessBlockNoiseReset();
  void ProcessSampleNoiseReset();
  void SetNoiseSumCount(int32_t n) { SumCount = n <= 0 ? 1 : n; }
  void SetNoiseSeed(uint32_t seed) { Seed = seed; }
  void SetNoiseUseRuntime(bool flag) { UseRuntime = flag; }
  // GUI thread: refills the table (the runtime choice draws a fresh seed).
  void GenerateNoiseTable();

  bool UseRuntime = false;
  int32_t SumCount = 1;
  uint32_t Seed = 0;
  int32_t TableLength = kTableLength;
  std::unique_ptr<double[]> Table;

 private:
  double NextValue() {
    const double v = Table[static_cast<size_t>(ReadPosition)];
    if (++ReadPosition >= TableLength || ReadPosition < 0) ReadPosition = 0;
    return v;
  }
  void Trigger(double x) {
    if (x > 0.0 && !(PreviousTrigger > 0.0)) ReadPosition = 0;
    PreviousTrigger = x;
  }
  TOscRandom Rng;
};
