// Point editing, marker rules, hit tests, batch edits and the two generators
// ("Fine"/"Medium"/"Coarse" random curves and the rhythmic riff).
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <random>

#include "base/UiServices.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/envelopes/MultiPointEnvelope.h"

namespace {

// Uniform draws in 0..1 from a seeded generator.
class TDraws {
 public:
  explicit TDraws(uint32_t seed) : G_(seed) {}
  // The generator yields 32-bit integers, so dividing by 2 to the 32nd gives 0 up to just below 1;
  // a draw of exactly 1 cannot occur.
  double operator()() { return G_() / 4294967296.0; }

 private:
  std::mt19937 G_;
};

uint32_t FreshSeed() {
  return static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count() * 2654435761u);
}

inline float Clamp01(double v) { return static_cast<float>(v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v)); }

}  // namespace

// Changes the record in place. The limits are what GenerateRiff's arithmetic relies on:
// percentages become factors from 0 to 1, and the two stored-minus-one values, Range and
// Emphasize, come out as 1 to 32 and 1 to 16.
void ClampRiffSettings(TMultiPointRiffSettings& s) {
  auto c = [](int32_t& v, int32_t lo, int32_t hi) { v = std::clamp(v, lo, hi); };
  c(s.Beats, 2, 512);
  // A beat length of 0 is accepted here because GenerateRiff raises the length of a beat to at
  // least 2.
  c(s.BeatLength, 0, 4096);
  for (int32_t* v : {&s.LengthRnd, &s.BeatVary, &s.TieChance, &s.OffChance, &s.Attack, &s.AttackRnd, &s.AttackCurve,
                     &s.AttackCurveRnd, &s.Decay, &s.DecayRnd, &s.DecayCurve, &s.DecayCurveRnd, &s.PeakCurve,
                     &s.PeakCurveRnd, &s.BaseLevel, &s.BaseLevelRnd, &s.StartLevel, &s.StartLevelRnd, &s.EndLevel,
                     &s.EndLevelRnd})
    c(*v, 0, 100);
  c(s.Range, 0, 31);
  // The emphasis period is this value plus one, so the lower limit of 0 keeps the later modulo
  // from dividing by zero.
  c(s.Emphasize, 0, 15);
  c(s.EmphasizeOffset, 0, 16);
  c(s.EmphasizeAmt, -100, 100);
  c(s.EmphasizeRnd, -100, 100);
}

// With Snap 10, x = 17 leaves remainder 7, which is above 5, so it goes up to 20; x = 15 is
// exactly half way and goes down to 10. A Snap of 0 or less turns the grid off. The work is done
// in 64 bits because the multiple above may not fit in 32.
int32_t TMultiPointEnvelopeData::SnapX(int32_t x) const {
  if (Snap <= 0) return x;
  const int64_t snap = Snap;
  const int64_t r = x % snap;  // truncated toward zero
  if (r == 0) return x;
  const int64_t down = r > 0 ? x - r : x - (snap + r);  // next multiple below
  const int64_t up = r > 0 ? x + (snap - r) : x - r;    // next multiple above
  int64_t result = static_cast<double>(r) > snap * 0.5 ? up : down;
  // A multiple beyond the 32-bit range falls back to the one inside.
  if (result > INT32_MAX) result = down;
  if (result < INT32_MIN) result = up;
  return static_cast<int32_t>(result);
}

// The list owns the new point. The returned pointer stays valid when other points are inserted,
// since the vector moves the owning pointers and not the points themselves.
TMultiPointBreakPoint* TMultiPointEnvelopeData::AddPoint(float x, float y) {
  const int32_t xi = SnapX(dsp::RoundToInt(x));
  auto p = std::make_unique<TMultiPointBreakPoint>();
  p->X = xi;
  p->Y = y;
  TMultiPointBreakPoint* raw = p.get();
  // Inserting before the first point with a greater X keeps the list sorted, which Locate depends
  // on, and puts a point that shares its X with others after them.
  auto at = std::find_if(Points_.begin(), Points_.end(), [xi](const auto& q) { return q->X > xi; });
  Points_.insert(at, std::move(p));
  UpdateMarkers();
  return raw;
}

