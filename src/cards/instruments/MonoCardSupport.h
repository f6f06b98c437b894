#pragma once
// What the one-unit mono, noise and drum cards share: the two-pole filter
// they run per sample with its coefficients from a cutoff and a damping, the
// pitch-to-increment rule, the slow sine modulator's rate, and a seed per
// card for the noise generators (so no card draws from the program-wide
// generator on the audio thread, and a render repeats).
//
// The filter's tangent argument is held to [50 Hz, half the rate - 8 x
// samples per ms] and the damping to 0.001 or more: a cutoff at or below 0 Hz
// or at the top of the range, or a resonance of 1300, would otherwise put the
// poles on or outside the unit circle.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "cards/base/SynthcardEffectBase1.h"
#include "dsp/oscillators/DSPBaseOscillator.h"
#include "engine/DSPBase.h"
#include "plugin/ParamDescriptor.h"

namespace monocard {

constexpr double kLn2Over12 = static_cast<double>(0.0577622652f);
constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kOver127 = static_cast<double>(0.007874015718698502f);
constexpr double kMinDamping = 0.001;
// The output ceiling of these cards, a safety clip at the end of each
// render: just under +24 dBFS, raised by the card's own gain above 0 dB (a
// boost the user asked for). Normal patches peak near 0 dBFS; only
// resonance and feedback at their limits reach it.
constexpr double kOutputCeiling = 15.8;
inline double OutputCeiling(double gain) { return kOutputCeiling * std::max(1.0, gain); }
// Holds count samples within +-limit (a NaN stays: the cards' own guards see it).
inline void LimitPeaks(double* samples, int32_t count, double limit) {
  // Usually nothing is out of bounds: one pass of tests (a NaN counts as
  // out), and the stores only when needed.
  bool out = false;
  for (int32_t i = 0; i < count; ++i) out |= !(std::fabs(samples[i]) <= limit);
  if (!out) return;
  for (int32_t i = 0; i < count; ++i) {
    const double v = samples[i];
    samples[i] = v > limit ? limit : (v < -limit ? -limit : v);
  }
}

// A soft knee: magnitudes above knee bend towards ceiling and never reach it;
// below the knee nothing changes. For cards whose chords at full velocity add
// up far past the level of a note at an ordinary velocity.
inline void SoftKnee(double* samples, int32_t count, double knee, double ceiling) {
  const double span = ceiling - knee;
  for (int32_t i = 0; i < count; ++i) {
    const double a = std::fabs(samples[i]);
    if (a > knee) samples[i] = std::copysign(knee + span * std::tanh((a - knee) / span), samples[i]);
  }
}

// Cycles per frame of pitch p (69 = 440 Hz).
inline double PitchIncrement(double p, const TDSPRateContext& c) {
  return 6.875 * std::exp((p + 3.0) * kLn2Over12) * c.InvRate;
}

// PitchIncrement of the last pitch and rate asked: a held note costs no exponential.
struct TPitchIncrementCache {
  double Pitch = std::nan("");
  int32_t Rate = 0;
  double Value = 0.0;
  double operator()(double p, const TDSPRateContext& c) {
    if (p != Pitch || c.SampleRate != Rate) {
      Pitch = p;
      Rate = c.SampleRate;
      Value = PitchIncrement(p, c);
    }
    return Value;
  }
};

// The cutoff modulator's step per control update for a speed value 0..212.
inline double ModulatorIncrement(int32_t v) {
  return 6.875 * std::pow(2.0, (v - 125) * static_cast<double>(0.0833333358f)) * 0.0001;
}

// A phase reduced by whole hundreds (cycles or radians), as the cards wrap theirs.
inline double WrapHundreds(double phase) {
  if (phase > 100.0) phase -= 100.0 * std::floor(phase * 0.01);
  return phase;
}

struct TTwoPole {
  double A0 = 0, A1 = 0, A2 = 0, B1 = 0, B2 = 0;
  double X1 = 0, X2 = 0, Y1 = 0, Y2 = 0;
  // What the coefficients were made from: a held cutoff costs no tangent.
  double MadeA = -1, MadeQ = -1;
  int32_t MadeRate = 0;
  bool MadeMirrored = false;

