// The synthesizer layer's per-voice work: the voice state, the modulation
// run of each control update, the filter modulation, and the block routines
// of each render pass.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/voices/SynthCardXSPSynth.h"
#include "dsp/DSPCurves.h"
#include "synthesis/DSPSequencer.h"

using namespace xsp;

namespace xsp {

// The LFOs take the control-rate context here, where one ProcessSample call is one control update.
// The oscillator envelopes get theirs later, through SetRateContext.
TXSPVoiceState::TXSPVoiceState() {
  for (TDSPOscillator& l : Lfos) {
    l.ShareRateContext();
    if (ControlRateContext) l.SetRateContext(ControlRateContext);
  }
  for (TDSPADSR& e : OscEnv) {
    e.ShareRateContext();
    e.SetSustain(1.0);
  }
}

// Moves the oscillator envelopes only; the LFOs must stay on the control-rate context they were
// given at construction.
void TXSPVoiceState::SetRateContext(TDSPRateContext* context) {
  for (TDSPADSR& e : OscEnv) e.SetRateContext(context);
}

void TXSPVoiceState::StartNote(const TVoiceNoteStart& note, double velocity) {
  for (size_t k = 0; k < Lfos.size(); ++k) {
    if (LfoReset[k]) Lfos[k].ResetPhase();
    // Every LFO's age restarts, even when its phase runs on, so delay and fades begin anew with
    // each note.
    LfoAge[k] = 0;
  }
  // A legato note landing on a voice that was free has no running envelope to continue, so it
  // triggers like any other.
  if (!note.Legato || note.PreviousState == kVoiceFree)
    for (TDSPADSR& e : OscEnv) {
      e.Finished = false;
      // The trigger level is 1 or 0, not the velocity itself; StepOscEnvelope applies velocity
      // later, by the oscillator's own depth.
      e.Trigger(velocity > 0 ? 1.0 : 0.0);
    }
  ControlCounter = -1;
  ModUpdates = 0;
}

}  // namespace xsp

// ---- modulation --------------------------------------------------------------------------------

double TSynthCardXSPSynth::SequencerPitch(TDSPSynthVoice& v) const {
  // Adds up the PitchOut of the running sequencers, each times its pitch depth. Slots 0 and 1 have
  // their own active flags, while later slots index the Seq64 arrays from zero, so slot 3 uses
  // Seq64ToPitch[1].
  double p = 0.0;
  for (int32_t s = 0; s < TDSPSynthVoice::kSequencers; ++s) {
    const auto* q = static_cast<const TDSPSequencerBase*>(v.Sequencers[static_cast<size_t>(s)].get());
    if (!q) continue;
    if (s < 2) {
      if ((s == 0 ? Seq1Active : Seq2Active)) p += q->PitchOut * SeqToPitch[static_cast<size_t>(s)];
    } else if (Seq64Powered[static_cast<size_t>(s - 2)]) {
      p += q->PitchOut * Seq64ToPitch[static_cast<size_t>(s - 2)];
    }
  }
  return p;
}

// Gives a factor from 0 to 1. Case 8 reads Mod.L[0], so it is right for this voice only after
// VoiceModulate has stepped the voice's LFOs.
double TSynthCardXSPSynth::ScaleSource(const TDSPSynthVoice& v, int32_t by) const {
  const double key = std::clamp(v.Note / 127.0, 0.0, 1.0), vel = std::clamp(v.Velocity, 0.0, 1.0);
  switch (by) {
    case 1: return key;
    case 2: return vel;
    case 3: return key * vel;
    case 4: return 1.0 - key;
    case 5: return 1.0 - vel;
    // Cases 6 and 7 split the keyboard at note 60: note 127 gives 1 and 0, note 30 gives 0 and
    // 0.5, and note 60 gives 0 in both.
    case 6: return std::clamp((v.Note - 60) / 67.0, 0.0, 1.0);
    case 7: return std::clamp((60 - v.Note) / 60.0, 0.0, 1.0);
    case 8: return std::min(std::fabs(Mod.L[0]), 1.0);
    default: return std::clamp(XFade, 0.0, 1.0);
  }
}

