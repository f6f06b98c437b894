/*
 * Fills, varies and exchanges the steps of a card's lanes at random, working directly on its
 * parameters. Settings are read afresh for each command, as hundredths, and the chance setting is
 * tried separately for each step. ComposeSteps and AlterSteps touch only lanes whose switch is 1,
 * while SwapSteps moves whole steps across all lanes. Draw supplies the composed values.
 */
#include "cards/midi/RiffComposer.h"

#include <algorithm>
#include <cmath>

#include "base/NumberHelpers.h"
#include "plugin/DSPBasePlugin.h"
#include "ui/xsMusic.h"

TRiffComposer::TRiffComposer(TDSPBasePlugin& card, const TRiffComposeLayout& layout) : Card(card), L(layout) {
  // Mixing in the object's address gives composers seeded at the same clock value different
  // sequences.
  Random.Seed(TSeqRandom::ClockSeed() ^ reinterpret_cast<uintptr_t>(this));
}

double TRiffComposer::Setting(int32_t param) const { return Card.GetParamInt(param) * 0.01; }

bool TRiffComposer::LaneOn(int32_t lane) const { return Card.GetParamInt(L.LaneSwitch[static_cast<size_t>(lane)]) == 1; }

// Picks a point between the lane's two limits, in either order, and maps -1..1 onto 0..1. Limits
// -50 and 50 with a random 0.25 give -0.25, hence 0.375.
double TRiffComposer::Draw(int32_t lane) {
  const double a = Setting(L.RangeMin[static_cast<size_t>(lane)]);
  const double b = Setting(L.RangeMax[static_cast<size_t>(lane)]);
  const double x = std::min(a, b) + R() * std::fabs(b - a);
  return std::clamp(x * 0.5 + 0.5, 0.0, 1.0);
}

// The upward search runs to 127 before any lower key is tried, so the result may be farther away
// than a chord note just below. If neither direction finds one, k is returned unchanged.
int32_t TRiffComposer::ForceOntoChord(int32_t k, int32_t chord) const {
  if (!L.ChordSearchUpFirst) return SnapPitchToScale(k, 60, chord);
  for (int32_t p = k; p <= 127; ++p)
    if (PitchInScale(chord, p, 60) >= 0) return p;
  for (int32_t p = k; p >= 0; --p)
    if (PitchInScale(chord, p, 60) >= 0) return p;
  return k;
}

void TRiffComposer::ComposeLaneRandom(int32_t lane) {
  const double chance = Setting(L.Chance);
  const int32_t first = L.LaneFirst[static_cast<size_t>(lane)];
  for (int32_t i = first; i < first + 32; ++i) {
    if (!(R() < chance)) continue;
    const double n = Draw(lane);
    // Pitch is drawn as a key 0..127 and stored relative to key 60: n = 1 gives 67, clamped to 63.
    if (lane == kPitchLane) Card.SetParamValue(i, std::clamp(RoundToInt(n * 127) - 60, -64, 63));
    else Card.SetParamNormalized(i, n);
  }
}

void TRiffComposer::ComposeSteps() {
  const double chance = Setting(L.Chance);
  if (LaneOn(kLevelLane))
    for (int32_t i = L.LaneFirst[kLevelLane]; i < L.LaneFirst[kLevelLane] + 32; ++i)
      if (R() < chance) Card.SetParamNormalized(i, Draw(kLevelLane));
  if (LaneOn(kPitchLane)) {
    const int32_t chord = Card.GetParamInt(L.Chord);
    if (chord < 1 || chord >= static_cast<int32_t>(ChordTable.size())) {
      ComposeLaneRandom(kPitchLane);
    } else {
      const double chordChance = Setting(L.ChordChance);
      for (int32_t i = L.LaneFirst[kPitchLane]; i < L.LaneFirst[kPitchLane] + 32; ++i) {
        if (!(R() < chance)) continue;
        int32_t k = RoundToInt(Draw(kPitchLane) * 127);
        if (R() <= chordChance) k = ForceOntoChord(k, chord);
        Card.SetParamValue(i, std::clamp(k - 60, -64, 63));
      }
    }
  }
  if (LaneOn(kLenLane)) {
    // Drawn once per call, so the whole pattern shares one tendency to get length 99. It stays 0
    // unless the card has exactly one voice.
    double over = 0.0;
    if (Card.GetParamInt(L.Voices) == 1) {
      if (R() < 0.5) over = R() * 0.8;
      else if (R() < 0.2) over = 0.2;
    }
    const double tie = Setting(L.TieChance), off = Setting(L.OffChance);
    for (int32_t i = L.LaneFirst[kLenLane]; i < L.LaneFirst[kLenLane] + 32; ++i) {
      if (!(R() < chance)) continue;
      // The drawn length is written first and may then be replaced by 99, 100 (tie) or -100 (off).
      // Tie and off each get about half of the remaining steps, so a tie chance of 40 ties roughly
      // 20 percent of them.
      Card.SetParamNormalized(i, Draw(kLenLane));
      if (R() < over) {
        Card.SetParamValue(i, 99);
      } else if (R() <= 0.5) {
        if (R() < tie) Card.SetParamValue(i, 100);
      } else if (R() < off) {
        Card.SetParamValue(i, -100);
      }
    }
  }
  for (int32_t lane = kGlideLane; lane < L.Lanes; ++lane)
    if (LaneOn(lane)) ComposeLaneRandom(lane);
}

void TRiffComposer::AlterSteps() {
  const double chance = Setting(L.Chance), alter = Setting(L.Alter);
  for (int32_t lane = 0; lane < L.Lanes; ++lane) {
    if (!LaneOn(lane)) continue;
    const int32_t first = L.LaneFirst[static_cast<size_t>(lane)];
    for (int32_t i = first; i < first + 32; ++i) {
      if (!(R() < chance)) continue;
      // Scales by a factor between 1 - alter and 1 + alter: with alter 0.5 and a random 0.75, 0.4
      // becomes 0.5. A normalized 0 stays 0.
      const double n = Card.GetParamNormalized(i) * ((2 * R() - 1) * alter + 1);
      Card.SetParamNormalized(i, std::clamp(n, 0.0, 1.0));
    }
  }
}

void TRiffComposer::SwapSteps() {
  const int32_t s = Card.GetParamInt(L.Steps);
  if (s < 2) return;
  const double chance = Setting(L.Chance);
  for (int32_t i = 0; i < s; ++i) {
    if (!(R() < chance)) continue;
    int32_t j = -1;
    for (int32_t tries = 0; tries < 1001; ++tries) {
      // Rounding can yield s itself, one past the last step, so that is rejected along with i. If
      // no try succeeds, step i is left alone.
      const int32_t c = RoundToInt(R() * s);
      if (c != i && c < s) {
        j = c;
        break;
      }
    }
    if (j < 0) continue;
    for (int32_t lane = 0; lane < L.Lanes; ++lane) {
      const int32_t first = L.LaneFirst[static_cast<size_t>(lane)];
      const float a = Card.GetParamNormalized(first + i), b = Card.GetParamNormalized(first + j);
      Card.SetParamNormalized(first + i, b);
      Card.SetParamNormalized(first + j, a);
    }
  }
}
