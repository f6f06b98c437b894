// The multi-point envelope player: evaluation and advance per control step,
// start, release, retrigger and voice hand-over.
#include <algorithm>
#include <climits>
#include <cmath>

#include "dsp/DSPMathUtils.h"
#include "dsp/envelopes/MultiPointEnvelope.h"

namespace {

// MultiPointEnvTrigger indexes this with ContinueSource - 4 for sources 4 to 27, so the table
// length and that range must change together. Source 15, for example, picks 1.0 and continues at
// the old level.
constexpr float kContinueFactors[24] = {0.1f, 0.2f, 0.3f,  0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 0.95f, 0.99f, 1.0f,
                                        1.01f, 1.03f, 1.15f, 1.3f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f, 4.0f, 5.0f, 10.0f};

// x - 0.5 rounded half to even: an exact odd integer yields one less.
inline int32_t TruncHalf(double x) { return dsp::RoundToInt(x - 0.5); }

inline float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

bool IsLfoMode(uint8_t mode) { return mode == 1 || mode == 2 || mode == 4 || mode == 5; }

// True after a release that moved the position to the sustain point. Released has to be tested
// too, since a reset clears it but leaves ReleaseFlags standing.
bool JumpReleased(const TMultiPointEnvPlayer& p) { return p.Released && (p.ReleaseFlags & 2); }

}  // namespace

// Sets the accumulators, tempo and fades, but not position, direction or release state;
// MultiPointEnvResetPlayer has to follow before the player is evaluated, as in RenderToArray.
void InitMultiPointEnvPlayer(TMultiPointEnvPlayer& p) {
  p.Tempo = &DefaultMultiPointEnvTempo();
  p.StepAcc = 0.0f;
  p.FadeAcc = 0.0f;
  p.Envelope = nullptr;
  p.Active = 1;
  p.TimeMod = 0.0;
  p.SmoothState = 0.0;
  p.FadeLeft = -1;
  p.LfoFadeLeft = -1;
  p.FadeInLeft = -1;
}

// Picks the last point at or before x. Where several points share an X this is the last of them,
// so a vertical step is read after the jump. Before the first point, or without points, the
// segment is 0.
void TMultiPointEnvelopeData::Locate(TMultiPointEnvPlayer& player, float x) const {
  player.Position = x;
  int32_t i = Count() - 1;
  while (i >= 0 && static_cast<float>(Points_[static_cast<size_t>(i)]->X) > x) --i;
  player.Segment = i < 0 ? 0 : i;
}

// The outputs and EnvValue are left alone, so a new start can still fade from what the player last
// produced.
void MultiPointEnvResetPlayer(TMultiPointEnvelopeData* e, TMultiPointEnvPlayer* p) {
  if (!e || !p) return;
  e->Locate(*p, 0.0f);
  p->Direction = 1.0f;
  p->Released = 0;
  // This value means no release scale; CurveValue treats anything above -9000 as a real one.
  p->ReleaseScale = -10000.0f;
  p->SmoothState = 0.0;
  p->FadeInLeft = -1;
  p->FadeLeft = -1;
  p->LfoFadeLeft = -1;
}

namespace {

// The whole steps the fades move this call: taken from the fade accumulator on first use, once.
struct TFadeSteps {
  TMultiPointEnvPlayer& P;
  double Increment;
  // -1 means not yet taken in this call.
  int32_t Steps = -1;

  // Fade-in and crossfade can both run in one call. Sharing the result makes them move by the same
  // number of steps and adds the increment to the accumulator a single time. Without a running
  // fade the accumulator stands still.
  int32_t Take() {
    if (Steps < 0) {
      P.FadeAcc = static_cast<float>(P.FadeAcc + Increment);
      int32_t n = TruncHalf(P.FadeAcc);
      if (n == INT32_MIN) n = 0;
      P.FadeAcc -= static_cast<float>(n);
      Steps = n < 0 ? 0 : n;
    }
    return Steps;
  }
};

// The player's outputs moved from the values it fades from, by g.
inline void BlendFromFade(TMultiPointEnvPlayer& P, float g) {
  // g = 0 gives the old value and g = 1 the new one, so a fade starts without a jump.
  P.Output = g * (P.Output - P.FadeFromOutput) + P.FadeFromOutput;
  P.Shaped = g * (P.Shaped - P.FadeFromShaped) + P.FadeFromShaped;
  P.LfoValue = g * (P.LfoValue - P.FadeFromLfo) + P.FadeFromLfo;
}

// The position moved on by the whole steps of the accumulated increment.
inline void StepPosition(TMultiPointEnvPlayer& P, double increment) {
  // The fraction is carried over so that slow speeds still move: with an increment of 0.3 the
  // first three calls stay put, the fourth reaches 1.2, moves one step and keeps 0.2.
  P.StepAcc = static_cast<float>(P.StepAcc + increment);
  int32_t n = TruncHalf(P.StepAcc);
  if (n == INT32_MIN) n = 0;  // not a number or out of range: stand still
  P.StepAcc -= static_cast<float>(n);
  P.Position += static_cast<float>(n) * P.Direction;
}

}  // namespace