  double Step(double x) {
    const double y = A0 * x + A1 * X1 + A2 * X2 - B1 * Y1 - B2 * Y2;
    X2 = X1;
    X1 = x;
    Y2 = Y1;
    Y1 = y;
    return y;
  }
  void Clear() { X1 = X2 = Y1 = Y2 = 0; }

  // The high-pass at the mirrored frequency half - fc: a low-pass at fc.
  void SetLowPass(double fc, double damping, const TDSPRateContext& c) {
    Set(c.HalfRate - fc, damping, c, true);
  }
  void SetHighPass(double fc, double damping, const TDSPRateContext& c) { Set(fc, damping, c, false); }

 private:
  void Set(double a, double damping, const TDSPRateContext& c, bool mirrored) {
    const double top = std::max(50.0, static_cast<double>(c.HalfRate - 8 * c.SamplesPerMs));
    if (!(a >= 50.0)) a = 50.0;  // a NaN closes too
    if (a > top) a = top;
    const double q = std::max(damping, kMinDamping);
    if (a == MadeA && q == MadeQ && c.SampleRate == MadeRate && mirrored == MadeMirrored) return;
    MadeA = a;
    MadeQ = q;
    MadeRate = c.SampleRate;
    MadeMirrored = mirrored;
    const double w = std::tan(kPi * a / c.SampleRate);
    const double k2 = w * w, kq = w * q;
    const double n = 1.0 / (1.0 + kq + k2);
    A0 = n;
    A1 = mirrored ? 2.0 * n : -2.0 * n;
    A2 = n;
    B1 = mirrored ? 2.0 * (1.0 - k2) * n : 2.0 * (k2 - 1.0) * n;
    B2 = (1.0 - kq + k2) * n;
  }
};

// The seed of a card's noise: from its unit and its place in the rack, never
// from what else the program made before, so a song renders alike every time
// while two cards of one kind in a rack draw apart. stream tells a card's
// generators apart (a voice's index).
inline uint64_t CardSeed(std::string_view unit, int32_t rackId, uint64_t stream = 0) {
  uint64_t h = 0xCBF29CE484222325ULL;  // FNV-1a of the unit
  for (const char c : unit) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001B3ULL;
  h ^= static_cast<uint64_t>(static_cast<uint32_t>(rackId)) << 32;
  return NextNoiseSeed(h ^ NextNoiseSeed(stream));
}

// Whether a card's generators are due a seed for its rack place: the rack
// numbers a card after making it, so the card checks before it draws (note
// starts, blocks) and seeds itself once per number.
struct TRackSeed {
  int32_t SeededFor = std::numeric_limits<int32_t>::min();
  bool Due(int32_t rackId) {
    if (rackId == SeededFor) return false;
    SeededFor = rackId;
    return true;
  }
};

// The one page of a card with a page of its own: under the title panel, as
// wide as it and height high; the title text right-aligned, 120 wide.
constexpr int32_t kCardPage = 2;
inline void AddPageUnderTitle(TEffectEditorLayout& layout, const std::string& caption, int32_t height) {
  const TEditorPanel title = layout.TitlePanel();
  const int32_t page = layout.AddPanel(caption);
  layout.SetPanelRect(page, title.Left, title.Bottom() + 1, title.Width, height);
  layout.TitleWidth = 120;
  layout.TitleLeft = title.Width - 120 - 2;
}

// A knob of the card's page (option word 1, style bits 0).
inline void PlaceKnob(TParamDescriptor& d, const char* caption, int32_t top, int32_t left) {
  PlaceControl(d, 1, kCardPage, left, top, 1, caption, 0);
}

}  // namespace monocard