void TMultiPointEnvelopeData::MovePoint(TMultiPointBreakPoint* point, int32_t x, float y) {
  if (!point) return;
  const int32_t i = IndexOf(point);
  if (i < 0) return;
  // Snapping comes before the neighbour limits, so the order of the points wins over the grid: a
  // point pushed against its neighbour takes that neighbour's X even when it lies off the grid.
  x = SnapX(std::max(x, 0));
  if (i > 0 && x < Points_[static_cast<size_t>(i) - 1]->X) x = Points_[static_cast<size_t>(i) - 1]->X;
  // With SlidePoints on, the right neighbour is no limit, because the points after this one move
  // along with it.
  if (!SlidePoints && i + 1 < Count() && Points_[static_cast<size_t>(i) + 1]->X < x)
    x = Points_[static_cast<size_t>(i) + 1]->X;
  const int32_t old = point->X;
  // The first point changes its level but keeps its X.
  if (i > 0) point->X = x;
  point->Y = y;
  // The later points shift by the distance this point really moved, after snapping and limits.
  // With points at 0, 100 and 200, dragging the second to 150 puts the third at 250. The sum is
  // taken in 64 bits and held inside the 32-bit range.
  if (SlidePoints && i > 0 && i < Count() - 1) {
    const int64_t delta = static_cast<int64_t>(x) - old;
    for (int32_t j = i + 1; j < Count(); ++j) {
      const int64_t moved = Points_[static_cast<size_t>(j)]->X + delta;
      Points_[static_cast<size_t>(j)]->X = static_cast<int32_t>(std::clamp<int64_t>(moved, INT32_MIN, INT32_MAX));
    }
  }
  UpdateMarkers();
}

// Checks the index but not CanDeletePoint; a caller that wants to keep the first point and a
// minimum of two asks that first. The point is destroyed here, so pointers to it must be dropped.
void TMultiPointEnvelopeData::DeletePoint(int32_t index) {
  if (index < 0 || index >= Count()) return;
  Points_.erase(Points_.begin() + index);
  UpdateMarkers();
}

bool TMultiPointEnvelopeData::CanDeletePoint(int32_t index) const { return index != 0 && Count() > 2; }

// Passing null returns the first point, so a caller can walk the list by feeding each result back
// in until null comes out.
TMultiPointBreakPoint* TMultiPointEnvelopeData::NextPoint(const TMultiPointBreakPoint* point) const {
  if (!point) return Count() > 0 ? Points_[0].get() : nullptr;
  const int32_t i = IndexOf(point);
  if (i < 0 || i + 1 >= Count()) return nullptr;
  return Points_[static_cast<size_t>(i) + 1].get();
}

// A decay point must lie strictly before the sustain point; without a sustain point every position
// qualifies. The index range is left to ToggleFlag.
bool TMultiPointEnvelopeData::CanBeDecayPoint(int32_t i) const {
  for (int32_t j = 0; j < Count(); ++j)
    if (Points_[static_cast<size_t>(j)]->SustainPoint && i >= j) return false;
  return true;
}

// The last point is excluded because no segment follows it that a loop could play.
bool TMultiPointEnvelopeData::CanBeLoopStart(int32_t i) const { return CanBeDecayPoint(i) && i < Count() - 1; }

// The counterpart of CanBeDecayPoint: the sustain point must come after both the loop start and
// the decay point. With a decay point at 1 and a loop start at 2, index 3 is the earliest choice.
// Both checks together keep the marker order whichever marker is set first.
bool TMultiPointEnvelopeData::CanBeSustainPoint(int32_t i) const {
  if (i == 0) return false;
  for (int32_t j = 0; j < Count(); ++j) {
    const TMultiPointBreakPoint& p = *Points_[static_cast<size_t>(j)];
    if ((p.LoopStart || p.DecayPoint) && i <= j) return false;
  }
  return true;
}

