#include "sampler/ZoneModulation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/NumberHelpers.h"
#include "dsp/DSPShaper.h"
#include "dsp/effects/Saturators.h"

bool ZoneFitsSimpleUpdate(const TSBZoneGenerators& v, int32_t channels) {
  auto small = [](float x) { return std::fabs(x) < 0.001f; };
  return channels == 1 && v.Env2On && v.Filter1On && !v.Filter2On && !v.Shape1On && !v.Shape2On && !v.DistOn &&
         v.Lfo1On && v.Lfo2On && !v.Lfo3On && !v.PitchAttackOn && !v.PitchReleaseOn && !v.GlideOn &&
         !v.Filter1ModMode && !v.Filter2ModMode && !v.Lfo1PitchMode && !v.Lfo2PitchMode && !v.Lfo3PitchMode &&
         small(v.Filter1Env1ToCutoff) && small(v.Filter1Lfo2ToCutoff) && small(v.KeyToFilter1Cutoff) &&
         small(v.KeyToVolume) && small(v.Env1ToPitch) && small(v.Env2ToVolume);
}

namespace {

// The highest cutoff a zone filter is given, 0.45 of the rate (in the
// filters' 44.1 kHz units, so the same share at every rate). Nearer half the
// rate the poles sit next to -1 and every move of the setting rings there for
// thousands of samples, and a resonant zone puts its peak above 20 kHz, where
// nothing audible is left to shape. Modulation easily carries a cutoff that far.
constexpr double kZoneCutoffTop = 0.45 * 44100.0;

// Every n read here is in kZoneUpdateAdjust: a held zone's update is skipped
// while those values stay.

// A side's gain as the mixer keeps it: one that a float cannot hold silences
// the side instead of turning its silence into NaN (infinity times zero).
inline float SideGain(double g) {
  return std::fabs(g) <= std::numeric_limits<float>::max() ? static_cast<float>(g) : 0.0f;
}

// Envelope outputs: an envelope switched off or held at full level gives 1.
struct TEnvOut {
  double Level, Linear, Gate;
};
inline TEnvOut Out(const TEnvStages& e, bool on) {
  if (!on) return {1.0, 1.0, 1.0};
  return {e.Gain, e.LinearLevel, e.State == TEnvStages::esIdle ? 0.0 : 1.0};
}

// The first block count that an LFO delay no longer holds back (where
// `delay > count` fails); counts up to 2^24 compare exactly as floats, and a
// longer delay is taken to end there.
inline int32_t DelayEnd(float delay) {
  constexpr float kExact = 16777216.0f;
  return delay < kExact ? static_cast<int32_t>(std::ceil(delay)) : static_cast<int32_t>(kExact);
}

inline double LfoStep(TDSPOscillator& lfo) {
  lfo.ProcessSample();
  return lfo.Output;
}

}  // namespace

TZoneBlockValues TZoneBlockValues::From(const TSBZoneGenerators& v) {
  TZoneBlockValues b;
#define ZARVO_ZONE_BLOCK_VALUE(name) b.name = v.name;
  ZARVO_ZONE_BLOCK_VALUES(ZARVO_ZONE_BLOCK_VALUE)
#undef ZARVO_ZONE_BLOCK_VALUE
  return b;
}