// The position's step per call from the segment's stage; levelScale the stage's level factor.
double TMultiPointEnvelopeData::StageIncrement(const TMultiPointEnvPlayer& P, const TMultiPointEnvSettings& S, const TMultiPointBreakPoint* A,
                                       double& levelScale) const {
  double s = 1.0;
  // The caller adds 1 to this, so 0 leaves the level unchanged. The attack stage has a time scale
  // but no level scale.
  levelScale = 0.0;
  if (A) {
    switch (A->Stage) {
      case 1:
        s = S.AttackTimeScale;
        break;
      case 2:
        s = S.DecayTimeScale;
        levelScale = S.LevelScale;
        break;
      case 3:
        s = S.ReleaseTimeScale;
        levelScale = S.LevelScale;
        break;
      default:
        break;
    }
  }
  // TimeMod 0 is neutral and 0.5 makes the envelope run half as fast again. Below -1 the factor is
  // held at 0, so modulation can stop the envelope but not reverse it; moving backwards is left to
  // Direction.
  s = (1.0 + P.TimeMod) * s;
  if (s < 0.0) s = 0.0;
  const double rate = SyncToTempo && P.Tempo ? P.Tempo->TempoFactor : 1.0;
  return rate * S.TimeScale * s * Speed;
}

// The curve's value at the position: the segment from A to the next point, bent and release-scaled.
float TMultiPointEnvelopeData::CurveValue(const TMultiPointEnvPlayer& P, const TMultiPointEnvSettings& S, const TMultiPointBreakPoint* A) const {
  const int32_t count = Count();
  const int32_t seg = P.Segment;
  const bool hasReleaseScale = P.Released && P.ReleaseScale > -9000.0f;
  const int32_t sustain = S.SustainIndex;
  if (!A) return 0.0f;
  // The last point has no segment after it, so its level holds for the rest of the time.
  if (seg >= count - 1) {
    float v = A->Y;
    if (hasReleaseScale && (ReleaseMode == 3 || (ReleaseMode == 2 && seg == sustain))) v *= P.ReleaseScale;
    return v;
  }
  const TMultiPointBreakPoint* B = Points_[static_cast<size_t>(seg) + 1].get();
  // While a note is held, the level rests on the sustain point even though the position runs on.
  // The Advance test skips this for drawing and hit tests, which need the segment beyond the
  // sustain point.
  if (S.Advance && S.Kind == 2 && sustain == seg && !P.Released && sustain < count)
    return Points_[static_cast<size_t>(sustain)]->Y;
  float ya = A->Y, yb = B->Y;
  // Released at 0.4 with a sustain level of 0.8, the scale is 0.5. If the next point is at 0.6,
  // mode 2 runs from 0.4 to 0.6 and joins the stored curve, while mode 3 scales both ends and runs
  // from 0.4 to 0.3.
  if (hasReleaseScale) {
    if (ReleaseMode == 2 && seg == sustain) ya *= P.ReleaseScale;
    if (ReleaseMode == 3) {
      ya *= P.ReleaseScale;
      yb *= P.ReleaseScale;
    }
  }
  // Stored positions may lie the whole 32-bit range apart.
  const double span = static_cast<double>(B->X) - static_cast<double>(A->X);
  float f = span != 0.0 ? static_cast<float>((P.Position - static_cast<double>(A->X)) / span) : 0.0f;
  const float c = A->CurveAmount * 2.0f - 1.0f;
  // Both bends keep the ends of the segment fixed, and an amount of 0.5 makes c zero and the line
  // straight. With c = 0.6, half way becomes 0.65 for curve 1 and 0.8 for curve 2. Strong settings
  // of curve 2 pass beyond the end value inside the segment; ValueAtWith clamps the result.
  if (A->EffectiveCurve == 1)
    f = ((1.0f - f) * c + 1.0f) * f;
  else if (A->EffectiveCurve == 2)
    f = ((1.0f - f) * 2.0f * c + 1.0f) * f;
  return ya + (yb - ya) * f;
}