// Returns a factor on time, so speeds divide. With speed 2 and EnvSpeedAll 1 it starts at 0.5; an
// amount of 0.5 on a source of 0.8 multiplies that by 0.6, giving 0.3. It reads M, so the
// modulation sums must be complete first.
double TSynthCardXSPSynth::EnvelopeTimeScale(const TDSPSynthVoice& v, int32_t e) const {
  double t = 1.0 / ((e == 0 ? Env1Speed : Env2Speed) * EnvSpeedAll);
  const int32_t by = EnvScaleBy[static_cast<size_t>(e)];
  if (by > 0) {
    const double s = ScaleSource(v, by);
    const int32_t to = XspParam(e == 0 ? kEnv1ScaleTo : kEnv2ScaleTo);
    const double amount = EnvScaleTo[static_cast<size_t>(e)] *
                          (1.0 + (to >= 0 && to < static_cast<int32_t>(M.size()) ? M[static_cast<size_t>(to)] : 0.0));
    // The floor of 0.01 keeps the time positive when amount times source reaches 1 or more. A
    // negative amount lengthens the envelope instead.
    t *= std::max(1.0 - amount * s, 0.01);
  }
  // A release under the hold-2 pedal runs up to five times as long.
  if (v.Hold2 && v.State == kVoiceReleasing) t *= 1.0 + 4.0 * Hold2Amount;
  return t;
}

// Stretches the glide around note 60 and velocity 0.5, where both factors are 1. With GlideSamples
// 1000, PortaKey 0.5, PortaVel 0 and note 90 the key factor is 1.25 and the result 1250. Each
// factor stops at 0, which means no glide.
double TSynthCardXSPSynth::VoiceGlideSamples(const TVoiceBase& v) const {
  if (PortaKey == 0.0 && PortaVel == 0.0) return GlideSamples;
  const double key = std::max(1.0 + PortaKey * (v.Note - 60) / 60.0, 0.0);
  const double vel = std::max(1.0 + PortaVel * (2.0 * v.Velocity - 1.0), 0.0);
  return GlideSamples * key * vel;
}

