/*
 * Draws random numbers and turns them into parameter values for a plug-in, with the kinds and
 * probabilities in TRandomizerSettings choosing the ranges. The randomizing routines draw through
 * ProgramRandom, which hands out the shared generator unless a TUse on the calling thread has put
 * a card's own engine in its place. The values come from one running sequence, so adding, dropping
 * or reordering a draw changes what a fixed seed produces.
 */
#include "plugin/ParamRandomizers.h"

#include <atomic>
#include <chrono>
#include <cmath>

#include "base/NumberHelpers.h"
#include "plugin/CardRandom.h"
#include "plugin/DSPBasePlugin.h"

namespace {
bool g_fixed = false;
uint32_t g_seed = 0;
// The card generator a TCardRandom::TUse routes this thread's draws to.
thread_local std::mt19937* t_cardRandom = nullptr;

// The clock is read once, for the first seed; later calls step an atomic counter, so cards created
// in the same clock tick or on different threads still get different seeds.
uint32_t NextCardRandomSeed() {
  static std::atomic<uint32_t> counter{static_cast<uint32_t>(
      std::chrono::steady_clock::now().time_since_epoch().count())};
  return counter.fetch_add(0x9E3779B9u);
}

std::mt19937& SharedRandom() {
  static std::mt19937 generator(5489u);
  return generator;
}
}  // namespace

std::mt19937& ProgramRandom() { return t_cardRandom ? *t_cardRandom : SharedRandom(); }

TCardRandom::TCardRandom() : Engine_(NextCardRandomSeed()) {}
double TCardRandom::Unit() { return std::uniform_real_distribution<double>(0.0, 1.0)(Engine_); }
int32_t TCardRandom::Int(int32_t n) {
  return n <= 1 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(Engine_);
}
// Keeps the pointer it replaces, so nested uses unwind to the outer card and then to the shared
// generator. It must end on the thread that began it, and before the TCardRandom goes.
TCardRandom::TUse::TUse(TCardRandom& random) : Previous_(t_cardRandom) { t_cardRandom = &random.Engine_; }
TCardRandom::TUse::~TUse() { t_cardRandom = Previous_; }