// The enveloped LFO's value (0..1) at the position over the envelope value v.
double TMultiPointEnvelopeData::LfoValueAt(const TMultiPointEnvPlayer& P, const TMultiPointEnvSettings& S, float v) const {
  // The phase follows the envelope position and not elapsed time, so it runs backwards in a
  // reversed loop and stands still when the position does.
  double phase = static_cast<double>(S.LfoRateScale) * S.LfoRateFactor * P.Position + LfoPhase + S.LfoPhaseOffset;
  if (!std::isfinite(phase)) phase = 0.0;
  // Wraps into 0 to 1: 2.3 loses 2 and gives 0.3, and -1.3 gives 1 - 1.3 + 1 = 0.7.
  if (phase > 1.0)
    phase = phase - TruncHalf(phase);
  else if (phase < 0.0)
    phase = TruncHalf(std::fabs(phase)) + phase + 1.0;
  const double a = std::clamp(static_cast<double>(LfoWidth) + S.LfoWidthOffset, 0.0, 1.0);
  const double b = std::clamp(static_cast<double>(LfoCurve) + S.LfoCurveOffset, 0.0, 1.0);
  const double c = std::clamp(static_cast<double>(LfoCentre) + S.LfoCentreOffset, 0.0, 1.0);
  double w;
  if (a >= 0.5) {
    // From half width up the wave has a plateau of width e around the centre. Width 0.75 with
    // centre 0.5 holds the top from 0.25 to 0.75, and full width with that centre is constant. The
    // slopes cannot divide by zero: with lo at 0 or hi at 1 no phase reaches their branch.
    const double e = (a - 0.5) * 2.0;
    const double lo = std::max(c - e / 2.0, 0.0), hi = std::min(c + e / 2.0, 1.0);
    if (phase < lo)
      w = 2.0 * phase / lo - 1.0;
    else if (phase > hi)
      w = 2.0 * (1.0 - (phase - hi) / (1.0 - hi)) - 1.0;
    else
      w = 1.0;
  } else {
    // Below half width the wave is a single peak of width e that rests at -1 elsewhere. Width 0.25
    // with centre 0.5 rises from 0.25, passes zero at 0.375, peaks at 0.5 and is back down at
    // 0.75.
    const double e = 2.0 * a;
    const double lo = std::max(c - e / 2.0, 0.0), hi = std::min(c + e / 2.0, 1.0);
    if (phase < lo || phase > hi)
      w = -1.0;
    else if (phase < c)
      w = 2.0 * (phase - lo) / (c - lo) - 1.0;
    else if (hi > c)
      w = 2.0 * (1.0 - (phase - c) / (hi - c)) - 1.0;
    else
      w = 1.0;  // zero width: the single phase at the centre is the peak
  }
  const double k = (2.0 * b - 1.0) * 3.0;
  // The sign is taken before bending because a strong bend can push the value across zero: with k
  // = -3, 0.25 becomes -0.3125. The clamp then holds it at 0, inside its own half.
  const bool positive = w > 0.0;
  w = ((1.0 - std::fabs(w)) * k + 1.0) * w;
  w = positive ? std::clamp(w, 0.0, 1.0) : std::clamp(w, -1.0, 0.0);
  // In modes 2 and 5 the envelope scales the wave down to zero; otherwise it sets the depth around
  // 0.5. At the wave's peak with v = 0.5, the results are 0.5 and 0.75.
  if (EnvMode == 2 || EnvMode == 5)
    w = (1.0 + w) * 0.5 * v;
  else
    w = (1.0 + w * v) * 0.5;
  return std::clamp(w, 0.0, 1.0);
}