namespace {
// Keeps at most one point flagged. The old state is read before the clearing, so toggling the
// flagged point leaves none flagged, while toggling another moves the flag there.
template <class F>
void ToggleFlag(std::vector<std::unique_ptr<TMultiPointBreakPoint>>& points, int32_t i, F flag) {
  if (i < 0 || i >= static_cast<int32_t>(points.size())) return;
  const bool had = flag(*points[static_cast<size_t>(i)]) != 0;
  for (auto& p : points) flag(*p) = 0;
  if (!had) flag(*points[static_cast<size_t>(i)]) = 1;
}
}  // namespace

void TMultiPointEnvelopeData::ToggleDecayPoint(int32_t i) {
  if (!CanBeDecayPoint(i)) return;
  ToggleFlag(Points_, i, [](TMultiPointBreakPoint& p) -> uint8_t& { return p.DecayPoint; });
  UpdateMarkers();
}

void TMultiPointEnvelopeData::ToggleLoopStart(int32_t i) {
  if (!CanBeLoopStart(i)) return;
  ToggleFlag(Points_, i, [](TMultiPointBreakPoint& p) -> uint8_t& { return p.LoopStart; });
  UpdateMarkers();
}

void TMultiPointEnvelopeData::ToggleSustainPoint(int32_t i) {
  if (!CanBeSustainPoint(i)) return;
  ToggleFlag(Points_, i, [](TMultiPointBreakPoint& p) -> uint8_t& { return p.SustainPoint; });
  UpdateMarkers();
}

// Returns the first match in list order, not the closest. The reach is twice the tolerance in X,
// so tolerance 5 around x = 100 accepts 90 to 110, and a fixed 0.1 in level.
TMultiPointBreakPoint* TMultiPointEnvelopeData::FindPointNear(float x, float y, float tolerance) const {
  for (const auto& p : Points_) {
    const float px = static_cast<float>(p->X);
    if (x - 2 * tolerance <= px && px <= x + 2 * tolerance && y - 0.1f <= p->Y && p->Y <= y + 0.1f) return p.get();
  }
  return nullptr;
}

// A segment is hit near its middle, not along its whole length: the curve is evaluated at the
// midpoint and compared with the click. The result is the point that starts the segment.
TMultiPointBreakPoint* TMultiPointEnvelopeData::FindSegmentNear(float x, float y, float tolerance) const {
  // Evaluated with private copies: the settings the voices read stay as they are.
  TMultiPointEnvSettings settings = *Settings;
  // Without Advance the evaluation leaves the position alone and CurveValue does not hold the
  // sustain level, so the segment after the sustain point gives its drawn value.
  settings.Advance = 0;
  TMultiPointEnvPlayer player = *Player;
  for (int32_t i = 0; i + 1 < Count(); ++i) {
    const TMultiPointBreakPoint& a = *Points_[static_cast<size_t>(i)];
    const TMultiPointBreakPoint& b = *Points_[static_cast<size_t>(i) + 1];
    const float m = b.X > a.X ? a.X + (static_cast<float>(b.X) - a.X) * 0.5f : static_cast<float>(a.X);
    if (m < x - 2 * tolerance || m > x + 2 * tolerance) continue;
    Locate(player, m);
    ValueAtWith(player, settings);
    // EnvValue is compared because it is the level from 0 to 1 before LFO, smoothing, offset and
    // range, the same scale as the points' Y.
    if (player.EnvValue >= y - 0.1f && player.EnvValue <= y + 0.1f) return Points_[static_cast<size_t>(i)].get();
  }
  return nullptr;
}

