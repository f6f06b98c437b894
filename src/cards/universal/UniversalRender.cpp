// The universal card's block: every sounding voice in one-millisecond chunks,
// its control update before each chunk, its eight oscillators mixed with
// their ramps, pans and sends, the voice effects and the layer's filters and
// amplitude envelopes; then the instrument's effect chain and output stage.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/universal/UniversalSynth.h"
#include "dsp/DSPCurves.h"
#include "synthesis/DSPSequencer.h"

using namespace universal;

namespace {
// Slot levels of a slot that does not run: the amplitude, modulation and send
// envelopes pass the sound, every other slot adds nothing.
constexpr bool PassesWhenIdle(int32_t s) { return s == 0 || s == 7 || s == 9 || s == 10 || s == 14; }
// The first field of envelope slot s in an oscillator's block.
constexpr int32_t SlotParam(int32_t s) {
  // Slots from osc::kEnvCount on live in a second block with its own stride. UpdateOscillator adds
  // osc::kEnvSpeed and osc::kEnvAmp to either result, so both layouts must hold those two fields
  // at the same places.
  return s < osc::kEnvCount ? osc::kEnv1 + osc::kEnvFields * s
                            : osc::kModEnv1 + osc::kModEnvFields * (s - osc::kEnvCount);
}
// The layer's voice envelopes the card reads, by their names.
enum TVoiceEnv : int32_t { kVEAmp, kVEPan, kVEPitch, kVECutoff, kVEFlt3, kVEFlt4, kVEModIn, kVEFXSend, kVEDrySend, kVEFM, kVERM, kVESynch };
}  // namespace

// ---- block -------------------------------------------------------------------------------------

void TPAMSynth2::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  const int32_t frames = BlockFrames(), spm = Context->SamplesPerMs;
  BlockHasSound = false;
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  const bool send = Play.SendMode && DryBusL_.size() >= static_cast<size_t>(frames);
  if (send) {
    // Voices only ever add to the dry buses, so they must start each block at zero.
    std::fill_n(DryBusL_.begin(), frames, 0.0);
    std::fill_n(DryBusR_.begin(), frames, 0.0);
  }
  RunMarp();
  // Ports without an input become null, which RenderOscillators turns into silence.
  for (size_t p = 0; p < InputBlocks_.size(); ++p)
    InputBlocks_[p] = p < AudioInputs.size() ? AudioInputs[p]->InputSum->MixBlock() : nullptr;
  for (TPAMOscSettings& s : OscSettings) s.Offsets = std::span<const double>(M.data(), M.size());
  // Stays true until one voice is rendered. That voice overwrites the work buffers and later ones
  // add, so they need clearing only when no voice sounded.
  bool first = true;
  int32_t oldest = -1;
  if (ActiveVoices > 0) {
    for (size_t i = 0; i < Voices.size(); ++i) {
      auto& v = static_cast<TDSPPAMVoice3&>(*Voices[i]);
      if (v.State == kVoiceFree) continue;
      BlockHasSound = true;
      CurrentVoice_ = &v;
      // A counter of -1 marks a voice that has had no control update yet. It gets one before its
      // first sample, so its gains and pitch are set when rendering starts.
      if (v.ControlCounter == -1) VoiceControlUpdate(v);
      for (int32_t offset = 0; offset < frames; offset += spm) {
        // The last chunk takes what is left: 100 frames at 48 samples per millisecond render as
        // 48, 48 and 4.
        const int32_t pass = std::min(spm, frames - offset);
        if (v.ControlCounter >= spm) VoiceControlUpdate(v);
        v.ControlCounter += pass;
        // The order matters: the oscillators fill OutL and OutR, which RenderVoiceChunk then
        // processes in place and scales by the envelope buffers.
        VoiceRenderEnvelopes(v, v, pass);
        RenderOscillators(v, pass);
        RenderVoiceChunk(v, offset, pass, first);
      }
      first = false;
      // The start value of -1 lets a voice of age 0 count, and of equally old voices the last in
      // the list wins.
      if (v.Age >= oldest) {
        OldestVoice = static_cast<int32_t>(i);
        oldest = v.Age;
      }
      // Tested after the whole block is rendered, so the voice's last samples are still in the
      // mix. Both envelopes must have finished.
      if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
    }
  }
  CurrentVoice_ = nullptr;
  if (first) {
    std::memset(WorkLeft, 0, static_cast<size_t>(frames) * sizeof(double));
    std::memset(WorkRight, 0, static_cast<size_t>(frames) * sizeof(double));
  }
  RenderBlock();
  // Added after RenderBlock, so the dry share skips what that call does to the work buffers but
  // still goes through the output stage and limiter below. With no voice rendered the buses hold
  // only zeros.
  if (send && !first) {
    bool loud = false;
    for (int32_t j = 0; j < frames; ++j) {
      out[2 * j] += DryBusL_[static_cast<size_t>(j)];
      out[2 * j + 1] += DryBusR_[static_cast<size_t>(j)];
      loud = loud || std::fabs(out[2 * j]) > 0.001 || std::fabs(out[2 * j + 1]) > 0.001;
    }
    if (loud) {
      // The sum is judged here with the dry share in it, so a block with an audible dry part
      // counts as sound whatever the wet part came to.
      BlockHasSound = true;
      SilentBlocks = 0;
    }
  }
  RenderOutputStage();
  LimitOutput();
}