// Smoothing, then the output's offset, range and amount.
void TMultiPointEnvelopeData::SmoothAndScale(TMultiPointEnvPlayer& P) const {
  // A one-pole smoother: a coefficient of 1 follows at once, smaller ones lag, and 0 switches it
  // off. The state is kept before offset, range and Amp, so changing those does not disturb it.
  if (SmoothCoef > 0.0) {
    double o = (P.Output - P.SmoothState) * SmoothCoef + P.SmoothState;
    o = std::clamp(o, 0.0, 1.0);
    P.Output = static_cast<float>(o);
    P.SmoothState = o;
  }
  if (Signed)
    P.Output = (2.0f * P.Output - 1.0f + Offset) * static_cast<float>(Range) * Amp;
  else
    P.Output = (P.Output + Offset) * static_cast<float>(Range) * Amp;
}

// Moves on by at most one segment per call, so after a step across several short segments the
// index catches up over the following calls.
void TMultiPointEnvelopeData::EnterNextSegment(TMultiPointEnvPlayer& P) const {
  const int32_t count = Count();
  if (P.Segment >= 0 && P.Segment < count - 1 &&
      P.Position >= static_cast<float>(Points_[static_cast<size_t>(P.Segment) + 1]->X))
    ++P.Segment;
}

// A looping envelope's move: on to the sustain point and back to the loop start,
// or (styles 1 reverse, 2 back and forth) between loop start and loop end.
void TMultiPointEnvelopeData::AdvanceLooped(TMultiPointEnvPlayer& P, const TMultiPointEnvSettings& S, double increment) const {
  const int32_t count = Count();
  const int32_t sustain = S.SustainIndex;
  const int32_t loop = S.LoopStartIndex;
  const bool validLoop = loop >= 0 && sustain >= 0 && loop < count && sustain < count;
  if (LoopStyle == 0 || !validLoop || loop >= sustain || P.Released) {
    // A release during a backward pass turns the player round; otherwise it would move away from
    // the release part behind the sustain point.
    if (P.Released && P.Direction < 0.0f) P.Direction = 1.0f;
    StepPosition(P, increment);
    EnterNextSegment(P);
    // The jump back lands exactly on the loop start, dropping whatever the last step overshot.
    if (!P.Released && validLoop && P.Segment == sustain) {
      P.Position = static_cast<float>(Points_[static_cast<size_t>(loop)]->X);
      P.Segment = loop;
    }
    return;
  }
  StepPosition(P, increment);
  const float loopX = static_cast<float>(Points_[static_cast<size_t>(loop)]->X);
  const float endX = static_cast<float>(Points_[static_cast<size_t>(sustain)]->X);
  if (P.Direction >= 0.0f) {
    EnterNextSegment(P);
    // Both loop styles first reach the sustain point going forwards and turn there. The segment
    // becomes the one that ends at that point, since it is the next to be played backwards.
    if (P.Segment >= sustain) {
      P.Direction = -1.0f;
      P.Position = endX;
      P.Segment = sustain - 1;
    }
    return;
  }
  while (P.Segment > 0 && P.Position < static_cast<float>(Points_[static_cast<size_t>(P.Segment)]->X)) --P.Segment;
  if (P.Position < loopX || P.Segment < loop) {
    // Style 2 turns forwards again at the loop start; style 1 jumps to the loop end and repeats
    // the backward pass.
    if (LoopStyle == 2) {
      P.Direction = 1.0f;
      P.Position = loopX;
      P.Segment = loop;
    } else {
      P.Position = endX;
      P.Segment = sustain - 1;
    }
  }
}

// The position on by one call's increment, held at the sustain point or looped by the kind.
void TMultiPointEnvelopeData::AdvancePlayer(TMultiPointEnvPlayer& P, const TMultiPointEnvSettings& S, double increment) const {
  const int32_t sustain = S.SustainIndex;
  switch (S.Kind) {
    case 2:
      StepPosition(P, increment);
      EnterNextSegment(P);
      // The position itself is not held back here, so it may run far past the sustain point while
      // the segment stays pinned. MultiPointEnvRelease brings it back before the release plays.
      if (!P.Released && P.Segment > sustain && sustain >= 0) P.Segment = sustain;
      break;
    case 3: AdvanceLooped(P, S, increment); break;
    case 4:
      StepPosition(P, increment);
      EnterNextSegment(P);
      break;
    default:
      break;
  }
}