// Runs one control update for one voice: LFOs first, then every source adds into the sums, then
// the sums are read. M and Mod belong to the card, not the voice, so whatever uses them for this
// voice must run before the next voice's update.
void TSynthCardXSPSynth::VoiceModulate(TDSPSynthVoice& v, TXSPVoiceState& x) {
  double sink = 0.0;
  // Hands out a sum to add to. An index outside M gets a throwaway variable, so callers may add to
  // an unplaced parameter without a test. Valid ones go through ModSum, not straight to M, because
  // ClearModSums resets only sums it knows were written.
  const auto m = [&](int32_t index) -> double& {
    if (index >= 0 && index < static_cast<int32_t>(M.size())) return ModSum(static_cast<size_t>(index));
    sink = 0.0;
    return sink;
  };
  const auto at = [&](int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(M.size()) ? M[static_cast<size_t>(index)] : 0.0;
  };
  // The LFOs: one step per update (they run on the control-rate context),
  // then delay, fade-in and fade-out, each counted in updates (milliseconds).
  for (size_t a = 0; a < 3; ++a) {
    TDSPOscillator& lfo = x.Lfos[a];
    lfo.ProcessSample();
    // The count stops at 2^30, so a very long note can neither overflow it nor fall back into the
    // delay.
    const int32_t age = x.LfoAge[a] < (1 << 30) ? x.LfoAge[a]++ : x.LfoAge[a];
    double g = 1.0;
    const int32_t t = age - LfoDelay[a];
    if (t < 0) {
      g = 0.0;
    } else {
      if (LfoAttack[a] > 0 && t < LfoAttack[a]) {
        const double r = static_cast<double>(t) / LfoAttack[a];
        // The curve raises the exponent from 1 to 5: at 0.5 it is 3, so halfway through the fade
        // the gain is 0.125 instead of 0.5.
        g = LfoCurve[a] > 0 ? std::pow(r, 1.0 + 4.0 * LfoCurve[a]) : r;
      }
      const double hz = lfo.GetFrequency() * 0.1;
      if (LfoCycles[a] > 0 && hz > 0) {
        // The time at which the set number of cycles is over: 4 cycles at 2 Hz end at 2000 ms.
        // With a release of 500 the gain is 0.5 at 2250 and 0 from 2500; with no release it drops
        // at once.
        const double end = LfoCycles[a] * 1000.0 / hz;
        if (t >= end) g *= LfoRelease[a] > 0 ? std::max(0.0, 1.0 - (t - end) / LfoRelease[a]) : 0.0;
      }
    }
    Mod.L[a] = lfo.Output * g;
  }
  // Must come before the first addition below, or values from the last run, perhaps another
  // voice's, would stay in the sums.
  ClearModSums();
  const double vel = v.Velocity;
  // Signed distance from note 60, unlike the 0..1 key in ScaleSource: note 28 gives -0.5 and note
  // 124 gives 1.
  const double key = (v.Note - 60) / 64.0;
  for (int32_t n = 1; n <= OscCount; ++n) {
    if (VModParam(n, 0) < 0) continue;
    const auto& e = VModValue[static_cast<size_t>(n - 1)];
    m(OscParam(n, 0)) += e[kVVelAmp] * vel + e[kVKeyAmp] * key;
    m(OscParam(n, 3)) += e[kVVelPitch] * 12.0 * vel;
    m(OscParam(n, 1)) += e[kVKeyPan] * key + e[kVVelPan] * vel;
  }
  if (SeqPitchTarget >= 0) m(SeqPitchTarget) += SequencerPitch(v);
  if (MatrixOn) {
    for (int32_t r = 0; r < kMatrixRows; ++r) {
      const int32_t target = MatrixTargets[0][static_cast<size_t>(r)];
      if (target < 0) continue;
      double s = 0.0;
      switch (MatrixSource[static_cast<size_t>(r)]) {
        case kSrcLfo1: case kSrcLfo2: case kSrcLfo3:
          // Relies on the three LFO sources having consecutive numbers.
          s = Mod.L[static_cast<size_t>(MatrixSource[static_cast<size_t>(r)] - kSrcLfo1)];
          break;
        case kSrcEnv1: s = v.Env1.Output; break;
        case kSrcEnv2: s = v.Env2.Output; break;
        case kSrcVelocity: s = vel; break;
        case kSrcKey: s = key; break;
        case kSrcModWheel: s = CcValue(1) / 127.0; break;
        case kSrcBreath: s = CcValue(2) / 127.0; break;
        case kSrcXFade: s = XFade; break;
        default: break;
      }
      // Rows add up, so several may share one target. A source the switch does not know leaves s
      // at 0 and the row without effect.
      m(target) += s * MatrixAmount[static_cast<size_t>(r)];
    }
  }
  // Sits between the first matrix and the readers below, so that what the second stage adds counts
  // in this same update.
  if (x.Stage2) ModulateStage2(v, x);
  // The LFOs' own targets act on the next step.
  for (size_t a = 0; a < 3; ++a) {
    const int32_t fp = XspParam(kLfo1 + 4 * static_cast<int32_t>(a) + kLFreq);
    const int32_t ap = XspParam(kLfo1 + 4 * static_cast<int32_t>(a) + kLAmp);
    // Starts from the unmodulated frequency each time, so modulation does not build up from update
    // to update. The factor stops at 0.
    if (fp >= 0 && at(fp) != 0.0) x.Lfos[a].SetFrequency(LfoFreq[a] * std::max(0.0, 1.0 + at(fp)));
    if (ap >= 0) x.Lfos[a].SetAmplitude(LfoAmp[a] * (1.0 + at(ap)));
  }
  // An xf of 0.25 gives weights of 0.75 and 1.25. The sum is not clamped here, so modulation can
  // push either weight below 0.
  const double xf = XFade + at(XspParam(kXFade));
  Mod.XF1 = 1.0 - xf;
  Mod.XF2 = 1.0 + xf;
  // The hold-2 pedal lifted lets go of the voices it held.
  if (v.Hold2 && CcValue(69) < 0.5) v.Hold2 = false;
  // Comes after the matrix, whose sums EnvelopeTimeScale reads, and after the pedal test, so a
  // voice just let go loses its longer release in this update.
  if (GroupPresent(TGroup::Env1Extra) || GroupPresent(TGroup::Options)) {
    v.Env1.SetTimeScale(EnvelopeTimeScale(v, 0));
    v.Env2.SetTimeScale(EnvelopeTimeScale(v, 1));
  }
  // The oscillator envelopes: one step per update; each oscillator stays
  // closed until its delay is over.
  for (int32_t n = 0; n < OscCount; ++n) StepOscEnvelope(v, x, n);
}