// Falling and level segments get the mirrored amount so that bent segments bulge the same way.
// With a = 0.8 a rise gets 0.8 and a fall 0.2; half way through a segment of curve 1 between 0 and
// 1, both then give 0.65. An amount of 0.5 is straight.
void TMultiPointEnvelopeData::SetAllCurveAmounts(float a) {
  BeginUpdate();
  for (int32_t i = 0; i < Count(); ++i) {
    TMultiPointBreakPoint& p = *Points_[static_cast<size_t>(i)];
    if (i + 1 < Count())
      p.CurveAmount = p.Y >= Points_[static_cast<size_t>(i) + 1]->Y ? 1.0f - a : a;
    else
      p.CurveAmount = a;
  }
  EndUpdate();
}

void TMultiPointEnvelopeData::SetAllCurveKinds(uint8_t k) {
  BeginUpdate();
  for (auto& p : Points_) p->CurveKind = k;
  EndUpdate();
}

// The clamp loses information: a level of 0.8 doubled becomes 1, and halving it again gives 0.5,
// not 0.4.
void TMultiPointEnvelopeData::ScaleLevels(float f) {
  BeginUpdate();
  for (auto& p : Points_) p->Y = Clamp01(static_cast<double>(f) * p->Y);
  EndUpdate();
}

// Results are rounded to whole positions but not snapped to the grid, and a negative factor puts
// points at 0 instead of before the start.
void TMultiPointEnvelopeData::ScaleTimes(float f) {
  BeginUpdate();
  for (auto& p : Points_) p->X = std::max(dsp::RoundToInt(static_cast<double>(f) * p->X), 0);
  EndUpdate();
}

void TMultiPointEnvelopeData::SetAllLevels(float v) {
  BeginUpdate();
  for (auto& p : Points_) p->Y = v;
  EndUpdate();
}

void TMultiPointEnvelopeData::Randomize(int32_t mode) { Randomize(mode, FreshSeed()); }

// The same seed, mode and zoom resolution give the same points, because the draws are taken in a
// fixed order. Adding, removing or moving a draw changes the curves of existing seeds.
void TMultiPointEnvelopeData::Randomize(int32_t mode, uint32_t seed) {
  TDraws random(seed);
  // The mode limits how far the level may move per point: modes 0, 1 and 2 draw a depth up to
  // 0.25, 0.5 and 1. Other modes keep this first draw, which is taken in any case.
  double c = random();
  if (mode == 0)
    c = random() * 0.25;
  else if (mode == 1)
    c = random() * 0.5;
  else if (mode == 2)
    c = random();
  const double d = random();
  const double e = ZoomResolution;
  BeginUpdate();
  Clear();
  int32_t f = dsp::RoundToInt(random() * 8) + 1;
  double g = 1.0, h = 0.0, t = 0.0;
  const double end = static_cast<double>(ZoomResolution) * 16.0;
  // The mean spacing is 0.5 to 1.5 times the zoom resolution, and each step varies by the same
  // factors around it, so the number of points differs from curve to curve.
  const double spacing = static_cast<float>((d + 0.5) * e);
  for (int32_t i = 0; t < end && spacing > 0.0; ++i) {
    auto p = std::make_unique<TMultiPointBreakPoint>();
    p->CurveKind = 0;
    p->CurveAmount = static_cast<float>(random());
    // Clamping the running level itself, and not just the stored one, lets the walk leave a limit
    // as soon as the direction turns.
    h = Clamp01(h + random() * g * 0.5 * c);
    p->Y = static_cast<float>(h);
    p->X = dsp::RoundToInt(t);
    Points_.push_back(std::move(p));
    t += (random() + 0.5) * spacing;
    // The index is not restarted after a turn, so the new f is a divisor and not a distance: after
    // a turn at 4, f = 3 gives the next one at 6.
    if (i > 0 && i % f == 0) {
      f = dsp::RoundToInt(random() * 8) + 1;
      g = -g;
    }
  }
  EndUpdate();
  UpdateMarkers();
  // These are the modes in which the player uses the LFO. Their draws come last, so the points of
  // a seed do not depend on the envelope mode.
  if (EnvMode == 1 || EnvMode == 2 || EnvMode == 4 || EnvMode == 5) {
    SetLfoRate(static_cast<float>(random() * 0.5));
    SetLfoWidth(static_cast<float>(random()));
    SetLfoCentre(static_cast<float>(random()));
    SetLfoCurve(static_cast<float>(random()));
    SetLfoPhase(static_cast<float>(random()));
  }
}

