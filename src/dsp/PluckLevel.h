#pragma once
// Levelling of a plucked loop's noise fill. What rings on after a pluck's
// attack is the loop's few lowest harmonics (its filter takes the others down
// within the first tenths of a second), and a fresh burst of noise draws
// their strength at random: notes of one velocity came out some 10 dB apart,
// and one whose first harmonic drew weak sounded an octave up. The fill's
// offset goes and each of those harmonics gets the strength given (white
// noise's mean), keeping its phase, so the burst stays a burst of noise.
//
// Audio thread (a note start): allocates nothing, no sine per sample.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace dsp {

// The lowest harmonics levelled (at most).
constexpr int32_t kLevelledHarmonics = 24;

// The loop's harmonic k (at(i) its sample i of length L) as re + i im, summed
// with a phasor that turns by 2 pi k / L a sample.
template <class TAt>
void LoopHarmonic(TAt&& at, int32_t L, int32_t k, double& re, double& im) {
  const double w = 2.0 * M_PI * k / L;
  const double cw = std::cos(w), sw = std::sin(w);
  double c = 1.0, s = 0.0;
  re = 0.0;
  im = 0.0;
  for (int32_t i = 0; i < L; ++i) {
    re += at(i) * c;
    im -= at(i) * s;
    const double next = c * cw - s * sw;
    s = s * cw + c * sw;
    c = next;
  }
}

// Adds dr cos + di sin of harmonic k to the loop.
template <class TAt>
void AddLoopHarmonic(TAt&& at, int32_t L, int32_t k, double dr, double di) {
  const double w = 2.0 * M_PI * k / L;
  const double cw = std::cos(w), sw = std::sin(w);
  double c = 1.0, s = 0.0;
  for (int32_t i = 0; i < L; ++i) {
    at(i) += dr * c - di * s;
    const double next = c * cw - s * sw;
    s = s * cw + c * sw;
    c = next;
  }
}

// at(i) is the loop's sample i of length (one trip round the loop); passes
// the trips it makes in half a second; response(w) the power a trip keeps of
// the harmonic at w radians a sample. Harmonics of which less than a hundredth
// is left half a second in are left as they are.
template <class TAt, class TResponse>
void LevelLowHarmonics(TAt&& at, int32_t length, double strength, double passes, TResponse&& response) {
  const int32_t L = length;
  if (L < 4 || !(strength > 0.0) || !(passes > 0.0)) return;
  double mean = 0.0;
  for (int32_t i = 0; i < L; ++i) mean += at(i);
  mean /= L;
  for (int32_t i = 0; i < L; ++i) at(i) -= mean;
  for (int32_t k = 1; k <= kLevelledHarmonics && 2 * k < L; ++k) {
    const double w = 2.0 * M_PI * k / L;
    if (std::pow(std::clamp(response(w), 0.0, 1.0), passes) < 0.01) break;
    double re, im;
    LoopHarmonic(at, L, k, re, im);
    const double magnitude = std::hypot(re, im);
    // A harmonic that drew nothing at all keeps its nothing: it has no phase to keep.
    if (!(magnitude > 1e-12)) continue;
    const double scale = (strength / magnitude - 1.0) * 2.0 / L;
    AddLoopHarmonic(at, L, k, re * scale, im * scale);
  }
}

// Turns the loop's first harmonic (at(i) its sample i of length) to phase
// radians at sample 0, keeping its strength and everything else of the fill;
// a first harmonic of nothing stays nothing.
template <class TAt>
void TurnFirstHarmonic(TAt&& at, int32_t length, double phase) {
  const int32_t L = length;
  if (L < 4 || !std::isfinite(phase)) return;
  double re, im;
  LoopHarmonic(at, L, 1, re, im);
  const double magnitude = std::hypot(re, im);
  if (!(magnitude > 1e-12)) return;
  AddLoopHarmonic(at, L, 1, (magnitude * std::cos(phase) - re) * 2.0 / L, (magnitude * std::sin(phase) - im) * 2.0 / L);
}

}  // namespace dsp
