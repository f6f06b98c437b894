/*
 * Plays FM voices whose carrier phase is bent by up to three modulators that share one waveform
 * and one envelope. CtrlChanged writes the settings into the card and into the envelopes of all
 * voices; NoteOn claims a free voice and triggers its two envelopes, NoteOff releases them, and
 * the voice becomes free when its carrier envelope has run out. ProcessAudio turns the routing
 * into a template argument, and RenderVoices then picks either the voice-by-voice loop or a
 * batched one for the patch with sine carrier and sine modulators. Both step the envelopes and the
 * phase once per sample, so they can take over from each other between blocks.
 */
#include "cards/instruments/InstrFMTobrinSuper.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/MonoCardSupport.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/FastSine.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "synthesis/FMIndexLimit.h"

namespace InstrFMTobrinSuper {

// ---- envelope -------------------------------------------------------------------------------------

int32_t TLongEnvelope::CountOf(int64_t n) {
  // Adds one and holds the result between 1 and INT32_MAX, so a stage of 0 samples still counts
  // one step and can be divided by. For example 0 gives 1 and 4444 gives 4445.
  return static_cast<int32_t>(std::clamp<int64_t>(n + 1, 1, INT32_MAX));
}

// An envelope that is still running is first faded out instead of jumping to 0. This happens when
// KillAllVoices has freed a voice in mid-note, or when the modulator envelope outlasts the
// carrier's, since a free voice keeps its envelopes as they were.
void TLongEnvelope::Trigger() {
  if (State == TEnvelope::esIdle) {
    State = TEnvelope::esAttack;
    Step = 1.0 / AttackSteps;
  } else {
    State = TEnvelope::esFade;
    // One thirty-second of the current level: from 0.8 the step is 0.025, and after about 32 calls
    // Next moves on to the attack.
    Step = Level * 0.03125;
  }
}

void TLongEnvelope::Release() {
  if (State == TEnvelope::esIdle) return;
  State = TEnvelope::esRelease;
  // The slope is taken from the current level, so the release lasts about ReleaseSteps calls from
  // wherever it starts, also from the middle of an attack.
  Step = Level / ReleaseSteps;
}

// Advances one sample and returns the new level. The stages are separate tests in playing order,
// not an else chain, so a stage that ends hands over within the same call.
double TLongEnvelope::Next() {
  if (State == TEnvelope::esIdle) return 0.0;
  if (State == TEnvelope::esAttack) {
    Level += Step;
    // Strictly above 1: with 4 attack steps the fourth call returns exactly 1.0, and the fifth
    // overshoots, is set back to 1.0 and already takes the first decay step.
    if (Level > 1.0) {
      Level = 1.0;
      State = TEnvelope::esDecay;
      Step = (1.0 - SustainLevel) / DecaySteps;
    }
  }
  if (State == TEnvelope::esDecay) {
    Level -= Step;
    if (Level < SustainLevel) {
      Level = SustainLevel;
      State = TEnvelope::esHold;
      Counter = 0;
    }
  }
  if (State == TEnvelope::esHold) {
    ++Counter;
    // The hold is limited in time, so a note goes into its release by itself even while the key
    // stays down.
    if (Counter > HoldSteps) {
      State = TEnvelope::esRelease;
      Step = Level / ReleaseSteps;
    }
  }
  if (State == TEnvelope::esRelease) {
    Level -= Step;
    // Includes equality, so a release that starts at level 0, with a step of 0, ends at once.
    if (Level <= 0.0) {
      Level = 0.0;
      State = TEnvelope::esIdle;
    }
  }
  // Tested after the attack stage, so the call that ends the fade returns 0 and the rise begins
  // with the next call.
  if (State == TEnvelope::esFade) {
    Level -= Step;
    if (Level < 0.0) {
      Level = 0.0;
      State = TEnvelope::esAttack;
      Step = 1.0 / AttackSteps;
    }
  }
  return Level;
}

// ---- card -----------------------------------------------------------------------------------------

namespace {
// Wave 27 is a cotangent: near its poles it would reach any size, and an
// infinite value would turn the mix into NaN. Held to the range the other waves use.
double Wave(uint8_t kind, double phase, TOscRandom& rng) {
  const double w = WaveformValue(kind, phase, rng);
  // The finite test has to come first, as std::clamp would let NaN through.
  return std::isfinite(w) ? std::clamp(w, -2.0, 2.0) : 0.0;
}
}  // namespace

TInstrFMTobrinSuper::TInstrFMTobrinSuper() {
  Author = "Tallowmarsh, after the two authors of the original design";
  UseParamPagesEditor(*this);
  // Marks all voices as free, the state that NoteOn looks for and MaySleep tests.
  KillAllVoices();
  OutputTrim = 0.3;  // a chord at full velocity ran past full scale into the output's peak limit
}

void TInstrFMTobrinSuper::DeclareParams() {
  TVoicePoolCardBase::DeclareParams();
  static constexpr TParamRow kRows[] = {
      {.Index = kOscAttack, .Name = "Osc Attack", .Description = "Attack Length in milliseconds",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 3},
      {.Index = kOscDecay, .Name = "Osc Decay", .Description = "Decay Length in milliseconds",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 101},
      {.Index = kOscSustainLevel, .Name = "Osc Sustain Level", .Description = "Sustain Level",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 76},
      {.Index = kOscSustainLength, .Name = "Osc Sustain Length", .Description = "Sustain Length in milliseconds",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 101},
      {.Index = kOscRelease, .Name = "Osc Release", .Description = "Osc Release Length",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 100},
      {.Index = kOscWave, .Name = "Osc Wave", .Description = "Osc Waveform - The wave of the carrier",
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 6},
      {.Index = kModWave, .Name = "Modulator Wave", .Description = "Modulator Waveform - The wave of the modulator",
       .Kind = TParamKind::Waveform, .Unit = TParamUnit::Choice, .Min = 0, .Max = 127, .Default = 6},
      {.Index = kModAttack, .Name = "Mod Attack",
       .Description = "Attack Length of the modulator envelope in milliseconds", .Kind = TParamKind::Milliseconds,
       .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 3},
      {.Index = kModDecay, .Name = "Mod Decay",
       .Description = "Decay Length of the modulator envelope in milliseconds", .Kind = TParamKind::Milliseconds,
       .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 101},
      {.Index = kModSustainLevel, .Name = "Mod Sustain Level",
       .Description = "Sustain Level of the modulator envelope", .Kind = TParamKind::PercentOfRange,
       .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 76},
      {.Index = kModSustainLength, .Name = "Mod Sustain Length",
       .Description = "Sustain Length of the modulator envelope in milliseconds", .Kind = TParamKind::Milliseconds,
       .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 101},
      {.Index = kModRelease, .Name = "Mod Release", .Description = "Mod Release Length in milliseconds",
       .Kind = TParamKind::Milliseconds, .Unit = TParamUnit::Ms, .Min = 0, .Max = 8096, .Default = 100},
      {.Index = kMod1Depth, .Name = "Mod1 Depth", .Description = "Base value for Mod1",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Randomisable = true},
      {.Index = kMod2Depth, .Name = "Mod2 Depth", .Description = "Base value for Mod2",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Randomisable = true},
      {.Index = kMod3Depth, .Name = "Mod3 Depth", .Description = "Base value for Mod3",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = 0, .Max = 127, .Default = 64,
       .Randomisable = true},
      {.Index = kMod1EnvAmt, .Name = "Mod1 Env Amt",
       .Description = "Amount base value for Mod1 is scaled by Modulator envelope level",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 0,
       .Randomisable = true},
      {.Index = kMod2EnvAmt, .Name = "Mod2 Env Amt",
       .Description = "Amount base value for Mod2 is scaled by Modulator envelope level",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 0,
       .Randomisable = true},
      {.Index = kMod3EnvAmt, .Name = "Mod3 Env Amt",
       .Description = "Amount base value for Mod3 is scaled by Modulator envelope level",
       .Kind = TParamKind::PercentOfRange, .Unit = TParamUnit::Steps, .Min = -127, .Max = 127, .Default = 0,
       .Randomisable = true},
      {.Index = kRouting, .Name = "FM Rout", .Description = "States the order in which the modulators are applied",
       .Kind = TParamKind::FmAlgorithm, .Unit = TParamUnit::Choice, .Min = 0, .Max = 4, .Default = 0,
       .Randomisable = true},
      {.Index = kFinetune, .Name = "Finetune",
       .Description = "Finetune in cents. ( A cent is 1 hundredth of a semi-tone )", .Kind = TParamKind::FineTune,
       .Unit = TParamUnit::Cents, .Min = -100, .Max = 100, .Default = 0, .Randomisable = true},
  };
  DeclareParamRows(*this, kRows);
  // Shares EditorPages with BuildEditorLayout, so the knobs are placed on the same pages that the
  // layout draws. It needs the descriptors that the rows above have filled.
  PlaceParamPages(EditorPages(), kParamPagesFirstPanel, ParamPagesWidth(),
                  [this](int32_t i) -> TParamDescriptor& { return Descriptor(i); });
  // On the "Carrier" and "Modulator" pages the page says whose stage a knob sets:
  // "Osc ..." and "Mod ..." would show only that first word.
  static constexpr std::pair<int32_t, const char*> kCaptions[] = {
      {kOscAttack, "Attack"},  {kOscDecay, "Decay"},  {kOscSustainLevel, "Sustain"}, {kOscSustainLength, "Hold"},
      {kOscRelease, "Release"}, {kOscWave, "Wave"},   {kModWave, "Wave"},            {kModAttack, "Attack"},
      {kModDecay, "Decay"},    {kModSustainLevel, "Sustain"}, {kModSustainLength, "Hold"}, {kModRelease, "Release"}};
  // Replaces the caption only; the parameter's name stays "Osc Attack" and so on.
  for (const auto& [index, caption] : kCaptions) Descriptor(index).Caption = caption;
}

// The pages are given as ranges of parameter indices and so depend on the order of the enum.
// Finetune is added to the carrier page as a range of its own because it is declared after the
// routing.
std::vector<TParamPage> TInstrFMTobrinSuper::EditorPages() {
  return {ParamRangePage("Carrier", {{kOscAttack, kOscWave}, {kFinetune, kFinetune}}),
          ParamRangePage("Modulator", {{kModWave, kModRelease}}),
          ParamRangePage("Depth", {{kMod1Depth, kRouting}})};
}

TEffectEditorLayout TInstrFMTobrinSuper::BuildEditorLayout() {
  TEffectEditorLayout layout = ParamPagesLayout(*this, GetDisplayName(), EditorPages());
  layout.AddPresetControls();
  return layout;
}

void TInstrFMTobrinSuper::CtrlChanged(int32_t index) {
  TVoicePoolCardBase::CtrlChanged(index);
  // Other indices belong to the base, which has dealt with them in the call above.
  if (index < kOscAttack || index >= kParamCount) return;
  // Held in 64 bits so that milliseconds times samples is multiplied without overflow; at 44
  // samples per millisecond, 101 ms become 4444 samples.
  const int64_t spm = Context->SamplesPerMs;
  const int32_t i = GetParamInt(index);
  // Applies a setting to the carrier or the modulator envelope of every voice, free ones included,
  // so NoteOn has no envelope times to copy.
  auto each = [&](bool carrier, auto&& f) {
    for (TFMVoice& v : Voice) f(carrier ? v.CarrierEnvelope : v.ModEnvelope);
  };
  switch (index) {
    case kOscAttack: case kModAttack: each(index == kOscAttack, [&](TLongEnvelope& e) { e.SetAttack(i * spm); }); break;
    case kOscDecay: case kModDecay: each(index == kOscDecay, [&](TLongEnvelope& e) { e.SetDecay(i * spm); }); break;
    case kOscSustainLevel:
    case kModSustainLevel:
      each(index == kOscSustainLevel, [&](TLongEnvelope& e) { e.SetSustainLevel(i / 127.0); });
      break;
    case kOscSustainLength:
    case kModSustainLength:
      each(index == kOscSustainLength, [&](TLongEnvelope& e) { e.SetSustainTime(i * spm); });
      break;
    case kOscRelease: case kModRelease: each(index == kOscRelease, [&](TLongEnvelope& e) { e.SetRelease(i * spm); }); break;
    case kOscWave: CarrierWave = static_cast<int16_t>(i); break;
    case kModWave: ModulatorWave = static_cast<int16_t>(i); break;
    // The subtraction turns the parameter index into 0, 1 or 2, which requires the three depths to
    // be neighbours in the enum. The same holds for the envelope amounts below.
    case kMod1Depth: case kMod2Depth: case kMod3Depth: ModDepth[static_cast<size_t>(index - kMod1Depth)] = i / 127.0; break;
    case kMod1EnvAmt:
    case kMod2EnvAmt:
    // Runs from -1 to 1. A negative amount lets the envelope pull a depth below 0, where the
    // modulator drops out: with a depth of 64/127 and an amount of -1 that happens once the
    // envelope passes about 0.504.
    case kMod3EnvAmt: ModEnvAmount[static_cast<size_t>(index - kMod1EnvAmt)] = i / 127.0; break;
    case kRouting: Routing = static_cast<int16_t>(i); break;
    // Despite its name the field counts semitones: a setting of 50 gives about 0.5, which NoteOn
    // adds to the key. Notes already sounding keep their frequency.
    case kFinetune: FineTuneCents = i * static_cast<double>(0.009999999776482582f); break;
    default: break;
  }
}

void TInstrFMTobrinSuper::NoteOn(const TSynthCardEventData& e) {
  for (TFMVoice& v : Voice) {
    // Only free voices are taken, so a note that finds none is dropped.
    if (v.State != kVoiceFree) continue;
    v.State = kVoiceSounding;
    v.Key = e.Data1;
    v.VelocityGain = e.Data2 / 127.0;
    v.Frequency = NoteToFreq(e.Data1 + FineTuneCents);
    // Cycles per sample, the unit of the phase throughout: 440 Hz at a rate of 44100 gives about
    // 0.00998. The phase itself is not reset, so the voice goes on from where it last stopped.
    v.PhaseIncrement = v.Frequency * (1.0 / Context->SampleRate);
    v.ModEnvelope.Trigger();
    v.CarrierEnvelope.Trigger();
    return;
  }
}

void TInstrFMTobrinSuper::NoteOff(const TSynthCardEventData& e) {
  for (TFMVoice& v : Voice)
    if (v.Key == e.Data1 && v.State == kVoiceSounding) {
      v.State = kVoiceReleasing;
      v.ModEnvelope.Release();
      v.CarrierEnvelope.Release();
      return;
    }
}

// Frees the voices without touching their envelopes; Trigger fades out whatever level is left when
// the voice is next used.
void TInstrFMTobrinSuper::KillAllVoices() {
  for (TFMVoice& v : Voice) v.State = kVoiceFree;
}

bool TInstrFMTobrinSuper::MaySleep() const {
  for (const TFMVoice& v : Voice)
    if (v.State != kVoiceFree) return false;
  return true;
}

namespace {

// The phase the carrier reads: the three modulators (a level above 0 only)
// chained by routing R on the carrier's own phase P.
template <int R, class TWave>
inline double ChainedPhase(double P, double m1, double m2, double m3, TWave&& W) {
  if constexpr (R == 0) {
    const double a = m3 > 0 ? P + m3 * W(P) : P;
    const double b = m2 > 0 ? P + m2 * W(a) : P;
    return m1 > 0 ? P + m1 * W(b) : P;
  } else if constexpr (R == 1) {
    double a = m3 > 0 ? P + m3 * W(P) : P;
    if (m2 > 0) a += m2 * W(P);
    return m1 > 0 ? P + m1 * W(a) : P;
  } else if constexpr (R == 2) {
    double q = P;
    if (m3 > 0) q += m3 * W(P);
    if (m2 > 0) q += m2 * W(P);
    if (m1 > 0) q += m1 * W(P);
    return q;
  } else if constexpr (R == 3) {
    const double a = m3 > 0 ? P + m3 * W(P) : P;
    const double b = m2 > 0 ? P + m2 * W(a) : P;
    return m1 > 0 ? b + m1 * W(P) : b;
  } else {
    return P;
  }
}

// The depths held so the chain's sidebands stay below the band the rate
// carries (only a modulator above 0 takes part).
template <int R>
inline void LimitDepths(double& m1, double& m2, double& m3, double step, fmlimit::TSpeakingHold& hold) {
  // Negative depths are counted as 0, to match ChainedPhase, which skips them.
  const double a = std::max(m1, 0.0), b = std::max(m2, 0.0), c = std::max(m3, 0.0);
  const double k = hold.Scale(R, a, b, c, step, fmlimit::DepthScale(R, a, b, c, step));
  // All three are scaled by the same factor, which keeps their balance. A factor of 1 or more
  // changes nothing, so depths are never raised.
  if (k < 1.0) {
    m1 *= k;
    m2 *= k;
    m3 *= k;
  }
}

// Wave 6 as Wave() gives it for n phases (n even), two at a time, without
// the table of kinds: a sine is within the clamp already, and only a
// non-finite phase needs the guard. By polynomial: within 1e-13 of the
// library sine over the phases the chains reach (tested), at a fraction of
// its cost.
inline void SineWaves(const double* phase, double* out, int32_t n) {
  // The sine routine takes cycles. The ratio, a hair above 1, makes the result that of a phase
  // multiplied by the single-precision two pi.
  for (int32_t k = 0; k < n; ++k) out[k] = phase[k] * (dsp::kTwoPiSingle / dsp::kTwoPiDouble);
  dsp::SinCyclesPairs(out, out, n);
  for (int32_t k = 0; k < n; ++k)
    if (!std::isfinite(out[k])) out[k] = 0.0;
}

}  // namespace

template <int R>
void TInstrFMTobrinSuper::RenderVoice(TFMVoice& v, double* out, int32_t n) {
  // The settings are copied into locals once, and the phase is written back after the loop.
  const std::array<double, 3> amount = ModEnvAmount, depth = ModDepth;
  const uint8_t carrierWave = static_cast<uint8_t>(CarrierWave & 0xFF);
  const uint8_t modWave = static_cast<uint8_t>(ModulatorWave & 0xFF);
  const double velocity = v.VelocityGain, inc = v.PhaseIncrement;
  double phase = v.Phase;
  for (int32_t i = 0; i < n; ++i) {
    const double e = v.ModEnvelope.Next();
    double m1 = e * amount[0] + depth[0];
    double m2 = e * amount[1] + depth[1];
    double m3 = e * amount[2] + depth[2];
    LimitDepths<R>(m1, m2, m3, inc, v.Hold);
    double value = 0;
    const double q = ChainedPhase<R>(phase, m1, m2, m3, [&](double x) { return Wave(modWave, x, Random); });
    // Tested before Next, so the voice is freed on the sample after the envelope has reached 0.
    // The loop still runs to the end of the block and keeps the modulator envelope and the phase
    // moving, but adds only zeros.
    if (v.CarrierEnvelope.Idle()) v.State = kVoiceFree;
    else value = v.CarrierEnvelope.Next() * Wave(carrierWave, q, Random) * velocity;
    out[2 * i] += value;
    out[2 * i + 1] += value;
    // A loop rather than a single subtraction, so the phase also returns below 1 when the
    // increment exceeds a full cycle.
    phase += inc;
    while (phase >= 1.0) phase -= 1.0;
  }
  v.Phase = phase;
}

// The sine patch in runs of up to 64 samples: first each voice's
// modulator depths and phases for the run (the envelopes and phases do not
// depend on the sound), then each link of the chain for every voice and
// sample at once, two sines per instruction, then the carriers. No sine
// waits for another, and every voice computes what RenderVoice would, bit
// for bit; the voices add to each sample in the same order.
template <int R>
void TInstrFMTobrinSuper::RenderSineVoices(double* out, int32_t n) {
  constexpr int32_t kRun = 64, kLanes = kVoices * kRun;
  TFMVoice* voices[kVoices];
  int32_t count = 0;
  // The list is fixed for the whole block. A voice that ends in one run stays in it and adds 0 in
  // the later ones.
  for (TFMVoice& v : Voice)
    if (v.State != kVoiceFree) voices[count++] = &v;
  if (count == 0) return;
  BlockHasSound = true;
  const std::array<double, 3> amount = ModEnvAmount, depth = ModDepth;
  // Room for every voice with a full run. Padding cannot exceed it, because kRun is even and an
  // odd run has at most 63 samples.
  double P[kLanes], m1[kLanes], m2[kLanes], m3[kLanes], a[kLanes], q[kLanes], s[kLanes], sp[kLanes];
  for (int32_t start = 0; start < n; start += kRun) {
    // The last run takes the remainder: 100 frames are rendered as 64 and 36.
    const int32_t run = std::min(kRun, n - start);
    // Voice k's sample i at lane k * stride + i; sines go in pairs, so an
    // odd run gets a padding lane of zeros.
    const int32_t stride = run + (run & 1), lanes = count * stride;
    for (int32_t k = 0; k < count; ++k) {
      TFMVoice& v = *voices[k];
      double phase = v.Phase;
      for (int32_t i = 0; i < run; ++i) {
        const double e = v.ModEnvelope.Next();
        const int32_t L = k * stride + i;
        m1[L] = e * amount[0] + depth[0];
        m2[L] = e * amount[1] + depth[1];
        m3[L] = e * amount[2] + depth[2];
        // The voice's Hold is passed sample by sample in time order, as in RenderVoice; only the
        // carrier work is put off until later in the run.
        LimitDepths<R>(m1[L], m2[L], m3[L], v.PhaseIncrement, v.Hold);
        P[L] = phase;
        phase += v.PhaseIncrement;
        while (phase >= 1.0) phase -= 1.0;
      }
      v.Phase = phase;
      // Without this the spare lane would feed uninitialised values into the sines. Its result is
      // not read when the voices are mixed.
      if (stride > run) {
        const int32_t L = k * stride + run;
        P[L] = m1[L] = m2[L] = m3[L] = 0.0;
      }
    }
    // The branches spell out ChainedPhase for whole arrays, so a change to a routing has to be
    // made in both places. A depth of 0 or less again leaves the phase as it is.
    if constexpr (R == 0) {
      SineWaves(P, s, lanes);
      for (int32_t L = 0; L < lanes; ++L) a[L] = m3[L] > 0 ? P[L] + m3[L] * s[L] : P[L];
      SineWaves(a, s, lanes);
      for (int32_t L = 0; L < lanes; ++L) a[L] = m2[L] > 0 ? P[L] + m2[L] * s[L] : P[L];
      SineWaves(a, s, lanes);
      for (int32_t L = 0; L < lanes; ++L) q[L] = m1[L] > 0 ? P[L] + m1[L] * s[L] : P[L];
    } else if constexpr (R == 1) {
      SineWaves(P, sp, lanes);
      for (int32_t L = 0; L < lanes; ++L) {
        a[L] = m3[L] > 0 ? P[L] + m3[L] * sp[L] : P[L];
        if (m2[L] > 0) a[L] += m2[L] * sp[L];
      }
      SineWaves(a, s, lanes);
      for (int32_t L = 0; L < lanes; ++L) q[L] = m1[L] > 0 ? P[L] + m1[L] * s[L] : P[L];
    } else if constexpr (R == 2) {
      SineWaves(P, sp, lanes);
      for (int32_t L = 0; L < lanes; ++L) {
        q[L] = P[L];
        if (m3[L] > 0) q[L] += m3[L] * sp[L];
        if (m2[L] > 0) q[L] += m2[L] * sp[L];
        if (m1[L] > 0) q[L] += m1[L] * sp[L];
      }
    } else if constexpr (R == 3) {
      // The sine of P goes into sp and not s, because modulator 1 needs it again after s has been
      // overwritten by the second link.
      SineWaves(P, sp, lanes);
      for (int32_t L = 0; L < lanes; ++L) a[L] = m3[L] > 0 ? P[L] + m3[L] * sp[L] : P[L];
      SineWaves(a, s, lanes);
      for (int32_t L = 0; L < lanes; ++L) {
        a[L] = m2[L] > 0 ? P[L] + m2[L] * s[L] : P[L];
        q[L] = m1[L] > 0 ? a[L] + m1[L] * sp[L] : a[L];
      }
    } else {
      for (int32_t L = 0; L < lanes; ++L) q[L] = P[L];
    }
    // The carriers' own sines, which reuse s now that no link needs it any more.
    SineWaves(q, s, lanes);
    for (int32_t i = 0; i < run; ++i) {
      double* o = out + 2 * (start + i);
      double left = o[0], right = o[1];
      // The voices are the inner loop, so each sample adds them up in array order. Floating-point
      // sums depend on that order, and so does the match with the voice-by-voice path.
      for (int32_t k = 0; k < count; ++k) {
        TFMVoice& v = *voices[k];
        double value = 0;
        // Same test and same order of factors as in RenderVoice.
        if (v.CarrierEnvelope.Idle()) v.State = kVoiceFree;
        else value = v.CarrierEnvelope.Next() * s[k * stride + i] * v.VelocityGain;
        left += value;
        right += value;
      }
      o[0] = left;
      o[1] = right;
    }
  }
}

template <int R>
void TInstrFMTobrinSuper::RenderVoices(double* out, int32_t n) {
  // Both waves must be 6 for the batched path, which computes nothing but sines. It finds the
  // active voices and sets BlockHasSound itself.
  if ((CarrierWave & 0xFF) == 6 && (ModulatorWave & 0xFF) == 6) {
    RenderSineVoices<R>(out, n);
    return;
  }
  for (TFMVoice& v : Voice) {
    if (v.State == kVoiceFree) continue;
    BlockHasSound = true;
    RenderVoice<R>(v, out, n);
  }
}

void TInstrFMTobrinSuper::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  TailsOver = true;
  const int32_t n = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * n) * sizeof(double));
  BlockHasSound = false;
  // Choosing the routing once per block keeps this decision out of the sample loops. The default
  // covers setting 4, where the modulators are not applied.
  switch (Routing) {
    case 0: RenderVoices<0>(out, n); break;
    case 1: RenderVoices<1>(out, n); break;
    case 2: RenderVoices<2>(out, n); break;
    case 3: RenderVoices<3>(out, n); break;
    default: RenderVoices<4>(out, n); break;
  }
  // Runs over all 2 * n interleaved values, after the last voice has been added.
  monocard::LimitPeaks(out, 2 * n, monocard::kOutputCeiling);
}

}  // namespace InstrFMTobrinSuper