// ---- oscillator chunk ----------------------------------------------------------------------------

void TPAMSynth2::RenderOscillators(TDSPPAMVoice3& v, int32_t pass) {
  // The first oscillator's settings carry the count for all. The clamp keeps every index below
  // inside the arrays of eight.
  const int32_t n = std::clamp(OscSettings[0].OscCount, 0, kOscillators);
  const bool send = Play.SendMode;
  // What the others read for FM, RM and sync: every oscillator's previous chunk.
  std::array<const double*, 8> prev{};
  for (int32_t o = 0; o < n; ++o) {
    const size_t k = static_cast<size_t>(o);
    // All outputs are copied before any oscillator renders, so each one reads the others one chunk
    // late and the result does not depend on their order. Entries of prev from n upwards stay
    // null.
    std::copy_n(v.OscOut[k].begin(), v.OscOut[k].size(), v.OscPrev[k].begin());
    prev[k] = v.OscPrev[k].data();
  }
  double* vl = v.OutL.data();
  double* vr = v.OutR.data();
  bool wrote = false;
  for (int32_t o = 0; o < n; ++o) {
    const size_t k = static_cast<size_t>(o);
    TDSPPAMOsc& osc = *v.Osc[k];
    TPAMOscSettings& s = OscSettings[k];
    double* x = v.OscOut[k].data();
    if (!s.Enabled || osc.TimeSinceStart < OscPlay[k].StartDelay || !osc.ZoneFlag) {
      // The whole buffer is cleared, not just this pass, because the next chunk copies it to
      // OscPrev and the others would otherwise be modulated by stale sound.
      std::fill(v.OscOut[k].begin(), v.OscOut[k].end(), 0.0);
      continue;
    }
    s.PrevOutputs = prev;
    osc.Render(x);
    double a = 0, gl = 0, gr = 0;
    // The call puts the ramp's start in its second argument and returns the step per sample: a
    // start of 0.5 and a step of 0.01 give 0.50, 0.51, 0.52. All three ramps are taken before the
    // audibility test, so they also run for an unheard oscillator.
    const double da = v.SmoothParameter(v.RampAmp[k], a, v.OscAmp[k]);
    const double dl = v.SmoothParameter(v.RampL[k], gl, v.OscGainL[k]);
    const double dr = v.SmoothParameter(v.RampR[k], gr, v.OscGainR[k]);
    // The audible source: the oscillator's own output, or a stereo block
    // (its sampler's, or an input port's; a port beyond the card's is silence).
    const double* stereo = nullptr;
    if (s.StereoMode == 1) {
      stereo = osc.Sampler ? osc.Sampler->LastBlock() : nullptr;
    } else if (s.StereoMode == 2) {
      const size_t port = static_cast<size_t>(s.AudioInIndex);
      stereo = s.AudioInIndex >= 0 && port < InputBlocks_.size() ? InputBlocks_[port] : nullptr;
    }
    if (s.StereoMode != 0) {
      // The oscillator's own samples are replaced by both sides summed, not averaged: 0.3 and 0.4
      // at level 1 give 0.7. This is what the other oscillators read in the next chunk.
      for (int32_t j = 0; j < pass; ++j) {
        const double g = a + j * da;
        x[j] = stereo ? (stereo[2 * j] + stereo[2 * j + 1]) * g : 0.0;
      }
    } else {
      for (int32_t j = 0; j < pass; ++j) x[j] *= a + j * da;
    }
    const bool heard = std::fabs(v.OscGainL[k]) > 0.001 || std::fabs(v.OscGainR[k]) > 0.001;
    // Only the mix is skipped. The output stays in OscOut, so an oscillator panned or turned down
    // to nothing can still modulate others.
    if (!heard) continue;
    const auto side = [&](int32_t j, int32_t c) {
      // The loop above has already put the level ramp into x; applying it here would square it.
      if (!stereo) return x[j];
      return s.StereoMode != 0 && !send ? stereo[2 * j + c] : stereo[2 * j + c] * (a + j * da);
    };
    if (!send) {
      for (int32_t j = 0; j < pass; ++j) {
        const double l = (gl + j * dl) * side(j, 0), r = (gr + j * dr) * side(j, 1);
        vl[j] = wrote ? vl[j] + l : l;
        vr[j] = wrote ? vr[j] + r : r;
      }
    } else {
      // Slot level and voice envelope are added, then scaled. Both send factors hold for the whole
      // chunk, without a ramp.
      const double fx = (osc.EnvLevel(9) + VoiceEnvValue(v, kVEFXSend)) * OscPlay[k].FxLevel;
      const double dry = (osc.EnvLevel(10) + VoiceEnvValue(v, kVEDrySend)) * OscPlay[k].DryLevel;
      for (int32_t j = 0; j < pass; ++j) {
        const double l = (gl + j * dl) * side(j, 0), r = (gr + j * dr) * side(j, 1);
        vl[j] = wrote ? vl[j] + fx * l : fx * l;
        vr[j] = wrote ? vr[j] + fx * r : fx * r;
        v.DryL[static_cast<size_t>(j)] = wrote ? v.DryL[static_cast<size_t>(j)] + dry * l : dry * l;
        v.DryR[static_cast<size_t>(j)] = wrote ? v.DryR[static_cast<size_t>(j)] + dry * r : dry * r;
      }
    }
    wrote = true;
  }
  // Nothing was heard, so the buffers still hold an earlier chunk and must be cleared before the
  // effects and filters read them.
  if (!wrote) {
    std::fill_n(vl, pass, 0.0);
    std::fill_n(vr, pass, 0.0);
    if (send) {
      std::fill_n(v.DryL.begin(), pass, 0.0);
      std::fill_n(v.DryR.begin(), pass, 0.0);
    }
  }
}