namespace {

// Filter 1's cutoff and resonance, given to its kernels when they changed.
// m: the LFOs' outputs of this block (0 for those not stepped).
template <class V>
void SetFilter1(const TZoneUpdateInputs& in, TInstrXSampleData& z, const V& v, const TEnvOut& ve, const TEnvOut& me,
                const double (&m)[3], const uint8_t (&on)[3], TInstrXSampleData* twin) {
  const TVoiceParams& a = *in.Adjust;
  double c;
  if (v.Filter1ModMode) {
    c = v.Filter1Cutoff + in.KeyOffset * v.KeyToFilter1Cutoff;
    if (on[0]) c += (100.0 * a.ModCutoff + z.Filter1LfoAmount[0]) * m[0];
    if (on[1]) c += z.Filter1LfoAmount[1] * m[1];
    if (on[2]) c += z.Filter1LfoAmount[2] * m[2];
    c = c - (c * (1.0 - ve.Level) * v.Filter1Env1ToCutoff * 0.01 +
             c * (1.0 - me.Level) * (v.Filter1Env2ToCutoff + a.FilterEnvAmount) * 0.01) *
                0.5;
    c *= a.CutoffFactor;
  } else {
    double n = z.Filter1BaseNote + (in.KeyOffset * 0.016666666666666666) * v.KeyToFilter1Cutoff;
    if (on[0]) n += (a.ModCutoff + z.Filter1LfoAmount[0]) * m[0];
    if (on[1]) n += z.Filter1LfoAmount[1] * m[1];
    if (on[2]) n += z.Filter1LfoAmount[2] * m[2];
    n += v.Filter1Env1ToCutoff * ve.Linear + (v.Filter1Env2ToCutoff + a.FilterEnvAmount) * me.Linear;
    if (n != z.LastFilterNote) {
      z.LastFilterNote = n;
      z.LastFilterHz = NoteToFreq(n);
    }
    c = z.LastFilterHz * a.CutoffFactor;
  }
  if (!std::isfinite(c)) c = 22050.0;
  if (c > kZoneCutoffTop) c = kZoneCutoffTop;
  double q = (z.SoundFontRules ? z.QResonance : v.Filter1Q) + a.QOffset;
  if (!std::isfinite(q)) q = 0.0;
  if (c != z.Filter1Cutoff || q != z.Filter1Resonance) {
    z.Filter1Cutoff = c;
    z.Filter1Resonance = q;
    // A mono zone runs the left filters only.
    for (int ch = 0; ch < z.Channels; ++ch) {
      if (TDSPCustomFilter* f = z.Kernel1[ch]) f->SetCutoffAndResonance(c, q);
    }
    if (twin && twin->Kernel1[0]) twin->Kernel1[0]->SetCutoffAndResonance(c, q);
  }
}

// The zone's pitch this block, in semitones: the key, glide, pitch ramps,
// tuning and the envelopes (the LFOs add theirs after).
template <class V>
double ZonePitch(const TZoneUpdateInputs& in, const TInstrXSampleData& z, const V& v, const TEnvOut& ve,
                 const TEnvOut& me) {
  // The scale tuning acts around the root key.
  double P = (in.Note - z.RootKey) * z.KeyScale + z.RootKey;
  if (v.GlideOn && in.BlocksPlayed < v.GlideLength)
    P = 0.5 * (in.GlideStart + in.BlocksPlayed * z.GlideRate * (P - in.GlideStart)) + 0.5 * P;
  if (v.PitchAttackOn) {
    if (in.BlocksPlayed < v.PitchAttackLength)
      P += v.PitchAttackStart + in.BlocksPlayed * z.PitchRampRate * (v.PitchAttackEnd - v.PitchAttackStart);
    else
      P += v.PitchAttackEnd;
  }
  if (in.NoteState == 1 && v.PitchReleaseOn) {
    if (in.BlocksReleased < v.PitchReleaseLength)
      P += in.BlocksReleased * z.ReleasePitchRate * v.PitchReleaseEnd;
    else
      P += v.PitchReleaseEnd;
  }
  P += z.Transpose;
  P += v.Env1ToPitch * ve.Linear;
  P += v.Env2ToPitch * me.Level;
  return P;
}

// What a steady zone's result depends on, for the blocks that skip its update.
template <class V>
void RecordSteadyInputs(TInstrXSampleData& z, const TZoneObject& o, const V& v, const TVoiceParams& a) {
  uint8_t uses = 0;
  if (v.Env1ToPitch != 0.0f) uses |= kUsesVolumeLinear;
  if (v.Env2ToPitch != 0.0f) uses |= kUsesModLevel;
  if (v.Filter1On && z.Filter1[0]) {
    const bool mod = v.Filter1Env2ToCutoff + a.FilterEnvAmount != 0.0f;
    if (v.Filter1ModMode) {
      if (v.Filter1Env1ToCutoff != 0.0f) uses |= kUsesVolumeLevel;
      if (mod) uses |= kUsesModLevel;
    } else {
      if (v.Filter1Env1ToCutoff != 0.0f) uses |= kUsesVolumeLinear;
      if (mod) uses |= kUsesModLinear;
    }
  }
  if (v.Filter2On && z.Filter2[0] && v.Filter2ModMode) {
    if (v.Filter2Env1ToCutoff != 0.0f) uses |= kUsesVolumeLevel;
    if (v.Filter2Env2ToCutoff != 0.0f) uses |= kUsesModLevel;
  }
  z.SteadyUses = uses;
  z.SteadyStates = o.VolumeEnv.State | o.ModEnv.State << 8;
  z.SteadyEnv[0] = std::bit_cast<uint64_t>(o.VolumeEnv.Gain);
  z.SteadyEnv[1] = std::bit_cast<uint64_t>(o.VolumeEnv.LinearLevel);
  z.SteadyEnv[2] = std::bit_cast<uint64_t>(o.ModEnv.Gain);
  z.SteadyEnv[3] = std::bit_cast<uint64_t>(o.ModEnv.LinearLevel);
}

// The read step from the rate ratio, and the sides' gains from the level and
// pan; a twin takes the same but its pan.
template <class V>
void SetStepAndGains(const TZoneUpdateInputs& in, TInstrXSampleData& z, const V& v, const TVoiceParams& a,
                     TInstrXSampleData* twin, const TEnvOut& ve, const TEnvOut& me, double g, double p,
                     double twinPan, double r) {
  double G = static_cast<double>(v.Volume) * g * z.KeyAmplitude;
  G = G > 0.0 ? (G < 2.0 ? G : 2.0) : 0.0;  // NaN gives 0
  p = p > 0.0 ? (p < 1.0 ? p : 1.0) : 0.0;
  twinPan = twinPan > 0.0 ? (twinPan < 1.0 ? twinPan : 1.0) : 0.0;
  double step = a.PitchFactor * r;
  const double maxStep = z.Bounds.End - 8.0;
  if (step >= maxStep) step = maxStep < 0.0 ? 0.001 : maxStep;
  if (!(step >= 0.0)) step = 0.001;  // negative or NaN
  if (step < 0.001) step = 0.001;
  z.Step = static_cast<float>(step);

  double Gp = G * in.Amplitude * a.Volume * z.NoteGain;
  if (z.SoundFontRules && v.Filter1Q != z.LastQ) {
    z.LastQ = v.Filter1Q;
    z.QGain = static_cast<float>(SoundFontResonanceGain(v.Filter1Q));
    z.QResonance = SoundFontResonance(v.Filter1Q);
  }
  if (z.SoundFontRules && v.Filter1On && v.Filter1Q > 0.0f) Gp *= z.QGain;
  Gp *= v.Env2On ? ve.Gate + v.Env2ToVolume * me.Gate : ve.Gate;
  if (!std::isfinite(Gp)) Gp = 0.0;
  if (in.MonoOutput) {
    z.LeftGain = z.RightGain = SideGain(0.5 * Gp);
  } else if (z.SoundFontRules) {
    // Equal power, 0.5 a side at the centre as the linear pan gives there.
    if (p != z.LastPan) {
      z.LastPan = p;
      z.PanLeft = std::sqrt(0.5) * std::cos(p * 0.5 * std::numbers::pi);
      z.PanRight = std::sqrt(0.5) * std::sin(p * 0.5 * std::numbers::pi);
    }
    z.RightGain = SideGain(Gp * z.PanRight * a.RightGain);
    z.LeftGain = SideGain(Gp * z.PanLeft * a.LeftGain);
  } else {
    z.RightGain = SideGain(Gp * p * a.RightGain);
    z.LeftGain = SideGain(Gp * (1.0 - p) * a.LeftGain);
  }
  if (twin) {
    // The twin's own update would give all of this but the pan's part (twins
    // follow SoundFont rules: the equal-power pan).
    twin->Step = z.Step;
    if (in.MonoOutput) {
      twin->LeftGain = twin->RightGain = z.LeftGain;
    } else {
      if (twinPan != twin->LastPan) {
        twin->LastPan = twinPan;
        twin->PanLeft = std::sqrt(0.5) * std::cos(twinPan * 0.5 * std::numbers::pi);
        twin->PanRight = std::sqrt(0.5) * std::sin(twinPan * 0.5 * std::numbers::pi);
      }
      twin->RightGain = SideGain(Gp * twin->PanRight * a.RightGain);
      twin->LeftGain = SideGain(Gp * twin->PanLeft * a.LeftGain);
    }
  }
}

template <class V>
void SetFilter2(TInstrXSampleData& z, const V& v, const TEnvOut& ve, const TEnvOut& me, const double (&m)[3],
                const uint8_t (&on)[3], TInstrXSampleData* twin) {
  double c2 = v.Filter2Cutoff;
  if (v.Filter2ModMode) {
    for (int k = 0; k < 3; ++k)
      if (on[k]) c2 += z.Filter2LfoAmount[k] * m[k];
    c2 = c2 - (c2 * (1.0 - ve.Level) * v.Filter2Env1ToCutoff + c2 * (1.0 - me.Level) * v.Filter2Env2ToCutoff) * 0.5;
  }
  if (!std::isfinite(c2)) c2 = 22050.0;
  if (c2 > kZoneCutoffTop) c2 = kZoneCutoffTop;
  if (c2 != z.Filter2Cutoff) {
    z.Filter2Cutoff = c2;
    for (int ch = 0; ch < z.Channels; ++ch)
      if (TDSPCustomFilter* f = z.Kernel2[ch]) f->SetCutoff(c2);
    if (twin && twin->Kernel2[0]) twin->Kernel2[0]->SetCutoff(c2);
  }
}

// V: the zone's generator block, or the note's copy of what this reads of it.
// twin: the zone that renders with z (its own values, equal but the pan).
template <class V>
void UpdateZone(const TZoneUpdateInputs& in, TInstrXSampleData& z, const V& v, TInstrXSampleData* twin) {
  const TVoiceParams& a = *in.Adjust;
  TZoneObject& o = *z.Objects;
  const TEnvOut ve = Out(o.VolumeEnv, true);
  const TEnvOut me = Out(o.ModEnv, v.Env2On != 0);
  double g = 1.0;
  double p = v.Pan;
  double twinPan = twin ? twin->BlockValues.Pan : 0.0;
  double P = ZonePitch(in, z, v, ve, me);

  bool moving = v.GlideOn || v.PitchAttackOn || v.PitchReleaseOn || !z.OwnValues();
  int32_t until = kSteadyAlways;
  double m[3] = {0.0, 0.0, 0.0};
  const uint8_t on[3] = {v.Lfo1On, v.Lfo2On, v.Lfo3On};
  // Each LFO's values are read only once it runs: most blocks of most zones
  // step none, and the reads cost more than the tests.
  auto toPitchOf = [&](int k) -> float {
    return k == 0 ? v.Lfo1ToPitch + a.ModPitch : k == 1 ? v.Lfo2ToPitch : v.Lfo3ToPitch;
  };
  auto linearOf = [&](int k) -> uint8_t { return k == 0 ? v.Lfo1PitchMode : k == 1 ? v.Lfo2PitchMode : v.Lfo3PitchMode; };
  for (int k = 0; k < 3; ++k) {
    // No LFO object: switched on after the banks were sized; it runs from the next sizing.
    if (!on[k] || !o.Lfo[k]) continue;
    const float delay = k == 0 ? static_cast<float>(z.ModLfoDelay) : k == 1 ? v.Lfo2Delay : v.Lfo3Delay;
    if (delay > in.BlocksPlayed) {
      // It starts on a later block: what this update gives holds until then.
      until = std::min(until, DelayEnd(delay));
      continue;
    }
    const float toPan = k == 0 ? v.Lfo1ToPan + a.ModPan : k == 1 ? v.Lfo2ToPan : v.Lfo3ToPan;
    const float toVol = k == 0 ? v.Lfo1ToVolume + a.ModVolume : k == 1 ? v.Lfo2ToVolume : v.Lfo3ToVolume;
    const float toPitch = toPitchOf(k);
    const float toFilter1 = k == 0 ? z.Filter1LfoAmount[0] + a.ModCutoff : z.Filter1LfoAmount[k];
    // An LFO that reaches nothing this block is not stepped: its output would be multiplied by zeros.
    if (toPan == 0.0f && toVol == 0.0f && toPitch == 0.0f && toFilter1 == 0.0f && z.Filter2LfoAmount[k] == 0.0f)
      continue;
    moving = true;
    if (k == 0 && z.LfoFrequencyFactor != a.ModLfoFrequencyFactor) {
      z.LfoFrequencyFactor = a.ModLfoFrequencyFactor;
      o.Lfo[0]->SetFrequency(std::clamp(NoteToFreq(v.Lfo1Rate) * z.LfoFrequencyFactor, 0.001, 100.0) * 10.0);
    }
    const float envRed = k == 0 ? v.Lfo1Env1ToAmount : k == 1 ? v.Lfo2Env1ToAmount : v.Lfo3Env1ToAmount;
    const float modRed = k == 0 ? v.Lfo1Env2ToAmount : k == 1 ? v.Lfo2Env2ToAmount : v.Lfo3Env2ToAmount;
    const double out = LfoStep(*o.Lfo[k]);
    m[k] = out - (out * (1.0 - ve.Level) * envRed + out * (1.0 - me.Level) * modRed);
    p += toPan * m[k];
    if (twin) twinPan += toPan * m[k];
    g += toVol * m[k];
    if (!linearOf(k)) P += toPitch * m[k];
  }
  z.Steady = !moving;
  z.SteadyUntil = until;
  if (!moving) RecordSteadyInputs(z, o, v, a);
  if (P != z.LastPitch) {
    z.LastPitch = P;
    z.LastRatio = std::exp(0.6931471824645996 * (P - z.RootKey) * 0.0833333358168602);
  }
  double r = z.RateRatio * z.LastRatio;
  for (int k = 0; k < 3; ++k)
    if (on[k] && linearOf(k)) r += toPitchOf(k) * 0.1 * m[k];

  SetStepAndGains(in, z, v, a, twin, ve, me, g, p, twinPan, r);
  if (z.ZoneState == 2) return;

  if (v.Filter1On && z.Filter1[0]) SetFilter1(in, z, v, ve, me, m, on, twin);
  if (v.Filter2On && z.Filter2[0]) SetFilter2(z, v, ve, me, m, on, twin);
}

}  // namespace

