/*
 * Fills slices, blocks or single samples with noise drawn from each object's own generator. The
 * wave classes draw as they render, while the designer source reads a table filled beforehand and
 * steps through it with a shared read position. Slice renderers write SamplesPerMs values and
 * block renderers BlockSize values; the block and voice routines write nothing when they have no
 * buffer or index.
 */
#include "dsp/oscillators/NoiseOscillators.h"

#include <cmath>

#include "dsp/SignalTables.h"

namespace {
constexpr double kTwoPi = 6.283185307179586476925;
}

// ---- white noise -------------------------------------------------------------------

void TNoiseOsc1::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) values[k] = (2.0 * Rng.Next() - 1.0) * Amplitude;
}

void TNoiseOsc1::ProcessBlock() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) OutputBuffer[k] = (2.0 * Rng.Next() - 1.0) * Amplitude;
}

void TNoiseOsc1::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) OutputBuffer[k] = 2.0 * Rng.Next() - 1.0;
}

void TNoiseOsc1::ProcessVoiceSample() {
  const int32_t v = VoiceIndex();
  if (v >= 0) OutputBuffer[v] = 2.0 * Rng.Next() - 1.0;
}

void TGaussianNoiseOsc1::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) values[k] = Value() * Amplitude;
}

// ---- pitched noise --------------------------------------------------------------------

void TNoiseOsc2::ProcessSample() {
  const double f = Phase - std::floor(Phase);
  // With Shape 0.5, a cycle position of 0.25 gives -1 and 0.75 gives 1, so the side flips twice
  // per cycle and each flip draws one new value.
  const int8_t side = Shape >= f ? -1 : 1;
  if (side != Comparator) {
    HeldValue = 2.0 * Rng.Next() - 1.0;
    Comparator = side;
  }
  Output = HeldValue;
}

void TNoiseOsc2::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) {
    ProcessSample();
    values[k] = Output * Amplitude;
    Phase += Increment;
    WrapPhase();
  }
}

// ---- wandering sine ------------------------------------------------------------------

void TNoiseOsc4::ProcessSample() {
  const double r1 = Rng.Next(), r2 = Rng.Next();
  // The two factors lie within 1 and 0.5 in size, so one sample shifts the phase by at most 0.1
  // cycle, either way.
  Phase += (2.0 * r1 - 1.0) * (r2 - 0.5) * 0.2;
  // Jitter can also push the phase downwards, which WrapPhase does not check.
  KeepPhaseBounded();
  Output = std::sin(kTwoPi * Phase);
}

void TNoiseOsc4::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) {
    ProcessSample();
    values[k] = Output * Amplitude;
    Phase += Increment;
    WrapPhase();
  }
}

// The value does not depend on the phase, so no increment or wrap is needed.
void TNoiseOsc5::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) {
    ProcessSample();
    values[k] = Output * Amplitude;
  }
}

// ---- designer noise source ----------------------------------------------------------------

TNoiseOscillator::TNoiseOscillator() {
  Inputs[0] = const_cast<double*>(ZeroSignal);
  Table.reset(new double[static_cast<size_t>(kTableLength) + 8]());
  GenerateNoiseTable();
}

void TNoiseOscillator::GenerateNoiseTable() {
  // The runtime choice is not meant to repeat: a fresh seed each time.
  Rng.Seed(TOscRandom::FreshSeed());
  // Working on a copy leaves Seed unchanged, so refilling with the same seed and sum count repeats
  // the table.
  uint32_t state = Seed;
  const int32_t n = SumCount < 1 ? 1 : SumCount;
  for (int32_t i = 0; i < TableLength; ++i) {
    double sum = 0.0;
    for (int32_t k = 0; k < n; ++k) {
      if (UseRuntime) {
        sum += Rng.Next();
      } else {
        // Unsigned arithmetic wraps modulo 2^32. Seed 0 gives 890123 first, which with one draw
        // per entry becomes a table value of about -0.9996.
        state = state * 1234567u + 890123u;
        sum += state / 4294967295.0;
      }
    }
    // The mean of n draws is mapped from 0..1 to -1..1; a larger n crowds the values towards 0.
    Table[static_cast<size_t>(i)] = (sum / n) * 2.0 - 1.0;
  }
  if (ReadPosition < 0 || ReadPosition >= TableLength) ReadPosition = 0;
}

void TNoiseOscillator::ProcessBuffer(double* values) {
  const int32_t n = Context->SamplesPerMs;
  for (int32_t k = 0; k < n; ++k) values[k] = NextValue();
}

void TNoiseOscillator::ProcessBlockFrom() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) OutputBuffer[k] = NextValue();
}

void TNoiseOscillator::ProcessVoiceSample() {
  const int32_t v = VoiceIndex();
  if (v >= 0) OutputBuffer[v] = NextValue();
}

void TNoiseOscillator::ProcessBlockNoiseReset() {
  if (!OutputBuffer) return;
  const int32_t n = Context->BlockSize;
  for (int32_t k = 0; k < n; ++k) {
    OutputBuffer[k] = NextValue();
    // The trigger is checked after the read, so a rising edge at sample 3 puts table entry 0 into
    // sample 4.
    Trigger(Inputs[0][k]);
  }
}

void TNoiseOscillator::ProcessSampleNoiseReset() {
  const int32_t v = VoiceIndex();
  if (v < 0) return;
  OutputBuffer[v] = NextValue();
  Trigger(Inputs[0][v]);
}