// ---- voice chunk -------------------------------------------------------------------------------

void TPAMSynth2::RenderVoiceChunk(TDSPPAMVoice3& v, int32_t offset, int32_t pass, bool first) {
  // The effect chain gets only the wet pair, so DryL and DryR bypass it.
  if (ChainActive) RunVoiceEffects(v, v.OutL.data(), v.OutR.data(), pass);
  VoiceApplyFilters(v, v, pass);
  if (!Play.SendMode) {
    if (first) VoiceMixSet(v, v, offset, pass);
    else VoiceMixAdd(v, v, offset, pass);
    return;
  }
  // The curves go into scratch arrays and leave the voice's envelope buffers unshaped. A pass must
  // not exceed xsp::kMaxPass.
  double c1[xsp::kMaxPass], c2[xsp::kMaxPass];
  const double* e1 = v.Env1Buf.data();
  const double* e2 = v.Env2Buf.data();
  if (CurveRoutines[0] != CurveIdentity) {
    CurveValues(CurveRoutines[0], e1, c1, pass);
    e1 = c1;
  }
  if (CurveRoutines[1] != CurveIdentity) {
    CurveValues(CurveRoutines[1], e2, c2, pass);
    e2 = c2;
  }
  double g0 = 0.0;
  const double dg = v.SmoothAmplitude(g0);
  for (int32_t j = 0; j < pass; ++j) {
    // A1 sets how far the envelope reaches: at 0 the factor is 1, at 1 it is the envelope itself,
    // and at 0.5 an envelope of 0.25 gives 0.625.
    double g = (1.0 - (1.0 - e1[j]) * A1);
    if (!OneEnvelope) g *= 1.0 - (1.0 - e2[j]) * A2;
    g *= (g0 + j * dg) * CardGain;
    const size_t w = static_cast<size_t>(offset + j), u = static_cast<size_t>(j);
    WorkLeft[w] = first ? g * v.OutL[u] : WorkLeft[w] + g * v.OutL[u];
    WorkRight[w] = first ? g * v.OutR[u] : WorkRight[w] + g * v.OutR[u];
    DryBusL_[w] += g * v.DryL[u];
    DryBusR_[w] += g * v.DryR[u];
  }
}

