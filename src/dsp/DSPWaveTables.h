// The wave library: 120 built-in oscillator wave tables addressed by wave number
// 0..119 (a number outside gives the Sine, wave 6). Tables are read-only once built;
// waves of one generator and length share one table.
#pragma once

#include <cstdint>

inline constexpr int32_t kWaveCount = 120;
inline constexpr int32_t kWaveSine = 6;
inline constexpr int32_t kWaveGuardSamples = 100;  // zeros after the last sample

// Fills samples 0..length-1.
using TWaveGenerator = void (*)(double* samples, int32_t length);

// Returns the table of a wave (the prebuilt one, else built on first request) and its length.
const double* GetWaveTable(int32_t wave, int32_t& length);
// Start-up: sets up every wave not set up yet (prebuilt, else built on this thread and a few helpers).
void BuildAllWaveTables();
// Sets up lengths and generators (no table is built). Idempotent.
void CreateWaveTables();
// Frees every built table and clears the set-up.
void FreeWaveTables();
bool WaveTableBuilt(int32_t wave);
int32_t WaveTableLength(int32_t wave);
TWaveGenerator WaveGeneratorOf(int32_t wave);

// The Sine generator (also used directly by other DSP code for its own tables).
void GenerateSineWave(double* samples, int32_t length);
void GenerateSawWave(double* samples, int32_t length);

// Generators specified with the shaped/smoothed waves (49..92) and the detuned and
// octave-stacked waves (93..109); nullptr for other numbers.
TWaveGenerator ShapedWaveGenerator(int32_t wave);
TWaveGenerator DetunedWaveGenerator(int32_t wave);

// Linear-interpolating read at a phase in samples. Any phase (NaN, inf, huge,
// negative) is brought into 0..length first; the read never leaves the table.
inline double ReadWaveLinear(const double* table, int32_t length, double phase) {
  if (!table || length <= 0) return 0.0;
  const double len = static_cast<double>(length);
  if (!(phase >= 0.0 && phase < len)) {
    phase = phase - len * __builtin_floor(phase / len);
    if (!(phase >= 0.0 && phase < len)) phase = 0.0;
  }
  int32_t i = static_cast<int32_t>(phase);
  if (i >= length) i = length - 1;
  const int32_t j = i + 1 < length ? i + 1 : 0;
  const double a = table[i];
  return a + (phase - static_cast<double>(i)) * (table[j] - a);
}

// Streaming table reader of a table oscillator: phase in samples, advanced by a
// per-sample increment, linear interpolation, wrap-around at the table end.
// The increment is kept within -length..length (NaN gives 0), so one wrap step per
// sample always brings the phase back into range.
struct TWaveTableReader {
  const double* Table = nullptr;
  int32_t Length = 0;
  double Phase = 0.0;
  double Increment = 0.0;

  void SetTable(const double* table, int32_t length) {
    Table = table;
    Length = length;
    Phase = 0.0;
  }
  void SetIncrement(double inc) {
    const double len = static_cast<double>(Length);
    if (!(inc == inc)) inc = 0.0;
    inc = inc > -len ? inc : -len;
    inc = inc < len ? inc : len;
    Increment = inc;
  }
  void SetPhase(double phase) {
    const double len = static_cast<double>(Length);
    if (!(phase >= 0.0 && phase < len)) {
      phase = phase - len * __builtin_floor(phase / len);
      if (!(phase >= 0.0 && phase < len)) phase = 0.0;
    }
    Phase = phase;
  }
  // Renders count samples into out. The table must have at least one spare sample
  // after its end (every library table has 100).
  void Render(double* out, int32_t count) {
    if (!Table || Length <= 0) {
      for (int32_t k = 0; k < count; ++k) out[k] = 0.0;
      return;
    }
    const double* t = Table;
    const int32_t last = Length;
    const double len = static_cast<double>(Length);
    const double inc = Increment;
    double p = Phase;
    for (int32_t k = 0; k < count; ++k) {
      const int32_t i = static_cast<int32_t>(p);
      const int32_t j = i + 1 < last ? i + 1 : 0;
      const double a = t[i];
      out[k] = a + (p - static_cast<double>(i)) * (t[j] - a);
      p += inc;
      p = p >= len ? p - len : p;
      p = p < 0.0 ? p + len : p;
      p = p < len ? p : 0.0;
    }
    Phase = p;
  }
};