void TSynthCardXSPSynth::ClearModSums() {
  // Only the sums the last run wrote are cleared: nothing else writes M.
  if (ModSumsOverflow_) {
    // After an overflow the list of written sums is incomplete, so every index in ModIndices is
    // cleared instead.
    for (int32_t i : ModIndices) M[static_cast<size_t>(i)] = 0.0;
    ModSumsOverflow_ = false;
  } else {
    for (size_t k = 0; k < ModSumCount_; ++k) M[static_cast<size_t>(ModSumIndex_[k])] = 0.0;
  }
  ModSumCount_ = 0;
}

void TSynthCardXSPSynth::StepOscEnvelope(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t n) {
  const size_t o = static_cast<size_t>(n);
  const auto& e = VModValue[o];
  x.OscEnv[o].TickMillisecond();
  // Depth 0 ignores velocity and depth 1 multiplies by it; depth 0.5 at velocity 0.6 gives a
  // factor of 0.8.
  Mod.Oe[o] = x.OscEnv[o].Output * (1.0 + e[kVVelOe] * (v.Velocity - 1.0));
  // The delay is in seconds and is rounded to whole samples: 0.25 at 48 samples per millisecond
  // opens the oscillator at age 12000.
  Mod.OeOpen[o] = v.Age >= static_cast<int64_t>(e[kVOeDelay] * 1000.0 * Context->SamplesPerMs + 0.5);
  // Each depth is the card's common one plus the oscillator's own; for pitch only the oscillator's
  // part is multiplied by 12.
  Mod.OeAmp[o] = OscEnvDepth[0] + e[kVOeAmp];
  Mod.OeScale[o] = OscEnvDepth[1] + e[kVOeScale];
  Mod.OePitch[o] = OscEnvDepth[2] + e[kVOePitch] * 12.0;
  Mod.OePan[o] = OscEnvDepth[3] + e[kVOePan];
}

// Sets cutoff and resonance of one stereo filter, f being 0 or 1, from the sums VoiceModulate left
// for this voice. The left side is Filters[2f], the right Filters[2f + 1].
void TSynthCardXSPSynth::FilterMod(TDSPSynthVoice& v, int32_t f) {
  const bool second = f == 1;
  const int32_t left = second ? kFilter2 : kFilter1, right = second ? kFilter2Page2 : kFilter1Page2;
  const auto m = [&](int32_t kind) {
    const int32_t p = XspParam(kind);
    return p >= 0 && p < static_cast<int32_t>(M.size()) ? M[static_cast<size_t>(p)] : 0.0;
  };
  // The cutoff from its base, the envelopes' distance below their gate level and the LFOs, each depth times (1 + m).
  const auto cutoff = [&](int32_t base, double c0, double env1, double env2, const std::array<double, 3>& lfo) {
    // The offsets from base are the same for both sides, so the kinds after kFC and after kFRC
    // must keep the same order and spacing.
    const double c = c0 * (1.0 + m(base));
    const double e1 = env1 * (1.0 + m(base + 3)), e2 = env2 * (1.0 + m(base + 4));
    // An envelope at its gate level takes nothing away. With c 1000, e1 0.5, gate level 1, output
    // 0.2 and the rest 0, the cutoff is 1000 - 1000 * 0.5 * 0.8 * 0.5 = 800.
    return c - (c * e1 * (v.Env1.GateLevel - v.Env1.Output) + c * e2 * (v.Env2.GateLevel - v.Env2.Output)) * 0.5 +
           Mod.L[0] * lfo[0] * (1.0 + m(base + 5)) + Mod.L[1] * lfo[1] * (1.0 + m(base + 6)) +
           Mod.L[2] * lfo[2] * (1.0 + m(base + 7));
  };
  const double cl = second ? cutoff(left + kFC, Filter2Cutoff, Filter2CutoffEnv1, Filter2CutoffEnv2, Filter2CutoffLfo)
                           : cutoff(left + kFC, Filter1Cutoff, Filter1CutoffEnv1, Filter1CutoffEnv2, Filter1CutoffLfo);
  const double ql = (second ? Filter2Q : Filter1Q) * (1.0 + m(left + kFQ));
  // A linked filter keeps the left values for the right side.
  double cr = cl, qr = ql;
  if (!(second ? Filter2Linked : Filter1Linked)) {
    cr = second ? cutoff(right + kFRC, Filter2RCutoff, Filter2REnv1, Filter2REnv2, Filter2RLfo)
                : cutoff(right + kFRC, Filter1RCutoff, Filter1REnv1, Filter1REnv2, Filter1RLfo);
    qr = (second ? Filter2RQ : Filter1RQ) * (1.0 + m(right + kFRQ));
  }
  if (TDSPCustomFilter* flt = v.Filters[static_cast<size_t>(2 * f)]->GetFilter()) {
    flt->SetCutoff(cl);
    flt->SetResonance(ql);
  }
  if (TDSPCustomFilter* flt = v.Filters[static_cast<size_t>(2 * f + 1)]->GetFilter()) {
    flt->SetCutoff(cr);
    flt->SetResonance(qr);
  }
}