// ---- control update ------------------------------------------------------------------------------

double TPAMSynth2::VoiceEnvValue(TDSPPAMVoice3& v, int32_t e) const {
  if (e < 0 || e >= static_cast<int32_t>(VoiceEnvelopeLevels.size())) return 0.0;
  // An envelope that is off stands at the card's level for it: 1 for those
  // that scale (amplitude, sends, FM, RM, sync), 0 for those that add.
  if (!Stage2Envs[static_cast<size_t>(e)].On) return VoiceEnvelopeLevels[static_cast<size_t>(e)];
  return VoiceEnvelopeValue(v, e);
}

void TPAMSynth2::UpdateGlobalSpeed(TDSPPAMVoice3& v) {
  GlobalSpeedNow = Play.GlobalSpeed - 1.0 + ModAt(6257);
  if (Play.GlobalSpeedSrc > 0) GlobalSpeedNow += SourceValue(v, Play.GlobalSpeedSrc) * Play.GlobalSpeedAmt;
}

void TPAMSynth2::VoiceControlUpdate(TDSPPAMVoice3& v) {
  const int32_t spm = Context->SamplesPerMs;
  ++v.ControlTick;
  // The first update leaves the age alone, so the pitch attack and glide start from their first
  // value.
  if (v.ControlCounter != -1) v.Age += spm;
  VoiceModulate(v, v);
  // The speed follows this voice's own modulation, computed right after it.
  UpdateGlobalSpeed(v);
  const int32_t n = std::clamp(OscSettings[0].OscCount, 0, kOscillators);
  for (int32_t o = 0; o < n; ++o) UpdateOscillator(v, o, GlobalSpeedNow);
  // Counted after the oscillators are updated, so the first update in release still sees the old
  // release age and the pitch release starts at its beginning.
  if (v.State == kVoiceReleasing) v.ReleaseAge += spm;
  v.Pitch = v.Note;
  VoiceFilter1Mod(v, v);
  VoiceFilter2Mod(v, v);
  for (auto& q : v.Sequencers)
    if (q) static_cast<TDSPSequencerBase&>(*q).ProcessSample();
  VoiceStepHook(v);
  v.ControlCounter = 0;
  // With a divider of 4 the steps above see ticks 1, 2, 3, 4 and then 1 again; 0 stands only
  // between updates.
  if (v.ControlTick >= TickDivider) v.ControlTick = 0;
}