// When the dialog is declined the function returns before any callback or change, so the envelope
// stays as it was.
bool TMultiPointEnvelopeData::ComposeRiff() {
  TMultiPointRiffSettings settings;
  if (!Ui().Ask(settings)) return false;
  GenerateRiff(settings, FreshSeed());
  return true;
}

void TMultiPointEnvelopeData::GenerateRiff(const TMultiPointRiffSettings& given, uint32_t seed) {
  TMultiPointRiffSettings s = given;
  ClampRiffSettings(s);  // stored presets and hand-set values alike
  if (OnBeginChange) OnBeginChange(this);
  TDraws random(seed);
  BeginUpdate();
  // The destructor closes the update, rebuilds the markers and then reports the change, in that
  // order, so a listener sees finished data. It also runs when an allocation throws, which keeps
  // BeginUpdate paired with EndUpdate.
  struct TDone {
    TMultiPointEnvelopeData* E;
    ~TDone() {
      E->EndUpdate();
      E->UpdateMarkers();
      if (E->OnEndChange) E->OnEndChange(E);
    }
  } done{this};
  Clear();
  const double L = s.BeatLength;
  const double lr = s.LengthRnd / 100.0;
  const int32_t B = s.Beats;
  const double vary = s.BeatVary / 100.0;
  std::vector<int32_t> entries;
  for (int32_t b = 0; b < B; ++b) {
    const int32_t len = std::max(2, dsp::RoundToInt(((2 * random() - 1) * lr + 1) * L));
    const double r = random();
    // With BeatVary at 100, half of the draws split a beat in two and a further 8 percent merge it
    // with the next one. Taking the second half as the remainder keeps odd lengths whole: 5
    // becomes 2 and 3.
    if (r < vary * 0.5) {
      const int32_t half = len / 2;
      entries.push_back(half);
      entries.push_back(len - half);
    } else if (r < vary * 0.58 && b < B - 1) {
      entries.push_back(2 * len);
      // The doubled entry stands for two beats, so the next one is skipped; the test against the
      // last beat makes sure there is one.
      ++b;
    } else {
      entries.push_back(len);
    }
  }
  // Halving a beat of 2 or 3 leaves entries of 1. A minimum of 2 is needed so that attack and
  // decay can each take at least one step below.
  for (int32_t& e : entries) e = std::max(e, 2);
  const int32_t N = static_cast<int32_t>(entries.size());

  auto pct = [](int32_t v) { return v / 100.0; };
  const double attack = pct(s.Attack), attackRnd = pct(s.AttackRnd), decay = pct(s.Decay), decayRnd = pct(s.DecayRnd);
  const double attackCurve = pct(s.AttackCurve), attackCurveRnd = pct(s.AttackCurveRnd);
  const double peakCurve = pct(s.PeakCurve), peakCurveRnd = pct(s.PeakCurveRnd);
  const double decayCurve = pct(s.DecayCurve), decayCurveRnd = pct(s.DecayCurveRnd);
  const double base = pct(s.BaseLevel), baseRnd = pct(s.BaseLevelRnd);
  const double start = pct(s.StartLevel), startRnd = pct(s.StartLevelRnd);
  const double endLevel = pct(s.EndLevel), endRnd = pct(s.EndLevelRnd);
  const double tieChance = pct(s.TieChance), offChance = pct(s.OffChance);
  const double empAmt = pct(s.EmphasizeAmt), empRnd = pct(s.EmphasizeRnd);
  const int32_t every = s.Emphasize + 1;  // at least 1 after the clamp
  const int32_t first = s.EmphasizeOffset;
  Signed = s.Signed ? 1 : 0;
  Range = s.Range + 1;
  SyncToTempo = s.SynchTempo ? 1 : 0;
  // In signed mode the stored level 0.5 comes out as zero, since the player maps it by 2 * 0.5 -
  // 1.
  const float silence = s.Signed ? 0.5f : 0.0f;

  auto spread = [&](double v, double sp) { return (2 * random() - 1) * sp + v; };
  // Points are appended without sorting. That holds because the loop below adds them with X that
  // does not fall: start, peak, decay, then the next entry.
  auto add = [&](int64_t x, float amount, float y) {
    auto p = std::make_unique<TMultiPointBreakPoint>();
    p->CurveKind = 0;
    p->X = static_cast<int32_t>(std::clamp<int64_t>(x, 0, INT32_MAX));
    p->CurveAmount = amount;
    p->Y = y;
    TMultiPointBreakPoint* raw = p.get();
    Points_.push_back(std::move(p));
    return raw;
  };
  int64_t t = 0;
  bool tie = false;
  // The extra pass at N adds the closing point. Ties and rests are ruled out for the last entry
  // and the closing pass, so that point exists and can carry the sustain marker; the first pass
  // likewise provides the loop start.
  for (int32_t pos = 0; pos <= N; ++pos) {
    bool prevTie = tie;
    tie = random() < tieChance && pos + 1 < N;
    const bool off = random() < offChance && pos + 1 < N;
    if (off) prevTie = false;
    if (!prevTie) {
      const float amount = Clamp01(spread(attackCurve, attackCurveRnd));
      const float y = off ? silence : Clamp01(spread(base, baseRnd));
      TMultiPointBreakPoint* p = add(t, amount, y);
      if (s.Loop && pos == 0) p->LoopStart = 1;
      if (s.Loop && pos == N) p->SustainPoint = 1;
    }
    if (pos < N && !off) {
      const int32_t len = entries[static_cast<size_t>(pos)];
      int32_t a = dsp::RoundToInt(spread(attack, attackRnd) * len);
      int32_t c = dsp::RoundToInt(spread(decay, decayRnd) * len);
      a = std::max(std::min(a, len - 1), 1);
      c = std::max(std::min(c, len - 1), 1);
      // Attack and decay must not overlap. With len 100, a = 30 and c = 80 shorten the attack to
      // 20, while a = 70 and c = 60 shorten the decay to 30. Peak and decay point then share one
      // X.
      if (a + c >= len) {
        if (a < len / 2)
          a = len - c;
        else
          c = len - a;
      }
      double D = 0.0;
      if (every != 1) {
        D = ((2 * random() - 1) * empRnd + 1) * empAmt;
        // With Emphasize 3 and offset 0, entries 0, 4 and 8 get D and the others its negative. D
        // scales the random part of the peak and end levels, not their base values.
        if (pos < first || (pos - first) % every != 0) D = -D;
      }
      if (!prevTie) {
        const float amount = Clamp01(spread(peakCurve, peakCurveRnd));
        add(t + a, amount, Clamp01((2 * random() - 1) * startRnd * (1 + D) + start));
      }
      // A tied entry drops its decay point, and the next one drops its start and peak, so the
      // curve runs straight from this peak to the next entry's decay point.
      if (!tie) {
        const float amount = Clamp01(spread(decayCurve, decayCurveRnd));
        add(t + len - c, amount, Clamp01((2 * random() - 1) * endRnd * (1 + D) + endLevel));
      }
    }
    if (pos < N) t += entries[static_cast<size_t>(pos)];
  }
}