void UpdateZoneFull(const TZoneUpdateInputs& in, TInstrXSampleData& z, TInstrXSampleData* twin) {
  // The note's own values do not change while it sounds: their copy serves.
  if (z.OwnValues())
    UpdateZone(in, z, z.BlockValues, twin);
  else
    UpdateZone(in, z, *z.Values, twin);
}

namespace {

template <class V>
void UpdateCutoff(const TZoneUpdateInputs& in, TInstrXSampleData& z, const V& v, TInstrXSampleData* twin) {
  const TZoneObject& o = *z.Objects;
  z.SteadyEnv[3] = std::bit_cast<uint64_t>(o.ModEnv.LinearLevel);
  if (z.ZoneState == 2 || !v.Filter1On || !z.Filter1[0]) return;
  // A steady update stepped no LFO: their outputs are zeros.
  const double m[3] = {0.0, 0.0, 0.0};
  const uint8_t on[3] = {v.Lfo1On, v.Lfo2On, v.Lfo3On};
  SetFilter1(in, z, v, Out(o.VolumeEnv, true), Out(o.ModEnv, v.Env2On != 0), m, on, twin);
}

}  // namespace

void UpdateZoneCutoff(const TZoneUpdateInputs& in, TInstrXSampleData& z, TInstrXSampleData* twin) {
  if (z.OwnValues())
    UpdateCutoff(in, z, z.BlockValues, twin);
  else
    UpdateCutoff(in, z, *z.Values, twin);
}