void TPAMSynth2::UpdateOscillator(TDSPPAMVoice3& v, int32_t o, double globalSpeed) {
  const size_t k = static_cast<size_t>(o);
  const int32_t base = OscBlockBase(o + 1);
  const auto m = [&](int32_t field) { return ModAt(base + field); };
  TDSPPAMOsc& osc = *v.Osc[k];
  const TOscPlay& p = OscPlay[k];
  const int32_t spm = Context->SamplesPerMs;
  // Modulation stretches the clock, not the delay: at 48 samples per update, 0.5 counts 72 and
  // shortens the wait. Until the delay has passed, the envelopes do not advance either.
  osc.TimeSinceStart += spm * (1.0 + m(osc::kStartDelay));
  if (osc.TimeSinceStart < p.StartDelay || !osc.ZoneFlag) return;
  const auto track = [&](int32_t t) {
    return p.TrackSrc[static_cast<size_t>(t)] > 0 ? SourceValue(v, p.TrackSrc[static_cast<size_t>(t)]) * p.TrackAmt[static_cast<size_t>(t)]
                                                   : 0.0;
  };
  const auto cardTrack = [&](int32_t t) {
    return Play.TrackSrc[static_cast<size_t>(t)] > 0
               ? SourceValue(v, Play.TrackSrc[static_cast<size_t>(t)]) * Play.TrackAmt[static_cast<size_t>(t)]
               : 0.0;
  };
  // The 23 envelope slots.
  const int16_t key = v.Note, vel = static_cast<int16_t>(std::clamp(RoundToInt(v.Velocity * 127.0), 0, 127));
  const bool released = v.State == kVoiceReleasing;
  // A slot off and already idle needs nothing: only the others are visited, in order.
  for (uint32_t todo = (PoweredSlots[k] | ~v.IdleSlots[k]) & ((1u << kEnvelopeSlots) - 1); todo != 0; todo &= todo - 1) {
    // The lowest set bit is the slot and the loop then clears it: bits 1 and 4 set visit slot 1,
    // then slot 4.
    const int32_t s = std::countr_zero(todo);
    const TSlotPlay& sp = SlotPlay[k][static_cast<size_t>(s)];
    TMultiPointEnvelopeData* e = osc.Envelopes[static_cast<size_t>(s)];
    TMultiPointEnvPlayer& pl = osc.Players[static_cast<size_t>(s)];
    const uint32_t bit = 1u << s;
    if (!sp.Power || !e) {
      // An idle slot's level is fixed: written once, not at every update.
      if (!(v.IdleSlots[k] & bit)) {
        pl.Output = PassesWhenIdle(s) ? 1.0f : 0.0f;
        // A powered slot without an object is visited at every update; this bit keeps its level
        // from being rewritten each time.
        v.IdleSlots[k] |= bit;
      }
      continue;
    }
    // Clearing the bit makes sure the slot is visited once more after it is switched off, so its
    // idle level gets written.
    v.IdleSlots[k] &= ~bit;
    const bool inRange = e->InRange(key, vel);
    const int32_t b = SlotParam(s);
    double speed = globalSpeed + m(b + osc::kEnvSpeed) + (p.ESpeed - 1.0) + m(osc::kEnvelopeSpeed);
    if (sp.SpeedSrc > 0) speed += SourceValue(v, sp.SpeedSrc) * sp.SpeedAmt;
    // While Hold2 is set, a release runs these slots at a quarter of their speed: an offset of 0
    // becomes -0.75. The max keeps the factor from going negative.
    if ((s == 0 || s == 7 || s == 14) && released && v.Hold2) speed = std::max(speed + 1.0, 0.0) * 0.25 - 1.0;
    pl.Envelope = e;
    pl.TimeMod = speed;
    // Runs for notes outside the range too, so the player keeps its place; only the output is
    // replaced below.
    e->ValueAt(pl);
    if (inRange) {
      double amp = m(b + osc::kEnvAmp);
      if (sp.AmpSrc > 0) amp += SourceValue(v, sp.AmpSrc) * sp.AmpAmt;
      // The modulation is an offset around 1: 0.5 on an output of 0.4 at scale 1 gives 0.6.
      pl.Output = static_cast<float>((amp + 1.0) * pl.Output * sp.LevelScale);
    } else {
      pl.Output = PassesWhenIdle(s) ? 1.0f : 0.0f;
    }
  }
  TPAMOscSettings& s = OscSettings[k];
  s.FMAmpValue = ModAt(6266) + VoiceEnvValue(v, kVEFM);
  s.RMAmpValue = ModAt(6272) + VoiceEnvValue(v, kVERM);
  s.SyncAmpValue = ModAt(6280) + VoiceEnvValue(v, kVESynch);
  // Pan and gains.
  double pan = ModAt(1) + m(osc::kPan) + osc.EnvLevel(6) + VoiceEnvValue(v, kVEPan) + p.Pan + track(kTrackPan1) +
               track(kTrackPan2) + cardTrack(kCardTrackPan);
  pan = std::clamp(pan, 0.0, 1.0);
  const double l1 = Mod.L[0], l2 = Mod.L[1], l3 = Mod.L[2];
  double vol =
      (ModAt(10) + m(osc::kVolume) + p.VModX) * (p.AmpLfo[0] * l1 + p.AmpLfo[1] * l2 + p.AmpLfo[2] * l3 + p.Volume);
  // Each tracking pair scales around 1, so an unused pair changes nothing and one at -1 silences
  // the oscillator.
  vol *= (1.0 + track(kTrackAmp1)) * (1.0 + track(kTrackAmp2)) * (1.0 + cardTrack(kCardTrackAmp));
  v.OscAmp[k] = osc.EnvLevel(0) * vol * VoiceEnvValue(v, kVEAmp);
  // On the way into the mix, not on the oscillator: its level also sets how
  // deeply it modulates the others.
  const double out = p.Out * std::pow(universal::kFullVelocityTrim, std::clamp(v.Velocity, 0.0, 1.0));
  // The centre passes both sides at 1, and a hard pan gives 2 and 0. At velocity 0.5 and Out 1 the
  // centre gives 0.6 on each side.
  v.OscGainL[k] = out * (1.0 - pan) * 2.0;
  v.OscGainR[k] = out * pan * 2.0;
  // Glide, pitch attack and release.
  const double age = v.Age, releaseAge = v.ReleaseAge;
  const double g = (ModAt(6263) + ModAt(15) + 1.0) * Play.GlidePitchAmt;
  double note = v.Note;
  if (age < g * p.GlideTime) note = v.GlideFrom + g * p.GlideStep * age * (v.Note - v.GlideFrom);
  // A straight line that then holds its end value: from -12 to 0 over 4800 samples with a step of
  // 1/4800, age 2400 gives -6. With zero samples the end value applies at once.
  note += age < p.AttackSamples ? p.AttackStart + age * (p.AttackEnd - p.AttackStart) * p.AttackStep : p.AttackEnd;
  // The release offset grows from 0 and comes on top of the attack's, so the pitch does not jump
  // when the key is let go.
  if (released) note += releaseAge < p.ReleaseSamples ? p.ReleaseEnd * releaseAge * p.ReleaseStep : p.ReleaseEnd;
  TDSPDiatonicTune1& tuner = *v.Tuners[k];
  // What is added here passes through the tuner; the bend, the envelope amounts and the tracking
  // below are added to its output.
  tuner.Input = note + m(osc::kTune) + ModAt(11) + v.PitchOffset + v.StrikeOffset + VoiceEnvValue(v, kVEPitch);
  tuner.ProcessSample();
  double h = BendSemitones * Play.PitchBend2Pitch + tuner.Output + p.PitchEnv[0] * v.Env1.Output +
             p.PitchEnv[1] * v.Env2.Output;
  // Keys spread around 60, which lands on RootKey: with a scale of 0.5 and a root of 60, 72
  // becomes 66. At a scale of 0 every key plays the root. Terms added after this line are not
  // scaled.
  h = (1.0 + m(osc::kScaleTune)) * p.ScaleTune * (h - 60.0) + p.RootKey;
  h += osc.EnvLevel(1) + track(kTrackPitch1) + track(kTrackPitch2) + cardTrack(kCardTrackPitch);
  const double lfo = p.PitchLfo[0] * l1 + p.PitchLfo[1] * l2 + p.PitchLfo[2] * l3;
  // Method 1 moves the note, so the vibrato keeps its musical width over the keyboard. Otherwise
  // it shifts the frequency by a fixed amount, 16.4 for an lfo of 0.1, whatever the key; SetNote
  // must come first, as the shift builds on the frequency it sets.
  if (PmMethod == 1) {
    osc.SetNote(h + lfo);
  } else {
    osc.SetNote(h);
    osc.SetFrequency(osc.GetFrequency() + lfo * 164.0);
  }
}