void TSynthCardXSPSynth::VoiceFilter1Mod(TDSPSynthVoice& v, TXSPVoiceState&) {
  if (Filter1On) FilterMod(v, 0);
}

void TSynthCardXSPSynth::VoiceFilter2Mod(TDSPSynthVoice& v, TXSPVoiceState&) {
  if (Filter2On) FilterMod(v, 1);
}

// Closes the control update that VoiceModulate began, and must be given the same voice while M and
// Mod still hold its values.
void TSynthCardXSPSynth::EndVoiceUpdate(TDSPSynthVoice& v, TXSPVoiceState& x) {
  if (v.State == kVoiceReleasing) v.ReleaseAge += Context->SamplesPerMs;
  v.Pitch = v.Note;
  VoiceFilter1Mod(v, x);
  VoiceFilter2Mod(v, x);
  // The sequencers step after their pitch was summed, so a step taken here reaches the pitch sum
  // in the next VoiceModulate.
  for (auto& q : v.Sequencers)
    if (q) static_cast<TDSPSequencerBase&>(*q).ProcessSample();
  VoiceStepHook(v);
  x.ControlCounter = 0;
  if (x.ModUpdates >= UpdateCounterLimit) x.ModUpdates = 0;
}

// ---- block routines -----------------------------------------------------------------------------

void TSynthCardXSPSynth::StartVoiceBlock() {
  std::memset(AudioOutputs[0]->OutputSum->OutputBlock(), 0, static_cast<size_t>(2 * BlockFrames()) * sizeof(double));
  BlockHasSound = false;
}

void TSynthCardXSPSynth::FinishVoiceBlock(bool voicePlayed) {
  // The first voice overwrites the work buffers, so nothing clears them beforehand. With no voice
  // they would still hold older audio, and the stages below would play it again.
  if (!voicePlayed) {
    const auto bytes = static_cast<size_t>(BlockFrames()) * sizeof(double);
    std::memset(WorkLeft, 0, bytes);
    std::memset(WorkRight, 0, bytes);
  }
  RenderBlock();
  RenderOutputStage();
  LimitOutput();
}

void TSynthCardXSPSynth::VoiceRenderEnvelopes(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t pass) {
  v.Env1.ProcessBuffer(x.Env1Buf.data());
  // Envelope 2 holds its value while the voice sounds and is younger than its delay.
  if (v.State == kVoiceSounding && v.Age < Env2DelaySamples) {
    // A voice released within the delay takes the other branch, so its second envelope can still
    // run out.
    std::fill(x.Env2Buf.begin(), x.Env2Buf.begin() + pass, v.Env2.Output);
  } else {
    v.Env2.ProcessBuffer(x.Env2Buf.data());
  }
}

void TSynthCardXSPSynth::VoiceApplyFilters(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t pass) {
  VoiceApplyFirstStages(v, x, pass);
  VoiceApplyFilter2(v, x, pass);
}

namespace {
void FilterPair(TDSPSynthVoice& v, int32_t k, double& l, double& r) {
  TDSPMultiFilter& fl = *v.Filters[static_cast<size_t>(2 * k)];
  fl.Input = l;
  fl.ProcessSample();
  l = fl.Output;
  TDSPMultiFilter& fr = *v.Filters[static_cast<size_t>(2 * k + 1)];
  fr.Input = r;
  fr.ProcessSample();
  r = fr.Output;
}
}  // namespace

