// The template ladder's render: a control tick per millisecond (LFOs,
// envelopes, filter and pitch modulation), the oscillator block through
// shaper and filters for each rung, the routed card's matrix render (voices
// side by side), and the two FM cards' renders.
#include "cards/instruments/TemplateLadderCore.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <typeinfo>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/instruments/GuiPostOnce.h"
#include "cards/instruments/MonoCardSupport.h"
#include "cards/instruments/SubtractiveRows.h"
#include "dsp/envelopes/ADSRRun.h"
#include "dsp/oscillators/ComputedOscillators.h"
#include "plugin/ParamDescriptor.h"
#include "plugin/ParamRow.h"
#include "synthesis/FMIndexLimit.h"
#include "synthesis/PhaseStageLimit.h"

namespace templateladder {

namespace {
// The thin cards' output-stage gain from the two envelope levels, kept while
// the levels and the voice gain hold (a held note computes it once).
struct TThinGain {
  TCurveRoutine Curve1, Curve2;
  double Amp1, Amp2;
  double E1 = std::nan(""), E2 = 0.0, Voice = 0.0, Gain = 0.0;
  // The level curve reads the envelope's contour, the velocity (the gate
  // level) scales after it: through the 60 dB curve a moderate touch read as
  // a lower level sank some 40 dB under a full one.
  static void CurveUnderGate(TCurveRoutine curve, double& e, double gate) {
    if (gate > 0.0 && gate < 1.0) {
      double x = std::min(1.0, e / gate);
      curve(x);
      e = x * gate;
    } else {
      curve(e);
    }
  }
  // e2First: the factors in the routed card's order.
  double At(double e1, double e2, double voiceGain, bool e2First, double gate1 = 1.0, double gate2 = 1.0) {
    if (e1 != E1 || e2 != E2 || voiceGain != Voice) {
      E1 = e1;
      E2 = e2;
      Voice = voiceGain;
      CurveUnderGate(Curve1, e1, gate1);
      CurveUnderGate(Curve2, e2, gate2);
      Gain = e2First ? ScaleTowardOne(e2, Amp2) * ScaleTowardOne(e1, Amp1) * voiceGain
                     : ScaleTowardOne(e1, Amp1) * ScaleTowardOne(e2, Amp2) * voiceGain;
    }
    return Gain;
  }
};
}  // namespace

template <int32_t N>
void TTemplateSynthCore::ControlTick(TTemplateVoice<N>& v) {
  const int32_t spm = Context->SamplesPerMs;
  if (v.ControlCounter != -1) v.Age += spm;
  double l[3];
  for (size_t k = 0; k < 3; ++k) {
    v.Lfos[k].ProcessSample();
    l[k] = v.Lfos[k].Output;
  }
  const std::array<float, 10>& K = ControllerModOffsets;
  for (int32_t n = 0; n < N; ++n) {
    const TOscSettings& s = Osc[static_cast<size_t>(n)];
    const bool offsets = Thin.Routed && n < 2;
    const float k7 = offsets || Thin.AlternativeFm ? K[7] : 0.0f;
    v.Osc(n).SetAmplitude(l[0] * (s.AmpLfo[0] + k7) + l[1] * (s.AmpLfo[1] + (offsets ? K[6] : 0.0f)) +
                          l[2] * s.AmpLfo[2] + s.Amount);
  }
  const double d1 = v.Env1.Output - v.Env1.GateLevel * v.Env1.SustainLevel;
  const double d2 = v.Env2.Output - v.Env2.GateLevel * v.Env2.SustainLevel;
  const double age = v.Age;
  const double g = GlideSamples > age ? v.GlideFrom + age / GlideSamples * (v.Note - v.GlideFrom) : v.Note;
  const bool releasing = v.State == kVoiceReleasing;
  const double releaseAge = v.ReleaseAge;
  const bool keepsRange = LevelNumber == 2;
  // Controller offsets on the LFO 1 and LFO 2 pitch depths of the routed card, by oscillator.
  static constexpr int8_t kRoutedA[6] = {1, 5, 3, 3, -1, -1}, kRoutedB[6] = {0, 2, 4, 2, -1, -1};
  // The experimental FM card reads oscillator 2's wave only: it is never tuned.
  const int32_t tuned = Thin.ExperimentalFm ? 1 : N;
  for (int32_t n = 0; n < tuned; ++n) {
    TOscSettings& s = Osc[static_cast<size_t>(n)];
    const double range = keepsRange ? s.PitchAttackRange : s.PitchAttackEnd - s.PitchAttackStart;
    double p = s.PitchAttackSamples > age ? s.PitchAttackStart + age * s.PitchAttackStep * range : s.PitchAttackEnd;
    if (releasing)
      p += s.PitchReleaseSamples > releaseAge ? releaseAge * s.PitchReleaseStep * s.PitchReleaseEnd : s.PitchReleaseEnd;
    TDSPDiatonicTune1& t = v.Tune(n);
    t.Input = p + g + TuningTotal;
    t.ProcessSample();
    double q1 = s.PitchLfo[0], q2 = s.PitchLfo[1];
    if (Thin.ControllerOffsets) {
      q1 += n == 0 ? K[1] : K[3];
      q2 += n == 0 ? K[0] : K[4];
    } else if (Thin.AlternativeFm) {
      if (n == 0) {
        q2 += K[0];
      } else {
        q1 += K[3];
        q2 += K[4];
      }
    } else if (Thin.Routed && kRoutedA[n] >= 0) {
      q1 += K[static_cast<size_t>(kRoutedA[n])];
      q2 += K[static_cast<size_t>(kRoutedB[n])];
    }
    const double q = l[0] * q1 + l[1] * q2 + l[2] * s.PitchLfo[2];
    s.Pitch = d1 * s.PitchEnv1 + (BendSemitones + t.Output) + d2 * s.PitchEnv2;
    TDSPOscillator& o = v.Osc(n);
    if (ModType == 1) {
      s.Pitch += q;
      o.SetPitch(s.Pitch);
    } else {
      o.SetPitch(s.Pitch);
      o.SetFrequency(o.GetFrequency() + q * 164.0);
    }
  }
  if (releasing) v.ReleaseAge += spm;
  v.Pitch = v.Note;
  if constexpr (N == 2) {
    if (Thin.AlternativeFm) {
      // Increments in each wave's own phase unit; depths from raw levels and LFO sums.
      v.FmPhaseInc1 = v.Osc(0).InnerOscillator()->Increment;
      v.FmPhaseInc2 = v.Osc(1).InnerOscillator()->Increment;
      for (size_t k = 0; k < 2; ++k) {
        double sum = l[0] * ModLfo[3 * k] + l[1] * ModLfo[3 * k + 1] + l[2] * ModLfo[3 * k + 2];
        if (ModLfoAbs[k]) sum = std::fabs(sum);
        for (size_t j = 0; j < 3; ++j)
          v.ModDepth[3 * k + j] =
              (v.Env1.Level * ModEnv1[3 * k + j] + v.Env2.Level * ModEnv2[3 * k + j] + sum) * ModAmt[3 * k + j];
        // The depths held so the bent phase's partials stay within the band,
        // for a wave that counts its phase in cycles as the stages do (a
        // table wave's phase runs its entries through the stages' sines, many
        // cycles a sample, whatever the depths).
        TDSPBaseOscillator& inner = *v.Osc(static_cast<int32_t>(k)).InnerOscillator();
        // The low-pass's edge moves down over the octave above C5: the
        // detuned second oscillator's partials past 16 kHz beat against the
        // first one's as tones between the harmonics.
        const double length = inner.GetPhaseScale(false);
        const double hz = length > 0.0 ? inner.Increment / length * Context->SampleRate : 0.0;
        v.BentTwice[k].SetEdge(hz > 523.25 ? std::log2(hz / 523.25) : 0.0);
        if (length == 1.0) {
          double* depth = v.ModDepth.data() + 3 * k;
          const double range = std::max(MaxPhase, std::fabs(MaxPhase - PhaseDiff));
          const double held = stagelimit::DepthScale(depth, range, inner.Increment);
          if (held < 1.0)
            for (size_t j = 0; j < 3; ++j) depth[j] *= held;
        }
      }
    }
  }
  if (Thin.ExperimentalFm) {
    // In cycles per sample, whatever units the wave counts its phase in.
    TDSPBaseOscillator& inner = *v.Osc(0).InnerOscillator();
    const double length = inner.GetPhaseScale(false);
    v.FmPhaseInc1 = length > 0 ? inner.Increment / length : 0.0;
  }
  const auto cutoff = [&](int32_t f, double base, double env1, double env2, const std::array<double, 3>& lfo) {
    const double c = base - (base * env1 * (v.Env1.GateLevel - v.Env1.Output) +
                             base * env2 * (v.Env2.GateLevel - v.Env2.Output)) * 0.5 +
                     l[0] * lfo[0] + l[1] * lfo[1] + l[2] * lfo[2];
    for (int32_t side = 0; side < 2; ++side)
      if (TDSPCustomFilter* flt = v.Filter(f, side).GetFilter()) flt->SetCutoff(c);
  };
  if (Filter1On) cutoff(0, Filter1Cutoff, Filter1CutoffEnv1, Filter1CutoffEnv2, Filter1CutoffLfo);
  if (Filter2On) cutoff(1, Filter2Cutoff, Filter2CutoffEnv1, Filter2CutoffEnv2, Filter2CutoffLfo);
  v.ControlCounter = 0;
}

// The stereo shaper and the two filter pairs, in the order the shaper's route picks.
template <int32_t N>
void TTemplateSynthCore::ShapeAndFilter(TTemplateVoice<N>& v, double& L, double& R) {
  const auto shape = [&] {
    v.Shaper(0).Input = L;
    v.Shaper(0).ProcessSample();
    L = v.Shaper(0).Output;
    v.Shaper(1).Input = R;
    v.Shaper(1).ProcessSample();
    R = v.Shaper(1).Output;
  };
  const auto filter = [&](int32_t k) {
    TDSPMultiFilter& fl = v.Filter(k, 0);
    fl.Input = L;
    fl.ProcessSample();
    L = fl.Output;
    TDSPMultiFilter& fr = v.Filter(k, 1);
    fr.Input = R;
    fr.ProcessSample();
    R = fr.Output;
  };
  if (ShapeOn && ShapeRoute == 0) shape();
  if (Filter1On) filter(0);
  if (ShapeOn && ShapeRoute == 1) shape();
  if (Filter2On) filter(1);
}

template <int32_t N>
void TTemplateSynthCore::Render() {
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  const int32_t spm = Context->SamplesPerMs;
  const double cardGain = VoiceParams.Level;
  const TCurveRoutine curve1 = CurveRoutines[0], curve2 = CurveRoutines[1];
  // Between two control ticks the envelopes depend on nothing else of a
  // voice, so each run steps them first; computed sines (pure functions of
  // their phases) render the run in one go, then the mix goes frame by frame
  // in the per-frame order: the same numbers, fewer calls.
  constexpr int32_t kRun = 64;
  double env1[kRun], env2[kRun], wave[N][kRun];
  const bool raw = Thin.RawLevels, thin = Thin.On;
  const bool filtered = Filter1On || Filter2On || ShapeOn;
  // The oscillators' shares in locals: the output stores could alias them.
  double a1[N], a2[N], panL[N], panR[N];
  for (int32_t n = 0; n < N; ++n) {
    const TOscSettings& s = Osc[static_cast<size_t>(n)];
    a1[n] = s.Env1Amount;
    a2[n] = s.Env2Amount;
    panL[n] = s.PanLeft;
    panR[n] = s.PanRight;
  }
  int32_t longestAge = 0;
  for (size_t i = 0; i < Voices.size(); ++i) {
    auto& v = static_cast<TTemplateVoice<N>&>(*Voices[i]);
    if (v.State == kVoiceFree) continue;
    BlockHasSound = true;
    if (v.ControlCounter == -1) ControlTick(v);
    double voiceGain = v.TargetAmplitude;
    TThinGain thinGain{curve1, curve2, AmpEnv1, AmpEnv2};
    // With computed sines only (the default) the oscillators step together.
    TSineOsc1* sines[N];
    double* waves[N];
    bool allSines = true;
    for (int32_t n = 0; n < N; ++n) {
      TDSPBaseOscillator* inner = v.Osc(n).InnerOscillator();
      const bool sine = typeid(*inner) == typeid(TSineOsc1);
      allSines = allSines && sine;
      sines[n] = sine ? static_cast<TSineOsc1*>(inner) : nullptr;
      waves[n] = wave[n];
    }
    for (int32_t f = 0; f < frames;) {
      if (v.ControlCounter >= spm) {
        ControlTick(v);
        voiceGain = v.TargetAmplitude;
      }
      const int32_t m = std::max(1, std::min({frames - f, spm - v.ControlCounter, kRun}));
      v.ControlCounter += m;
      StepADSRRun(v.Env1, env1, m, raw);
      StepADSRRun(v.Env2, env2, m, raw);
      if (allSines) {
        TSineOsc1::RenderRuns(sines, waves, N, m);
        for (int32_t n = 0; n < N; ++n) v.Osc(n).Output = sines[n]->Output;
      } else {
        // Other waves frame by frame in the oscillators' order, as before:
        // only the computed sine is known to depend on nothing but its phase.
        for (int32_t k = 0; k < m; ++k)
          for (int32_t n = 0; n < N; ++n) {
            TDSPOscillator& o = v.Osc(n);
            o.ProcessSample();
            wave[n][k] = o.Output;
          }
      }
      double* o = out + 2 * f;
      for (int32_t k = 0; k < m; ++k) {
        double e1 = env1[k], e2 = env2[k];
        double L = 0.0, R = 0.0;
        for (int32_t n = 0; n < N; ++n) {
          const double w = (e1 * a1[n] + e2 * a2[n]) * wave[n][k];
          L += w * panL[n];
          R += w * panR[n];
        }
        if (filtered) ShapeAndFilter(v, L, R);
        double gain = cardGain;
        if (thin) gain = raw ? thinGain.At(e1, e2, voiceGain, false)
                          : thinGain.At(e1, e2, voiceGain, false, v.Env1.GateLevel, v.Env2.GateLevel);
        o[2 * k] += gain * L;
        o[2 * k + 1] += gain * R;
      }
      f += m;
    }
    if (v.Age >= longestAge) {
      LongestVoice = static_cast<int32_t>(i);
      longestAge = v.Age;
    }
    if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
  }
}

namespace {
// One voice of the routed card within a group rendered side by side.
struct TRoutedLane {
  TTemplateVoice<6>* V = nullptr;
  double VoiceGain = 0.0;
  TThinGain StageGain;
  // The envelopes of the current run (up to the next control tick) and the place in it.
  double Env1[64], Env2[64];
  int32_t K = 0, M = 0;
  // The run keeps every output of the voice small (see RenderRouted), and so
  // did the frame before.
  bool Small = false, WasSmall = false;
};

// Whether every output of a routed voice stays far inside the finite range
// over a run: a sine's magnitude is at most 1, and the amplitude, the
// envelope shares and the envelopes below kBound keep the product below
// kBound^3, so any sum of the six outputs is a number.
bool RoutedRunSmall(const TRoutedLane& lane, TSineOsc1* const* sines, const double* a1, const double* a2) {
  constexpr double kBound = 1e6;
  const auto small = [](double x) { return std::fabs(x) <= kBound; };  // NaN fails
  for (int32_t b = 0; b < 6; ++b)
    if (!small(sines[b]->Amplitude) || !small(a1[b]) || !small(a2[b])) return false;
  for (int32_t k = 0; k < lane.M; ++k)
    if (!small(lane.Env1[k]) || !small(lane.Env2[k])) return false;
  return true;
}

// The routing matrix as the routed render reads it: the cells other than 0,
// by modulated oscillator, in the order the sums take them (while every
// output is finite a 0 cell adds a zero, which leaves a sum as it is, and a
// sine's phase with it), and the oscillators that tick. Only oscillator 1 is
// heard. Another one that no cell touches, in or out, neither is heard nor
// moves anything heard: while its voice's outputs stay small (so that the
// finite test cannot fail) its sine only steps its phase, and takes its full
// tick in the block's last frame, which leaves the state as if it had ticked
// throughout.
struct TRoutedMatrix {
  int8_t From[6][6];
  double Cell[6][6];
  int32_t Cells[6] = {};
  bool Isolated[6] = {};
  int8_t Ticking[6] = {0};  // oscillator 1 and every one a cell touches
  int32_t TickingCount = 1;
};

void BuildRoutedMatrix(const double* route, TRoutedMatrix& m) {
  for (int32_t b = 0; b < 6; ++b)
    for (int32_t a = 0; a < 6; ++a)
      if (const double r = route[6 * a + b]; r != 0.0) {
        m.From[b][m.Cells[b]] = static_cast<int8_t>(a);
        m.Cell[b][m.Cells[b]++] = r;
      }
  for (int32_t a = 1; a < 6; ++a) {
    bool touched = m.Cells[a] > 0;
    for (int32_t b = 0; b < 6; ++b) touched = touched || route[6 * a + b] != 0.0;
    m.Isolated[a] = !touched;
    if (touched) m.Ticking[m.TickingCount++] = static_cast<int8_t>(a);
  }
}

// A voice's phase offsets for this frame (uc, by oscillator) from the
// previous frame's outputs: nb oscillators of list.
template <class TVoice>
inline void RoutedSums(const TRoutedMatrix& m, const double* route, TVoice& v, bool wasSmall, const int8_t* list,
                       int32_t nb, double* uc) {
  if (wasSmall) {
    // The previous frame's outputs were all small, so their sum is a
    // number: the sparse sums, from the oscillators that tick.
    for (int32_t j = 0; j < nb; ++j) {
      const int32_t b = list[j];
      double sum = 0.0;
      for (int32_t k = 0; k < m.Cells[b]; ++k) sum += m.Cell[b][k] * v.Osc(m.From[b][k]).Output;
      uc[b] = sum;
    }
    return;
  }
  // Every sum from the previous frame's outputs before any oscillator steps.
  double y[6];
  for (int32_t a = 0; a < 6; ++a) y[a] = v.Osc(a).Output;
  if (OscFinite(y[0] + y[1] + y[2] + y[3] + y[4] + y[5])) {
    for (int32_t b = 0; b < 6; ++b) {
      double sum = 0.0;
      for (int32_t k = 0; k < m.Cells[b]; ++k) sum += m.Cell[b][k] * y[m.From[b][k]];
      uc[b] = sum;
    }
  } else {
    for (int32_t b = 0; b < 6; ++b) {
      double sum = 0.0;
      for (int32_t a = 0; a < 6; ++a) sum += route[6 * a + b] * y[a];
      uc[b] = sum;
    }
  }
}
}  // namespace

void TTemplateSynthCore::RenderRouted() {
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  const int32_t spm = Context->SamplesPerMs;
  const TCurveRoutine curve1 = CurveRoutines[0], curve2 = CurveRoutines[1];
  TRoutedMatrix mx;
  BuildRoutedMatrix(Route.data(), mx);
  const bool(&isolated)[6] = mx.Isolated;
  const int8_t(&ticking)[6] = mx.Ticking;
  const int32_t nTicking = mx.TickingCount;
  const bool anyIsolated = nTicking < 6;
  static constexpr int8_t kAllSix[6] = {0, 1, 2, 3, 4, 5};
  // The oscillators' shares in locals: the output stores could alias them.
  constexpr int32_t kRouteRun = 64;
  double a1[6], a2[6];
  for (int32_t b = 0; b < 6; ++b) {
    a1[b] = Osc[static_cast<size_t>(b)].Env1Amount;
    a2[b] = Osc[static_cast<size_t>(b)].Env2Amount;
  }
  const double panL = Osc[0].PanLeft, panR = Osc[0].PanRight;
  // Each frame's sines wait on the previous frame's outputs, so a voice alone
  // is one long chain. Up to eight voices of computed sines (the default) go
  // side by side, frame by frame: their chains overlap and their 48 sines
  // run as one array. Each voice keeps its own numbers, and the output adds
  // the voices in their order, so the sum is the same as one voice after another.
  constexpr int32_t kLanes = 8;
  TRoutedLane lanes[kLanes];
  TSineOsc1* sines[6 * kLanes];
  int32_t longestAge = 0;
  size_t i = 0;
  while (i < Voices.size()) {
    int32_t count = 0;
    bool allSines = true;
    size_t index[kLanes];
    for (; i < Voices.size() && count < kLanes; ++i) {
      auto& v = static_cast<TTemplateVoice<6>&>(*Voices[i]);
      if (v.State == kVoiceFree) continue;
      bool sine = true;
      for (int32_t b = 0; b < 6; ++b) {
        TDSPBaseOscillator* inner = v.Osc(b).InnerOscillator();
        const bool s = typeid(*inner) == typeid(TSineOsc1);
        sine = sine && s;
        sines[6 * count + b] = s ? static_cast<TSineOsc1*>(inner) : nullptr;
      }
      // A voice with other waves renders alone, its oscillators one by one.
      if (!sine && count > 0) break;
      BlockHasSound = true;
      if (v.ControlCounter == -1) ControlTick(v);
      TRoutedLane& lane = lanes[count];
      lane.V = &v;
      lane.VoiceGain = v.TargetAmplitude;
      lane.StageGain = TThinGain{curve1, curve2, AmpEnv1, AmpEnv2};
      lane.K = lane.M = 0;
      lane.Small = lane.WasSmall = false;
      index[count++] = i;
      if (!sine) {
        allSines = false;
        ++i;
        break;
      }
    }
    if (count == 0) continue;
    for (int32_t f = 0; f < frames; ++f) {
      double u[6 * kLanes];
      // The sines that tick this frame, with their offsets, and by lane the oscillators they are.
      TSineOsc1* ticked[6 * kLanes];
      double offsets[6 * kLanes];
      int32_t nTicked = 0;
      const int8_t* lists[kLanes];
      int32_t listed[kLanes];
      for (int32_t c = 0; c < count; ++c) {
        TRoutedLane& lane = lanes[c];
        TTemplateVoice<6>& v = *lane.V;
        if (lane.K == lane.M) {
          if (v.ControlCounter >= spm) {
            ControlTick(v);
            lane.VoiceGain = v.TargetAmplitude;
          }
          // The envelopes for the run up to the next tick; the oscillators frame by frame.
          const int32_t m = std::max(1, std::min({frames - f, spm - v.ControlCounter, kRouteRun}));
          v.ControlCounter += m;
          StepADSRRun(v.Env1, lane.Env1, m, false);
          StepADSRRun(v.Env2, lane.Env2, m, false);
          lane.K = 0;
          lane.M = m;
          lane.Small = allSines && anyIsolated && RoutedRunSmall(lane, sines + 6 * c, a1, a2);
          if (lane.Small) {
            // The isolated sines take the run's steps at once, short of the block's last frame.
            TSineOsc1* quiet[6];
            int32_t nQuiet = 0;
            for (int32_t b = 0; b < 6; ++b)
              if (isolated[b]) quiet[nQuiet++] = sines[6 * c + b];
            TSineOsc1::AdvancePhases(quiet, nQuiet, std::min(m, frames - 1 - f));
          }
        }
        const bool skip = lane.Small && f + 1 < frames;
        const int8_t* list = skip ? ticking : kAllSix;
        const int32_t nb = skip ? nTicking : 6;
        lists[c] = list;
        listed[c] = nb;
        double* uc = u + 6 * c;
        RoutedSums(mx, Route.data(), v, lane.WasSmall, list, nb, uc);
        lane.WasSmall = lane.Small;
        if (!allSines) continue;
        for (int32_t j = 0; j < nb; ++j) {
          ticked[nTicked] = sines[6 * c + list[j]];
          offsets[nTicked++] = uc[list[j]];
        }
      }
      if (allSines) TSineOsc1::TickWithOffsets(ticked, offsets, nTicked);
      for (int32_t c = 0; c < count; ++c) {
        TRoutedLane& lane = lanes[c];
        TTemplateVoice<6>& v = *lane.V;
        const double e1 = lane.Env1[lane.K], e2 = lane.Env2[lane.K];
        ++lane.K;
        double heard = 0.0;
        for (int32_t j = 0; j < listed[c]; ++j) {
          const int32_t b = lists[c][j];
          TDSPOscillator& o = v.Osc(b);
          o.PhaseOffset = u[6 * c + b];
          if (allSines) o.Output = sines[6 * c + b]->Output;
          else o.TickWithPhaseOffset();
          // The envelope-shaped sample is what modulates in the next frame.
          o.Output *= e1 * a1[b] + e2 * a2[b];
          if (b == 0) heard = o.Output;
        }
        double L = heard * panL, R = heard * panR;
        ShapeAndFilter(v, L, R);
        const double gain = lane.StageGain.At(e1, e2, lane.VoiceGain, true, v.Env1.GateLevel, v.Env2.GateLevel);
        out[2 * f] += gain * L;
        out[2 * f + 1] += gain * R;
      }
    }
    for (int32_t c = 0; c < count; ++c) {
      TTemplateVoice<6>& v = *lanes[c].V;
      if (v.Age >= longestAge) {
        LongestVoice = static_cast<int32_t>(index[c]);
        longestAge = v.Age;
      }
      if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
    }
  }
}

namespace {
// The wave of an oscillator at a phase in cycles, without its amplitude; a
// table wave's phase counts entries, so the cycles are scaled to its length.
double WaveAt(TDSPOscillator& o, double cycles) {
  TDSPBaseOscillator& inner = *o.InnerOscillator();
  const double saved = inner.Phase;
  const double length = inner.GetPhaseScale(false);
  if (length == 1.0) {
    inner.Phase = cycles;
  } else {
    inner.Phase = cycles * length;
    inner.KeepPhaseBounded();
  }
  inner.ProcessSample();
  inner.Phase = saved;
  return inner.Output;
}
}  // namespace

void TTemplateSynthCore::RenderExperimentalFm() {
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  const int32_t spm = Context->SamplesPerMs;
  const TCurveRoutine curve1 = CurveRoutines[0], curve2 = CurveRoutines[1];
  int32_t longestAge = 0;
  for (size_t i = 0; i < Voices.size(); ++i) {
    auto& v = static_cast<TTemplateVoice<2>&>(*Voices[i]);
    if (v.State == kVoiceFree) continue;
    BlockHasSound = true;
    if (v.ControlCounter == -1) ControlTick(v);
    double g = v.TargetAmplitude;
    TDSPOscillator &o1 = v.Osc(0), &o2 = v.Osc(1);
    for (int32_t f = 0; f < frames; ++f) {
      if (v.ControlCounter >= spm) {
        ControlTick(v);
        g = v.TargetAmplitude;
      }
      ++v.ControlCounter;
      v.Env1.ProcessSample();
      v.Env2.ProcessSample();
      double e1 = v.Env1.Level, e2 = v.Env2.Level;
      double M[3];
      bool on[3];
      for (size_t n = 0; n < 3; ++n) {
        M[n] = e1 * FmModEnv1[n] + FmModDepth[n] + e2 * FmModEnv2[n];
        on[n] = M[n] > 0.0;
      }
      // The depths held so the chain's sidebands stay below the band the rate carries.
      const double h0 = on[0] ? M[0] : 0.0, h1 = on[1] ? M[1] : 0.0, h2 = on[2] ? M[2] : 0.0;
      const double held = v.FmHold.Scale(FmRoute, h0, h1, h2, v.FmPhaseInc1,
                                         fmlimit::DepthScale(FmRoute, h0, h1, h2, v.FmPhaseInc1));
      if (held < 1.0)
        for (double& m : M) m *= held;
      const double phi = v.FmPhase1;
      const auto w2 = [&](double x) { return WaveAt(o2, x); };
      double c = phi;
      switch (FmRoute) {
        case 0: {
          const double a = on[2] ? phi + M[2] * w2(phi) : phi;
          const double b = on[1] ? phi + M[1] * w2(a) : phi;
          c = on[0] ? phi + M[0] * w2(b) : phi;
          break;
        }
        case 1: {
          double x = on[2] ? phi + M[2] * w2(phi) : phi;
          if (on[1]) x += M[1] * w2(phi);
          c = on[0] ? phi + M[0] * w2(x) : phi;
          break;
        }
        case 2:
          c = on[2] ? phi + M[2] * w2(phi) : phi;
          if (on[1]) c += M[1] * w2(phi);
          if (on[0]) c += M[0] * w2(phi);
          break;
        case 3: {
          const double x = on[2] ? phi + M[2] * w2(phi) : phi;
          c = on[1] ? phi + M[1] * w2(x) : phi;
          if (on[0]) c += M[0] * w2(phi);
          break;
        }
        default: break;
      }
      double s = WaveAt(o1, c);
      const auto through = [&](TDSPControl& stage) {
        stage.Input = s;
        stage.ProcessSample();
        s = stage.Output;
      };
      if (ShapeOn && ShapeRoute == 0) through(v.Shaper(0));
      if (Filter1On) through(v.Filter(0, 0));
      if (ShapeOn && ShapeRoute == 1) through(v.Shaper(0));
      if (Filter2On) through(v.Filter(1, 0));
      curve1(e1);
      curve2(e2);
      const double y = ScaleTowardOne(e2, AmpEnv2) * ScaleTowardOne(e1, AmpEnv1) * g * s;
      out[2 * f] += y;
      out[2 * f + 1] += y;
      double p = v.FmPhase1 + v.FmPhaseInc1;
      // Whole cycles off at once: an increment of several cycles never lets the phase run away.
      if (p >= 1.0) p -= std::floor(p);
      v.FmPhase1 = p;
    }
    if (v.Age >= longestAge) {
      LongestVoice = static_cast<int32_t>(i);
      longestAge = v.Age;
    }
    if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
  }
}

void TTemplateSynthCore::RenderAlternativeFm() {
  const int32_t frames = BlockFrames();
  double* out = AudioOutputs[0]->OutputSum->OutputBlock();
  std::memset(out, 0, static_cast<size_t>(2 * frames) * sizeof(double));
  const int32_t spm = Context->SamplesPerMs;
  const TCurveRoutine curve1 = CurveRoutines[0], curve2 = CurveRoutines[1];
  constexpr double kTurn = static_cast<double>(static_cast<float>(2 * M_PI));
  const double maxPhase = MaxPhase, phaseDiff = PhaseDiff;
  // Past MaxPhase the phase goes back by whole PhaseDiffs, as many as bring it
  // to MaxPhase or below: one when one is enough, and never a runaway phase
  // when the increment is larger than PhaseDiff.
  const auto wrap = [&](double& p) {
    if (p > maxPhase) p -= phaseDiff * std::max(1.0, std::ceil((p - maxPhase) / phaseDiff));
  };
  int32_t longestAge = 0;
  for (size_t i = 0; i < Voices.size(); ++i) {
    auto& v = static_cast<TTemplateVoice<2>&>(*Voices[i]);
    if (v.State == kVoiceFree) continue;
    BlockHasSound = true;
    if (v.ControlCounter == -1) ControlTick(v);
    double g = v.TargetAmplitude;
    for (int32_t f = 0; f < frames; ++f) {
      if (v.ControlCounter >= spm) {
        ControlTick(v);
        g = v.TargetAmplitude;
      }
      ++v.ControlCounter;
      v.Env1.ProcessSample();
      v.Env2.ProcessSample();
      double r1 = v.Env1.Level, r2 = v.Env2.Level;
      double o[2];
      for (int32_t k = 0; k < 2; ++k) {
        const TOscSettings& s = Osc[static_cast<size_t>(k)];
        double& phase = k == 0 ? v.FmPhase1 : v.FmPhase2;
        const double half = 0.5 * (k == 0 ? v.FmPhaseInc1 : v.FmPhaseInc2);
        TDSPOscillator& osc = v.Osc(k);
        TDSPBaseOscillator& inner = *osc.InnerOscillator();
        // Two readings a sample, half a step apart: the stages run at twice the rate.
        double read[2];
        for (double& r : read) {
          double q = phase;
          for (size_t j = 0; j < 3; ++j) {
            const double m = std::sin(kTurn * q) * v.ModDepth[3 * static_cast<size_t>(k) + j];
            q *= ModAbs[static_cast<size_t>(k)] ? std::fabs(m) : m;
          }
          inner.Phase = std::isfinite(q) ? q : 0.0;
          inner.KeepPhaseBounded();
          osc.ProcessSample();
          r = osc.Output;
          phase += half;
          wrap(phase);
        }
        const double wave = v.BentTwice[static_cast<size_t>(k)].Take(read[0], read[1]);
        o[k] = (r1 * s.Env1Amount + r2 * s.Env2Amount) * wave;
      }
      double L = o[0] * Osc[0].PanLeft + o[1] * Osc[1].PanLeft;
      double R = o[0] * Osc[0].PanRight + o[1] * Osc[1].PanRight;
      ShapeAndFilter(v, L, R);
      curve1(r1);
      curve2(r2);
      const double gain = ScaleTowardOne(r1, AmpEnv1) * ScaleTowardOne(r2, AmpEnv2) * g;
      out[2 * f] += gain * L;
      out[2 * f + 1] += gain * R;
    }
    if (v.Age >= longestAge) {
      LongestVoice = static_cast<int32_t>(i);
      longestAge = v.Age;
    }
    if (v.Env1.Finished && v.Env2.Finished) EndVoice(v);
  }
}

void TTemplateSynthCore::ProcessAudio() {
  ZARVO_REALTIME_SCOPE();
  UpdateVoiceCount();
  BlockHasSound = false;
  TailsOver = true;
  if (Thin.Routed && Oscs == 6) {
    RenderRouted();
  } else if (Thin.ExperimentalFm && Oscs == 2) {
    RenderExperimentalFm();
  } else if (Thin.AlternativeFm && Oscs == 2) {
    RenderAlternativeFm();
  } else {
    switch (Oscs) {
      case 1: Render<1>(); break;
      case 2: Render<2>(); break;
      case 3: Render<3>(); break;
      default: Render<6>(); break;
    }
  }
  if (OutputKnee)
    monocard::SoftKnee(AudioOutputs[0]->OutputSum->OutputBlock(), 2 * BlockFrames(), 0.6 / OutputTrim,
                       0.97 / OutputTrim);
}

}  // namespace templateladder