// Seeds the shared engine alone: under a TUse, draws keep coming from the card's engine,
// unaffected.
void ReseedProgramRandom() {
  SharedRandom().seed(g_fixed ? g_seed
                               : static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

void FixProgramRandomSeed(bool fixed, uint32_t seed) {
  g_fixed = fixed;
  g_seed = seed;
  ReseedProgramRandom();
}

double RandomUnit() { return std::uniform_real_distribution<double>(0.0, 1.0)(ProgramRandom()); }
int32_t RandomInt(int32_t n) { return n <= 1 ? 0 : std::uniform_int_distribution<int32_t>(0, n - 1)(ProgramRandom()); }

namespace {

// RandomUnit stays below 1, so p = 0 never passes and p = 1 always does; a draw is used either
// way.
bool With(float p) { return RandomUnit() < p; }
double Between(double lo, double hi) { return lo + RandomUnit() * (hi - lo); }
void SetValue(TDSPBasePlugin& p, int32_t i, double v) {
  if (i >= 0) p.SetParamValue(i, v);
}
void SetNorm(TDSPBasePlugin& p, int32_t i, double v) {
  if (i >= 0) p.SetParamNormalized(i, v);
}
void SetMs(TDSPBasePlugin& p, int32_t i, double ms) {
  if (i >= 0) p.SetParamValue(i, MsToTimecents(static_cast<float>(ms)));
}

// Picks both selectors together, as the range drawn for s2 can depend on s1. A fixed first
// selector wins over a fixed second one, then comes a missing parameter, then the section kind.
// With FixedSelector1 = 2 and no fixed second, the result is 2 and a draw from 0..119.
void SelectorPair(const TRandomizerSettings& s, int32_t sel1, int32_t sel2, double& s1, double& s2) {
  const float p = s.PSpecialSelectors;
  if (s.FixedSelector1 >= 0 && sel1 >= 0) {
    s1 = s.FixedSelector1;
    s2 = s.FixedSelector2 >= 0 ? s.FixedSelector2 : RandomInt(120);
    return;
  }
  if (s.FixedSelector2 >= 0 && sel2 >= 0) {
    s2 = s.FixedSelector2;
    s1 = 0;
    return;
  }
  if (sel1 < 0 || sel2 < 0) {
    s2 = RandomUnit() * 120;
    s1 = RandomUnit() * 3;
    return;
  }
  switch (s.SectionKind) {
    case 0:
      s1 = RandomInt(3);
      s2 = s1 == 2 ? RandomInt(111) : s1 == 1 ? RandomInt(123) : RandomInt(110);
      break;
    case 1: s1 = 1; s2 = (With(p) && RandomInt(3) == 2) ? 81 + RandomInt(10) : RandomInt(10); break;
    case 2:
      s1 = 1;
      // Results 0 and 5 fall to the default, which repeats the usual 19..38, so s2 leaves that
      // range with chance p * 4/6.
      if (With(p)) {
        switch (RandomInt(6)) {
          case 1: s2 = 41 + RandomInt(20); break;
          case 2: s2 = 81 + RandomInt(10); break;
          case 3: s2 = 10 + RandomInt(9); break;
          case 4: s2 = RandomInt(10); break;
          default: s2 = 19 + RandomInt(20); break;
        }
      } else {
        s2 = 19 + RandomInt(20);
      }
      break;
    case 3:
      // RandomInt is drawn only when With passes, so the range 19..30 has chance p / 6.
      if (With(p) && RandomInt(6) == 2) { s1 = 1; s2 = 19 + RandomInt(12); }
      else { s1 = 2; s2 = 11 + RandomInt(7); }
      break;
    case 5: s1 = 1; s2 = 41 + RandomInt(20); break;
    case 6: s1 = 3; s2 = RandomInt(95); break;
    case 7: s1 = 4; s2 = RandomInt(44); break;
    case 8: s1 = 1; s2 = 91 + RandomInt(24); break;
    case 9:
      s1 = 1;
      if (With(p)) {
        switch (RandomInt(6)) {
          case 1: s2 = 41 + RandomInt(20); break;
          case 2: s2 = 19 + RandomInt(20); break;
          case 3: s2 = RandomInt(10); break;
          default: s2 = 10 + RandomInt(9); break;
        }
      } else {
        s2 = 10 + RandomInt(9);
      }
      break;
    case 10: s1 = 1; s2 = (With(p) && RandomInt(6) == 2) ? 39 + RandomInt(2) : 61 + RandomInt(13); break;
    case 11: s1 = RandomUnit() < 0.5 ? 1 : 0; s2 = RandomUnit() < 0.5 ? 19 + RandomInt(20) : RandomInt(100); break;
    case 12: {
      static const int table[17] = {6, 36, 30, 3, 7, 8, 9, 10, 11, 12, 4, 33, 34, 35, 37, 46, 47};
      // k runs 0..23: 1 to 16 each pick one table entry, while 0 and 17 to 23 give 6, so 6 comes
      // up 8 times in 24.
      const int k = RandomInt(24);
      s1 = 0;
      s2 = k >= 1 && k <= 16 ? table[k] : 6;
      break;
    }
    case 13: {
      static const int table[6] = {6, 3, 33, 34, 35, 37};
      const int k = RandomInt(9);
      s1 = 0;
      s2 = k >= 1 && k <= 5 ? table[k] : 6;
      break;
    }
    case 14: {
      const int k = RandomInt(4);
      s1 = 0;
      s2 = k == 1 ? 3 : k == 2 ? 30 : 6;
      break;
    }
    case 18: s1 = 2; s2 = 23 + RandomInt(12); break;
    case 19: s1 = 2; s2 = 45 + RandomInt(34); break;
    case 20: s1 = 2; s2 = 79 + RandomInt(33); break;
    case 21: s1 = 1; s2 = 115 + RandomInt(10); break;
    default: s1 = RandomInt(3); s2 = RandomInt(120); break;
  }
}

}  // namespace

void RandomizeFilter(TDSPBasePlugin& p, int32_t freq, int32_t amount, const TRandomizerSettings& s, int32_t balance,
                     int32_t offset, int32_t selector1, int32_t selector2) {
  if (s.SectionKind == -1) return;
  if (With(s.PFrequency)) SetValue(p, freq, 750 + RandomUnit() * 270);
  if (With(s.PAmount)) {
    const bool wide = s.Type == 41 || s.Type == 42;
    SetNorm(p, amount, wide ? Between(0.2, 0.8) : Between(0.4, 0.6));
  }
  // One draw decides for both selectors, so they are replaced as a matching pair or not at all.
  if (With(s.PSelectors)) {
    double s1 = 0, s2 = 0;
    SelectorPair(s, selector1, selector2, s1, s2);
    SetValue(p, selector1, s1);
    SetValue(p, selector2, s2);
  }
  if (With(s.POffset)) {
    double lo = 0, hi = 0;
    switch (s.Type) {
      case 29: case 32: {
        static const int v[7] = {0, -12, -5, 7, 12, 19, 24};
        // Half of the twelve results, 0 and 7 to 11, mean no offset; each listed step has 1 in 12.
        const int k = RandomInt(12);
        lo = hi = k >= 1 && k <= 6 ? v[k] : 0;
        break;
      }
      case 30: case 33: lo = -24; hi = 24; break;
      case 31: {
        const int k = RandomInt(7);
        lo = hi = k == 1 ? 12 : k == 2 ? -12 : k == 3 ? 24 : 0;
        break;
      }
      default: {
        const int k = RandomInt(12);
        lo = hi = k == 1 ? 12 : k == 2 ? -12 : 0;
        break;
      }
    }
    // With lo equal to hi, Between returns that value but still uses a draw. Over -24..24,
    // rounding makes the two ends half as likely as the other steps.
    SetValue(p, offset, std::round(Between(lo, hi)));
  }
  if (With(s.PBalance)) {
    double lo = 0.45, hi = 0.55;
    // Type 29 takes the narrow range 60% of the time and otherwise falls to the next test for
    // 0.36..0.64.
    if (s.Type == 29 && RandomUnit() < 0.6) { lo = 0.43; hi = 0.57; }
    else if (s.Type == 29 || s.Type == 35) { lo = 0.36; hi = 0.64; }
    else if (s.Type == 30 || s.Type == 37) { lo = 0.01; hi = 0.99; }
    else if (s.Type == 36) { lo = 0.2; hi = 0.8; }
    SetNorm(p, balance, Between(lo, hi));
  }
}

// The last two indices come as fourth, then third; all are int32_t, so a swapped call would
// compile. No probability is tested here: unless the kind is -1, each index of 0 or more gets a
// new value.
void RandomizeEnvelope(TDSPBasePlugin& p, int32_t first, int32_t second, const TRandomizerSettings& s,
                       int32_t fourth, int32_t third) {
  const int32_t k = s.EnvelopeKind;
  if (k == -1) return;
  SetNorm(p, first, 0.001 + RandomUnit() * ((k == 0 ? 0.055 : 0.15) - 0.001));
  SetNorm(p, second, k == 3 ? Between(0.2, 0.75) : Between(0.3, 0.55));
  SetNorm(p, third, k == 0 ? Between(0.8, 1.0) : k == 3 ? Between(0.1, 0.3) : Between(0.1, 1.0));
  SetNorm(p, fourth, k == 1 ? Between(0.3, 0.75) : Between(0.25, 0.55));
}

void RandomizeModAmounts(TDSPBasePlugin& p, int32_t first, const TRandomizerSettings& s) {
  if (s.EnvelopeTimeKind == -1 || first < 0) return;
  // Kinds above 2 or below -1 use column 0. Kind 1, for example, gives first + 1 a time of 128 to
  // 512 ms and first + 6 a normalised 0.2 to 1.
  const int k = s.EnvelopeTimeKind >= 0 && s.EnvelopeTimeKind <= 2 ? s.EnvelopeTimeKind : 0;
  static const double delay[3] = {128, 512, 3276.8};
  static const double lo1[3] = {1, 128, 409.6}, hi1[3] = {128, 512, 4096};
  static const double top2[3] = {64, 512, 2048};
  static const double top34[3] = {128, 512, 4096};
  static const double lo5[3] = {32, 102.4, 512}, hi5[3] = {512, 2048, 4096};
  static const double lo6[3] = {0.8, 0.2, 0.001};
  static const double lo7[3] = {64, 256, 1024}, hi7[3] = {128, 512, 4096};
  SetMs(p, first + 0, With(s.PEnvelopeDelay) ? RandomUnit() * delay[k] : 0.0);
  SetMs(p, first + 1, Between(lo1[k], hi1[k]));
  SetMs(p, first + 2, RandomUnit() * top2[k]);
  SetMs(p, first + 3, With(s.PStage4) ? RandomUnit() * top34[k] : 0.0);
  SetMs(p, first + 4, With(s.PStage5) ? RandomUnit() * top34[k] : 0.0);
  SetMs(p, first + 5, Between(lo5[k], hi5[k]));
  SetNorm(p, first + 6, lo6[k] + RandomUnit() * (1 - lo6[k]));
  SetMs(p, first + 7, Between(lo7[k], hi7[k]));
}

// fine takes the balance slot, a normalised range centred on 0.5, and transposition the offset
// slot, rounded to whole steps. A SectionKind of -1 therefore changes nothing here either.
void RandomizeOscillator(TDSPBasePlugin& p, int32_t level, int32_t shape, int32_t fine, int32_t transposition,
                         int32_t waveGroup, int32_t wave, const TRandomizerSettings& s, int32_t option) {
  (void)option;
  // The filter routine draws exactly these parts (level, shape, wave pair, transposition, fine).
  RandomizeFilter(p, level, shape, s, fine, transposition, waveGroup, wave);
}