double FilterBaseNote(float cutoff, float velocityFactor) {
  const double base = std::max(static_cast<double>(cutoff) * velocityFactor, 1e-6);
  const double n = std::log(base) / std::log(1.0594631433486938) - 3.0;
  return std::isfinite(n) ? n : 0.0;
}

TDbVolumeEnvelope SoundFontVolumeEnvelope(int32_t decayMs, int32_t releaseMs, float sustain) {
  constexpr double kCurveSpan = 0.6;  // 60 of 100 dB
  double depth = 1.0 - static_cast<double>(sustain);
  depth = depth > 0.0 ? (depth < kCurveSpan ? depth : kCurveSpan) : 0.0;  // NaN gives no fall
  TDbVolumeEnvelope e;
  e.Sustain = static_cast<float>(1.0 - depth / kCurveSpan);
  e.DecayMs = static_cast<int32_t>(std::lround(std::max(decayMs, 0) * depth));
  e.ReleaseMs = static_cast<int32_t>(std::lround(std::max(releaseMs, 0) * kCurveSpan));
  return e;
}

namespace {
// The low-pass filter's damping runs from 1.3 (resonance 0) down to 0.001 (1).
constexpr double kDampingMax = 1.3, kDampingMin = 0.001;
double PeakDb(float filterQ) { return (filterQ > 0.0f ? (filterQ < 1.0f ? filterQ : 1.0f) : 0.0f) * 96.0; }  // NaN: none
}  // namespace

double SoundFontResonance(float filterQ) {
  // At rest the filter stands 2.3 dB under the pass band at its cutoff: the
  // damping falls a little faster than the peak asked for so that the peak
  // reaches about that height above the pass band.
  const double damping = kDampingMax * std::pow(10.0, -1.15 * PeakDb(filterQ) / 20.0);
  return std::clamp((kDampingMax - damping - kDampingMin) / (kDampingMax - kDampingMin), 0.0, 1.0);
}

double SoundFontResonanceGain(float filterQ) { return std::pow(10.0, -PeakDb(filterQ) / 40.0); }

void UpdateZoneSimple(const TZoneUpdateInputs& in, TInstrXSampleData& zone, TInstrXSampleData* twin) {
  // The zones it serves switch every skipped feature off, where the full
  // update's tests fall through; one routine keeps the two in step.
  UpdateZoneFull(in, zone, twin);
}