// Computes the outputs at the present position and moves on afterwards, so the first call after a
// reset yields the curve's start.
void TMultiPointEnvelopeData::ValueAtWith(TMultiPointEnvPlayer& P, const TMultiPointEnvSettings& S) const {
  const int32_t seg = P.Segment;
  const TMultiPointBreakPoint* A = seg >= 0 && seg < Count() ? Points_[static_cast<size_t>(seg)].get() : nullptr;
  double levelScale;
  const double increment = StageIncrement(P, S, A, levelScale);
  TFadeSteps fade{P, increment};

  float v = Clamp01(static_cast<float>((1.0 + levelScale) * CurveValue(P, S, A)));
  if (P.FadeInLeft > 0) {
    // The steps are taken after the blend, so the first call gives StartLevel exactly; with half
    // of the steps left, the level is midway to the curve.
    v = (P.FadeInTotal - P.FadeInLeft) * P.FadeInStep * (v - P.StartLevel) + P.StartLevel;
    P.FadeInLeft -= fade.Take();
  }
  // Stored before the LFO is applied: the release scale, the next trigger's starting level and the
  // segment hit test need the plain envelope level.
  P.EnvValue = v;
  const bool lfo = IsLfoMode(EnvMode);
  if (lfo) {
    const double w = LfoValueAt(P, S, v);
    P.LfoValue = static_cast<float>(w);
    P.Output = static_cast<float>(w);
  } else {
    P.LfoValue = 1.0f;
    P.Output = v;
  }
  // Shaped keeps the value from 0 to 1 from before smoothing and scaling.
  P.Shaped = P.Output;
  SmoothAndScale(P);
  // The crossfade from the values before a retrigger or hand-over.
  if (!lfo) {
    if (P.FadeLeft > 0) {
      // Blending after the smoother keeps the old values out of SmoothState, and old and new are
      // both fully scaled outputs.
      BlendFromFade(P, (P.FadeTotal - P.FadeLeft) * P.FadeStep);
      P.FadeLeft -= fade.Take();
    }
  } else if (P.LfoFadeLeft > 0) {
    BlendFromFade(P, (P.LfoFadeTotal - P.LfoFadeLeft) * P.LfoFadeStep);
    P.LfoFadeLeft -= fade.Take();
  }
  if (S.Advance) AdvancePlayer(P, S, increment);
}