void TSynthCardXSPSynth::VoiceApplyFirstStages(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t pass) {
  // Works in place on the voice's output, one frame at a time, because shaper and filter keep
  // their order for each sample: route 0 shapes before filter 1, route 1 after it.
  if (!ShapeOn && !Filter1On) return;
  TDSPMultiShaper1& sl = *v.Shapers[0];
  TDSPMultiShaper1& sr = *v.Shapers[1];
  const auto shape = [&](double& l, double& r) {
    sl.Input = l;
    sl.ProcessSample();
    l = sl.Output;
    sr.Input = r;
    sr.ProcessSample();
    r = sr.Output;
  };
  for (int32_t j = 0; j < pass; ++j) {
    double l = x.OutL[static_cast<size_t>(j)], r = x.OutR[static_cast<size_t>(j)];
    if (ShapeOn && ShapeRoute == 0) shape(l, r);
    if (Filter1On) FilterPair(v, 0, l, r);
    if (ShapeOn && ShapeRoute == 1) shape(l, r);
    x.OutL[static_cast<size_t>(j)] = l;
    x.OutR[static_cast<size_t>(j)] = r;
  }
}

void TSynthCardXSPSynth::VoiceApplyFilter2(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t pass) {
  if (!Filter2On) return;
  for (int32_t j = 0; j < pass; ++j) FilterPair(v, 1, x.OutL[static_cast<size_t>(j)], x.OutR[static_cast<size_t>(j)]);
}

void TSynthCardXSPSynth::MixVoice(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t offset, int32_t pass, bool add) {
  // With a step sequencer its buffer takes the place of the smoothed amplitude, which is then not
  // advanced.
  const TDSPSequencerBase* s1 = StepGroupPresent ? VoiceSequencer(v, 0) : nullptr;
  double g0 = 0.0, dg = 0.0;
  // Yields a ramp: g0 receives the start and dg the step per sample, so 0.5 and 0.001 reach 0.6 at
  // sample 100.
  if (!s1) dg = v.SmoothAmplitude(g0);
  const TCurveRoutine c1 = CurveRoutines[0], c2 = CurveRoutines[1];
  double* l = WorkLeft + offset;
  double* r = WorkRight + offset;
  // The curved envelopes of the pass first (a held level is looked up once),
  // so that the mix loop makes no calls.
  double curved1[xsp::kMaxPass], curved2[xsp::kMaxPass];
  // An identity curve returns the input itself without a copy. Otherwise the result goes to a
  // stack buffer of kMaxPass values, so pass must not exceed that.
  const auto curved = [pass](TCurveRoutine c, const double* in, double* out) {
    if (c == CurveIdentity) return in;
    CurveValues(c, in, out, pass);
    return static_cast<const double*>(out);
  };
  const double* const env1 = curved(c1, x.Env1Buf.data(), curved1);
  const double* const env2 = curved(c2, x.Env2Buf.data(), curved2);
  for (int32_t j = 0; j < pass; ++j) {
    const double e1 = env1[j], e2 = env2[j];
    double g = ScaleTowardOne(e1, A1);
    if (!OneEnvelope) g *= ScaleTowardOne(e2, A2);
    g *= (s1 ? s1->Buffer[static_cast<size_t>(j)] : g0 + j * dg) * CardGain;
    const double a = g * x.OutL[static_cast<size_t>(j)], b = g * x.OutR[static_cast<size_t>(j)];
    if (add) {
      l[j] += a;
      r[j] += b;
    } else {
      l[j] = a;
      r[j] = b;
    }
  }
}

// For the first voice of a stretch: it replaces what the work buffers held. Later voices must use
// VoiceMixAdd, or they would erase the ones before.
void TSynthCardXSPSynth::VoiceMixSet(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t offset, int32_t pass) {
  MixVoice(v, x, offset, pass, false);
}

void TSynthCardXSPSynth::VoiceMixAdd(TDSPSynthVoice& v, TXSPVoiceState& x, int32_t offset, int32_t pass) {
  MixVoice(v, x, offset, pass, true);
}

void TSynthCardXSPSynth::LimitOutput() {
  // The bound grows with a card gain above 1: gain 2 doubles it, while gain 0.5 leaves it at
  // kOutputLimit.
  const double limit = kOutputLimit * std::max(1.0, CardGain);
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  // A sample that is no number leaves as silence, not as a NaN the mixer spreads.
  for (int32_t i = 0; i < 2 * BlockFrames(); ++i) out[i] = std::isnan(out[i]) ? 0.0 : std::clamp(out[i], -limit, limit);
}
