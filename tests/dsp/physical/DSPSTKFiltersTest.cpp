/*
 * Checks the small filters, the noise source and the two envelopes by feeding samples and
 * comparing outputs and internal fields. Filters are set up first and then run on impulses or
 * constants, while noise and envelopes advance one tick at a time. The resonator and the ADSR also
 * need a rate context, because their settings are given in hertz and seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "dsp/SignalTables.h"
#include "dsp/physical/DSPSTKFilters.h"

namespace {

template <typename F>
double DSPSTKFiltersFeed(F& f, double x) {
  f.Input = x;
  f.ProcessSample();
  return f.Output;
}

}  // namespace

TEST(DSPSTKFilters, FixedOrderFiltersAndTheirSetters) {
  TDSPSTK_OnePole pole;
  pole.SetPole(0.0);  // a wire
  EXPECT_EQ(pole.B[0], 1.0);
  EXPECT_EQ(pole.A[1], 0.0);
  EXPECT_EQ(DSPSTKFiltersFeed(pole, 0.7), 0.7);
  pole.SetPole(0.9);  // unity gain at DC
  double y = 0.0;
  for (int i = 0; i < 2000; ++i) y = DSPSTKFiltersFeed(pole, 1.0);
  EXPECT_NEAR(y, 1.0, 1e-9);
  // The gain is 1 - |pole|, so -0.5 gives B[0] 0.5, and A[1] holds the negated pole. Unity gain
  // now falls at half the sample rate instead of at DC.
  pole.RebuildPole(-0.5);
  EXPECT_EQ(pole.B[0], 0.5);
  EXPECT_EQ(pole.A[1], 0.5);

  TDSPSTK_OneZero zero;
  zero.SetZero(0.0);
  EXPECT_EQ(zero.B[0], 1.0);
  EXPECT_EQ(zero.B[1], 0.0);
  zero.SetZero(-1.0);  // 0.5 (x + x1): a two-sample average
  EXPECT_EQ(DSPSTKFiltersFeed(zero, 1.0), 0.5);
  EXPECT_EQ(DSPSTKFiltersFeed(zero, 0.0), 0.5);

  TDSPSTK_TwoZero two;
  two.SetB0(1.0), two.SetB1(2.0), two.SetB2(3.0);
  // A braced list is evaluated left to right, so the four samples run in order; as plain function
  // arguments their order would be unspecified.
  const double impulse[] = {DSPSTKFiltersFeed(two, 1.0), DSPSTKFiltersFeed(two, 0.0), DSPSTKFiltersFeed(two, 0.0), DSPSTKFiltersFeed(two, 0.0)};
  EXPECT_EQ(std::vector<double>(impulse, impulse + 4), (std::vector<double>{1, 2, 3, 0}));

  TDSPSTK_PoleZero dc;
  dc.SetBlockZero(0.99);
  // The step leaves a remainder that shrinks by 0.99 a sample, and 0.99^5000 is about 1e-22, far
  // under the tolerance.
  for (int i = 0; i < 5000; ++i) y = DSPSTKFiltersFeed(dc, 1.0);
  EXPECT_NEAR(y, 0.0, 1e-12);
}

TEST(DSPSTKFilters, ResonatorRingsAtItsFrequencyAtEveryRate) {
  for (int32_t rate : {44100, 96000}) {
    TDSPRateContext context;
    UpdateRateContext(context, rate, 44);
    TDSPSTK_BiQuad bq;
    bq.ShareRateContext();
    bq.SetRateContext(&context);
    bq.SetResonance(1000.0, 0.999, true);
    EXPECT_DOUBLE_EQ(bq.A[2], 0.999 * 0.999);
    // Opposite outer coefficients with a zero middle one put the zeros at DC and at half the
    // sample rate.
    EXPECT_DOUBLE_EQ(bq.B[0], -bq.B[2]);
    EXPECT_EQ(bq.B[1], 0.0);
    // Zero crossings of the impulse response: two per period.
    int crossings = 0;
    double prev = DSPSTKFiltersFeed(bq, 1.0);
    // The loop covers one second, so half the crossings is the frequency in hertz.
    for (int i = 1; i < rate; ++i) {
      const double cur = DSPSTKFiltersFeed(bq, 0.0);
      if ((prev < 0.0) != (cur < 0.0)) ++crossings;
      prev = cur;
    }
    EXPECT_NEAR(crossings / 2.0, 1000.0, 10.0) << rate;
  }
}

TEST(DSPSTKFilters, NoiseKindsAndRanges) {
  InitSignalTables();
  struct TCase {
    int32_t Asked, Kind;
    double Lo, Hi;
  };
  // Requests are clamped to 0 through 32, so 40 becomes 32 and -3 becomes 0. The upper bound for
  // both is 199998 / 1001 - 1, about 198.8.
  const TCase cases[] = {
      {40, 32, -1.0, 2.0 * 99999 / 1001 - 1},  // above 32: the kind-0 formula
      {-3, 0, -1.0, 2.0 * 99999 / 1001 - 1},
      {1, 1, -20.0, 20.0},
      {2, 2, -20.0, 20.0},
      {7, 7, -10.0, 40.0},
      {9, 9, -1.0, 1.0},
      {3, 3, -1.0, 1.0},
      {5, 5, -1.0, 1.0},
      {6, 6, -1.0, 1.0},
      {11, 11, -1000.0, 1000.0},
  };
  for (const TCase& c : cases) {
    TDSPSTK_Noise n;
    n.SetNoiseType(c.Asked);
    EXPECT_EQ(n.Kind, c.Kind);
    double lo = 1e9, hi = -1e9;
    for (int i = 0; i < 50000; ++i) {
      n.Tick();
      lo = std::min(lo, n.Output);
      hi = std::max(hi, n.Output);
    }
    EXPECT_GE(lo, c.Lo) << c.Asked;
    EXPECT_LT(hi, c.Hi + 1e-9) << c.Asked;
    // Spread over most of the range, not stuck.
    EXPECT_GT(hi - lo, 0.5 * (c.Hi - c.Lo)) << c.Asked;
  }
  // Generator A from seed 1.
  TDSPSTK_Noise a;
  a.SetNoiseType(3);
  a.Tick();
  // One step from seed 1 gives 1 * 1234567 + 890123 = 2124690, the number scaled in the next check
  // to about -0.999.
  EXPECT_EQ(a.Seed, 1234567u + 890123u);
  EXPECT_DOUBLE_EQ(a.Output, 2.0 * (2124690.0 / 4294967295.0) * 0.9999999 - 1.0);
  // Two sources seeded alike repeat each other; another seed does not.
  TDSPSTK_Noise p, q, r(77);
  for (int i = 0; i < 10; ++i) {
    p.ProcessSample(), q.ProcessSample(), r.ProcessSample();
    EXPECT_EQ(p.Output, q.Output);
  }
  EXPECT_NE(p.Output, r.Output);
}

TEST(DSPSTKFilters, TableNoiseWalksItsWindow) {
  InitSignalTables();
  TDSPSTK_Noise n;
  n.SetNoiseType(12);
  EXPECT_EQ(n.TablePos, 256);
  // Leaves at the first step that does not advance by one, which must be the wrap back to 256. The
  // bound ends the loop if no wrap comes.
  for (int i = 256; i <= 19000; ++i) {
    EXPECT_EQ(n.TablePos, i);
    n.Tick();
    if (n.TablePos != i + 1) break;
  }
  EXPECT_EQ(n.TablePos, 256);
  // The entry at the current position is read before the position moves, so this tick yields entry
  // 256.
  n.Tick();
  EXPECT_EQ(n.Output, 1000 * NoiseTable[256]);
  // Kind 0 resets to the common window.
  n.SetNoiseType(0);
  n.ResetNoiseTable();
  EXPECT_EQ(n.TableStart, 4096);
  EXPECT_EQ(n.TableEnd, 15000);
}

TEST(DSPSTKFilters, EnvelopeRampsAndSetTarget) {
  TDSPSTK_Envelope e;
  e.SetRate(-0.25);
  EXPECT_EQ(e.Rate, 0.25);
  e.KeyOn();
  EXPECT_EQ(e.GetState(), 1);
  std::vector<double> v;
  for (int i = 0; i < 5; ++i) v.push_back(DSPSTKFiltersFeed(e, 0.0));
  EXPECT_EQ(v, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.0}));
  EXPECT_EQ(e.GetState(), 0);
  e.SetTarget(1.0);  // already there: stays idle
  EXPECT_EQ(e.GetState(), 0);
  e.KeyOn();
  EXPECT_EQ(e.GetState(), 0);
  e.SetValue(0.3);
  EXPECT_EQ(e.Value, 0.3);
  EXPECT_EQ(e.GetState(), 0);
  // From 0.3 at 0.25 a tick the value goes to 0.05 and then stops at 0 instead of overshooting;
  // the third tick shows it stays there.
  e.SetTarget(0.0);
  for (int i = 0; i < 3; ++i) DSPSTKFiltersFeed(e, 0.0);
  EXPECT_EQ(e.Value, 0.0);
}

TEST(DSPSTKFilters, AdsrStagesAndSetTarget) {
  TDSPRateContext context;
  // At 1000 Hz a millisecond is one sample, so 10 ms gives a step of 1 / 10 = 0.1 and 5 ms gives
  // 0.2.
  UpdateRateContext(context, 1000, 1);
  TDSPSTK_ADSR a;
  a.ShareRateContext();
  a.SetRateContext(&context);
  EXPECT_EQ(a.GetState(), TDSPSTK_ADSR::kAttack);
  // Ticked before any KeyOn: the attack ends at once and the decay lands on the sustain level.
  DSPSTKFiltersFeed(a, 0.0);
  EXPECT_EQ(a.GetState(), TDSPSTK_ADSR::kDecay);
  DSPSTKFiltersFeed(a, 0.0);
  EXPECT_EQ(a.Value, 0.5);
  a.SetAllTimes(0.01, 0.02, -0.4, 0.005);  // 10 ms, 20 ms, sustain clamped to 0, 5 ms at 1 kHz
  EXPECT_DOUBLE_EQ(a.AttackRate, 0.1);
  EXPECT_DOUBLE_EQ(a.DecayRate, 0.05);
  EXPECT_EQ(a.SustainLevel, 0.0);
  EXPECT_DOUBLE_EQ(a.ReleaseRate, 0.2);
  // Must come before SetSustainLevel, since SetValue would overwrite the sustain level with 0.
  a.SetValue(0.0);  // also the sustain level
  a.SetSustainLevel(0.5);
  a.KeyOn();
  int attack = 0;
  while (a.GetState() == TDSPSTK_ADSR::kAttack && attack < 100) DSPSTKFiltersFeed(a, 0.0), ++attack;
  // Ten steps of 0.1 may miss 1.0 by rounding and need one more, hence the tolerance of 1.
  EXPECT_NEAR(attack, 10, 1);
  EXPECT_EQ(a.Value, 1.0);
  int decay = 0;
  while (a.GetState() == TDSPSTK_ADSR::kDecay && decay < 100) DSPSTKFiltersFeed(a, 0.0), ++decay;
  EXPECT_NEAR(decay, 10, 1);
  EXPECT_EQ(a.GetState(), TDSPSTK_ADSR::kSustain);
  EXPECT_EQ(a.Value, 0.5);

  struct TCase {
    double Target;
    int16_t State;
    double Rate, Sustain;
  };
  // From 0.5, a higher target attacks, a lower one decays and an equal one goes straight to
  // sustain with rate 0. The target becomes the sustain level each time.
  const TCase cases[] = {{0.8, TDSPSTK_ADSR::kAttack, 0.1, 0.8}, {0.2, TDSPSTK_ADSR::kDecay, 0.05, 0.2}, {0.5, TDSPSTK_ADSR::kSustain, 0.0, 0.5}};
  for (const TCase& c : cases) {
    a.SetValue(0.5);
    a.SetTarget(c.Target);
    EXPECT_EQ(a.GetState(), c.State) << c.Target;
    EXPECT_DOUBLE_EQ(a.Rate, c.Rate) << c.Target;
    EXPECT_EQ(a.SustainLevel, c.Sustain) << c.Target;
  }
  a.SetValue(0.5);
  a.KeyOff();
  // The release runs 0.5, 0.3, 0.1, 0 at 0.2 a tick, so the fourth tick is spare.
  for (int i = 0; i < 4; ++i) DSPSTKFiltersFeed(a, 0.0);
  EXPECT_EQ(a.Value, 0.0);
  EXPECT_EQ(a.GetState(), TDSPSTK_ADSR::kDone);
}