int32_t TMultiPointEnvelopeData::AttackSum() const {
  // The -1 makes MultiPointEnvTrigger skip the fade-in and use the shortest crossfade.
  if (Settings->DecayIndex < 0) return -1;
  int64_t sum = 0;
  for (const auto& p : Points_) {
    if (p->DecayPoint || p->SustainPoint) break;
    sum += p->X;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

void TMultiPointEnvelopeData::RenderToArray(int32_t count, double* destination) const {
  if (count < 1 || !destination) return;
  // A private copy of the settings: the voices that play this envelope keep
  // reading the card's record undisturbed.
  TMultiPointEnvSettings settings = *Settings;
  settings.Advance = 0;
  TMultiPointEnvTempo tempo{0.0f};
  TMultiPointEnvPlayer player;
  InitMultiPointEnvPlayer(player);
  player.Tempo = &tempo;
  MultiPointEnvResetPlayer(const_cast<TMultiPointEnvelopeData*>(this), &player);
  // Points_.back() below needs at least one point, so an empty envelope is written as zeros.
  if (Count() == 0) {
    std::fill(destination, destination + count, 0.0);
    return;
  }
  // Dividing by count and not count - 1 leaves out the end point: a last X of 1000 and 4 values
  // samples 0, 250, 500 and 750.
  const float step = static_cast<float>(Points_.back()->X) / static_cast<float>(count);
  float x = 0.0f;
  for (int32_t i = 0; i < count; ++i) {
    Locate(player, x);
    ValueAtWith(player, settings);
    destination[i] = player.Output;
    x += step;
  }
}

// Sets the lengths; the FadeFrom values are the caller's to fill in. Lengths count whole position
// steps and not calls, so the fade slows down with the envelope. The LFO fade has a fixed length
// and ignores n.
void MultiPointEnvStartCrossfade(TMultiPointEnvPlayer* p, int32_t n) {
  if (!p) return;
  p->FadeTotal = std::clamp(n, 5, 30);
  p->FadeLeft = p->FadeTotal;
  p->FadeStep = 1.0f / static_cast<float>(p->FadeTotal);
  p->LfoFadeTotal = 7;
  p->LfoFadeLeft = 7;
  p->LfoFadeStep = 1.0f / 7.0f;
}

void MultiPointEnvTrigger(TMultiPointEnvelopeData* e, TMultiPointEnvPlayer* p, const TMultiPointEnvNote& note) {
  if (!p || !e) return;
  const TMultiPointEnvSettings& S = *e->Settings;
  // Has to be read before the reset, which clears Released.
  const bool jumped = JumpReleased(*p);
  // In these modes a looping envelope runs on across notes. It starts again just when a release
  // has moved it to the sustain point.
  if ((e->EnvMode == 3 || e->EnvMode == 4 || e->EnvMode == 5) && S.Kind == 3 && !jumped) return;
  if (S.TriggerMode > 1) return;
  const int32_t attack = e->AttackSum();
  const float oldEnv = p->EnvValue, oldOut = p->Output, oldShaped = p->Shaped, oldLfo = p->LfoValue;
  MultiPointEnvResetPlayer(e, p);
  MultiPointEnvStartCrossfade(p, dsp::RoundToInt(attack * static_cast<double>(note.CrossfadeFactor)));
  if (attack > 0) {
    // The fade-in covers 80 percent of the attack value: 100 gives 80 steps, and small values get
    // at least 3.
    p->FadeInTotal = std::max(dsp::RoundToInt(attack * 0.8), 3);
    p->FadeInLeft = p->FadeInTotal;
    p->FadeInStep = 1.0f / static_cast<float>(p->FadeInTotal);
    float m;
    const uint16_t src = e->ContinueSource;
    if (src == 1)
      m = note.MasterContinue;
    else if (src == 2)
      m = note.MpEc1Continue;
    else if (src == 3)
      m = note.MpEc2Continue;
    else if (src >= 4 && src <= 27)
      m = kContinueFactors[src - 4];
    else {
      // An unknown source means no continuation, so the curve starts from its own first level.
      p->FadeInLeft = -1;
      m = 0.0f;
    }
    if (e->ContinueMods == 1) m *= note.MasterContinueMod;
    if (e->ContinueMods == 2) m *= note.MpecContinueMod;
    // With a factor of 0.5 and a last level of 0.6, the new attack starts at 0.3. The clamp is
    // needed because factors go up to 10.
    p->StartLevel = Clamp01(m * oldEnv);
  } else {
    p->FadeInLeft = -1;
  }
  p->FadeFromOutput = oldOut;
  p->FadeFromShaped = oldShaped;
  p->FadeFromLfo = oldLfo;
}

void MultiPointEnvRelease(TMultiPointEnvelopeData* e, TMultiPointEnvPlayer* p) {
  if (!e || !p) return;
  const TMultiPointEnvSettings& S = *e->Settings;
  if (S.TriggerMode == 3 || !e->AllowRelease) return;
  p->ReleaseFlags = 0;
  p->Released = 1;
  p->ReleaseScale = -10000.0f;
  // This kind plays through to its end regardless of the note, so a release is recorded but moves
  // nothing.
  if (S.Kind == 4) {
    p->ReleaseFlags |= 1;
    return;
  }
  const int32_t si = S.SustainIndex;
  if (si < 0 || si >= e->Count()) return;
  const TMultiPointBreakPoint& sp = *e->GetPoint(si);
  // Takes back the distance the position ran on while the sustain level was held, so the release
  // starts from the sustain point.
  if (p->Position > static_cast<float>(sp.X)) p->Position = static_cast<float>(sp.X);
  // Modes 1 to 3 go to the sustain point even when the attack is still running. With other modes
  // an early release lets the curve continue from where it is.
  if (e->ReleaseMode >= 1 && e->ReleaseMode <= 3) {
    p->ReleaseFlags |= 2;
    p->Position = static_cast<float>(sp.X);
    p->Segment = si;
  }
  // A sustain level of 0 cannot be scaled up to the current level, so the scale becomes 0 and the
  // division is avoided.
  if (e->ReleaseMode == 2 || e->ReleaseMode == 3) p->ReleaseScale = sp.Y != 0.0f ? p->EnvValue / sp.Y : 0.0f;
}

// The target takes over the source's place on the curve and fades there from its own last outputs
// over 10 steps. The source is only read.
void MultiPointEnvCopyPosition(TMultiPointEnvPlayer* s, TMultiPointEnvPlayer* t) {
  if (!s || !t || s == t) return;
  t->FadeInLeft = -1;
  t->FadeFromOutput = t->Output;
  t->FadeFromShaped = t->Shaped;
  t->FadeFromLfo = t->LfoValue;
  MultiPointEnvStartCrossfade(t, 10);
  t->Position = s->Position;
  t->Direction = s->Direction;
  t->Segment = s->Segment;
  t->Released = s->Released;
  t->ReleaseScale = s->ReleaseScale;
}

namespace {
bool Loops(const TMultiPointEnvelopeData* e) { return e && e->Settings->Kind == 3; }
bool StartsByNote(const TMultiPointEnvelopeData* e) { return e->Settings->TriggerMode <= 1; }
}  // namespace

// Lets the new player carry on from the old one if that one has not jumped to its release; in mode
// 3 the old envelope must loop as well. If nothing is copied, the new player starts afresh where
// notes may start it.
void MultiPointEnvHandOverReleased(TMultiPointEnvelopeData* e, TMultiPointEnvPlayer* s, TMultiPointEnvPlayer* t, const TMultiPointEnvNote& note) {
  if (!t || !e) return;
  if (s == t) {
    if (JumpReleased(*t)) MultiPointEnvTrigger(e, t, note);
    return;
  }
  if (!s) return;
  // The old player may belong to another envelope, so whether it loops is asked of its own one
  // where it has one.
  const TMultiPointEnvelopeData* se = s->Envelope ? s->Envelope : e;
  bool copied = false;
  if (!JumpReleased(*s) && (e->EnvMode != 3 || Loops(se))) {
    MultiPointEnvCopyPosition(s, t);
    copied = true;
  }
  if (!copied && StartsByNote(e)) MultiPointEnvResetPlayer(e, t);
}

void MultiPointEnvHandOver(TMultiPointEnvelopeData* e, TMultiPointEnvPlayer* s, TMultiPointEnvPlayer* t, const TMultiPointEnvNote& note) {
  if (!t || !e) return;
  if (s == t) {
    MultiPointEnvTrigger(e, t, note);
    return;
  }
  if (!s) return;
  const TMultiPointEnvelopeData* se = s->Envelope ? s->Envelope : e;
  const bool jumped = JumpReleased(*s);
  // These are the cases in which the envelope runs on across notes; they share the copying rules
  // of MultiPointEnvHandOverReleased. In the remaining cases the new player starts from the
  // beginning, without a crossfade.
  if ((e->EnvMode == 3 && Loops(se) && !jumped) || ((e->EnvMode == 4 || e->EnvMode == 5) && !jumped)) {
    MultiPointEnvHandOverReleased(e, s, t, note);
    return;
  }
  if (StartsByNote(e)) MultiPointEnvResetPlayer(e, t);
}

void MultiPointEnvVoiceStart(TMultiPointEnvPlayer* p, const TMultiPointEnvNote&) {
  if (!p || !p->Envelope) return;
  if (StartsByNote(p->Envelope)) MultiPointEnvResetPlayer(p->Envelope, p);
}

void MultiPointEnvVoiceTrigger(TMultiPointEnvPlayer* p, const TMultiPointEnvNote& note) {
  if (!p || !p->Envelope) return;
  MultiPointEnvTrigger(p->Envelope, p, note);
}

void MultiPointEnvVoiceHandOver(TMultiPointEnvPlayer* oldPlayer, TMultiPointEnvPlayer* newPlayer, const TMultiPointEnvNote& note) {
  if (!newPlayer || !newPlayer->Envelope) return;
  MultiPointEnvHandOver(newPlayer->Envelope, oldPlayer, newPlayer, note);
}

void MultiPointEnvVoiceHandOverReleased(TMultiPointEnvPlayer* oldPlayer, TMultiPointEnvPlayer* newPlayer, const TMultiPointEnvNote& note) {
  if (!newPlayer || !newPlayer->Envelope) return;
  MultiPointEnvHandOverReleased(newPlayer->Envelope, oldPlayer, newPlayer, note);
}

void MultiPointEnvVoiceRestart(TMultiPointEnvPlayer* p, const TMultiPointEnvNote&) {
  if (!p || !p->Envelope) return;
  // Narrower than MultiPointEnvVoiceStart, which also resets for trigger mode 0.
  if (p->Envelope->Settings->TriggerMode == 1) MultiPointEnvResetPlayer(p->Envelope, p);
}

void MultiPointEnvNoteOff(TMultiPointEnvPlayer* p) {
  if (!p || !p->Envelope) return;
  MultiPointEnvRelease(p->Envelope, p);
}
