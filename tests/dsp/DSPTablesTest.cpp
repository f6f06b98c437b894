/*
 * Pins the contents, memory layout and lifetime of the curve, wave, signal and envelope tables
 * that a whole process shares. The SharedTables tests read tables set up once for their suite,
 * covering shapes, guard areas and out-of-range input. The lifecycle tests free and rebuild the
 * tables, compare heap builds with the prebuilt ones, and write the tables to a file and read them
 * back. Because the tables are global, each lifecycle test leaves them initialised for whatever
 * runs next, and pointers obtained before a free must not be used after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "dsp/DSPArrayHelpers.h"
#include "dsp/DSPCurves.h"
#include "dsp/DSPMathControls.h"
#include "dsp/DSPMathUtils.h"
#include "dsp/DSPWaveTables.h"
#include "dsp/PrebuiltDspTables.h"
#include "dsp/SignalTables.h"
#include "dsp/envelopes/DSPMultiStageEnv.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The tables are set up once before the first test of the suite and stay in place afterwards.
// InitSharedDspTables prepares the signal tables as well.
class SharedTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitSharedDspTables(); }
};

// Builds the tables on the heap (as a program without prebuilt ones does) while alive.
struct TBuildOnHeap {
  // The switch acts on the next build, so tables that already exist have to be freed while this
  // object is alive to get heap ones. Its destructor turns the prebuilt tables back on.
  TBuildOnHeap() { UsePrebuiltDspTables(false); }
  ~TBuildOnHeap() { UsePrebuiltDspTables(true); }
};

// The signal tables have a free call of their own. Both are needed when the noise signals are to
// be drawn again too.
void FreeAllTables() {
  FreeSharedDspTables();
  FreeSignalTables();
}

// A NaN entry is skipped, because std::max keeps m when the comparison fails. Finite contents are
// therefore checked separately, in WaveLengthsAndFallback.
double MaxAbs(const double* t, int32_t n) {
  double m = 0;
  for (int32_t i = 0; i < n; ++i) m = std::max(m, std::fabs(t[i]));
  return m;
}

}  // namespace

TEST(ArrayHelpers, NormalizeAndSmoothAndTriangle) {
  double a[] = {0.5, -2, 1};
  // Divides by the largest magnitude, here 2, and keeps the signs.
  NormalizeTable(a, 3);
  EXPECT_DOUBLE_EQ(a[0], 0.25);
  EXPECT_DOUBLE_EQ(a[1], -1.0);
  EXPECT_DOUBLE_EQ(a[2], 0.5);
  double z[] = {0, 0, 0};
  // An all-zero table stays zero instead of becoming 0 / 0.
  NormalizeTable(z, 3);
  EXPECT_EQ(z[0], 0.0);

  double s[] = {1, 0, 0, 0};
  // The figures follow from blending neighbours in place, nine tenths to one tenth, around a ring:
  // (1, 0) becomes (0.9, 0.1), then (0.1, 0) becomes (0.09, 0.01), then (0.01, 0) becomes (0.009,
  // 0.001). Last, entry 3 meets entry 0, and (0.001, 0.9) becomes (0.0909, 0.8101). Each blend
  // keeps the pair's sum, so the total stays 1.
  SmoothTable(s, 4, 1);
  EXPECT_NEAR(s[0], 0.8101, 1e-12);
  EXPECT_NEAR(s[1], 0.09, 1e-12);
  EXPECT_NEAR(s[2], 0.009, 1e-12);
  EXPECT_NEAR(s[3], 0.0909, 1e-12);
  EXPECT_NEAR(s[0] + s[1] + s[2] + s[3], 1.0, 1e-12);
  double keep[] = {1, 2, 3};
  // Zero passes leave the table as it is.
  SmoothTable(keep, 3, 0);
  EXPECT_EQ(keep[1], 2.0);

  EXPECT_FLOAT_EQ(TrianglePhase(0.0f), 0.0f);
  EXPECT_FLOAT_EQ(TrianglePhase(0.25f), 1.0f);
  EXPECT_FLOAT_EQ(TrianglePhase(0.5f), 0.0f);
  EXPECT_FLOAT_EQ(TrianglePhase(0.75f), -1.0f);
  EXPECT_FLOAT_EQ(TrianglePhase(1.25f), TrianglePhase(0.25f));
}

TEST_F(SharedTables, ReadyRightAfterStartUp) {
  EXPECT_TRUE(SharedDspTablesReady());
  EXPECT_TRUE(SignalTablesReady());
  // Curves are numbered from 1, since 0 stands for the identity, which has no table; waves are
  // numbered from 0.
  for (int k = 1; k <= 32; ++k) EXPECT_TRUE(CurveTableBuilt(k)) << k;
  for (int w = 0; w < kWaveCount; ++w) EXPECT_TRUE(WaveTableBuilt(w)) << w;
}

TEST_F(SharedTables, CurveRoutinesAndGuards) {
  TCurveRoutine r = nullptr;
  GetCurveRoutine(0, r);
  EXPECT_EQ(r, &CurveIdentity);
  GetCurveRoutine(33, r);
  EXPECT_EQ(r, &CurveIdentity);
  // An unknown curve gives no table, whereas GetCurveRoutine falls back to the identity so callers
  // have something to call.
  EXPECT_EQ(BuildCurveTable(33), nullptr);
  EXPECT_EQ(BuildCurveTable(0), nullptr);
  // A second request returns the table already built, not a new one.
  EXPECT_EQ(BuildCurveTable(5), BuildCurveTable(5));

  GetCurveRoutine(7, r);
  double v = 0.5;
  // The routine replaces the value with the curve's value, and curve 7 squares it. An input of 1.0
  // reads the last of the 16384 points, number 16383, so the result stays just under 1.
  r(v);
  EXPECT_DOUBLE_EQ(v, 0.25);
  v = 1.0;
  r(v);
  EXPECT_DOUBLE_EQ(v, (16383.0 / 16384) * (16383.0 / 16384));

  std::vector<double> vals{0.5};
  // ApplyCurveTable multiplies by the curve instead of replacing the value: 0.5 * 0.25 = 0.125.
  ApplyCurveTable(vals.data(), BuildCurveTable(7), 1);
  EXPECT_DOUBLE_EQ(vals[0], 0.125);

  // The float literal is widened on purpose; 0.001f as a double differs from 0.001 by more than
  // this comparison allows.
  EXPECT_DOUBLE_EQ(ApplyCurve1(0), static_cast<double>(0.001f));
  const double* t1 = BuildCurveTable(1);
  // Curve points start at index 400 behind the zero head, so the last one is at 400 + 16383.
  EXPECT_EQ(ApplyCurve1(1), t1[400 + 16383]);
  EXPECT_LT(ApplyCurve1(1), 1.0);
  EXPECT_GT(ApplyCurve1(1), 0.9995);

  EXPECT_EQ(InverseCurve1(0.0005), 0.0);
  const double inv = InverseCurve1(0.5);
  EXPECT_NEAR(inv, 0.9, 0.01);
  // Results are n / 16384, exact in binary, so multiplying back recovers the point number without
  // rounding trouble.
  EXPECT_GE(t1[400 + static_cast<int>(inv * 16384)], 0.5);
  EXPECT_LT(t1[400 + static_cast<int>(inv * 16384) - 1], 0.5);
  // A value above the last point has no inverse and is returned unchanged.
  EXPECT_EQ(InverseCurve1(2.0), 2.0);
  // The inverse is the first point at or above the value (the curve rises).
  for (int32_t n = 1; n < 16384; ++n) ASSERT_LE(t1[400 + n - 1], t1[400 + n]) << n;
  // A plain scan serves as the reference for InverseCurve1. The two agree just because the curve
  // does not fall, which the loop before this checks.
  auto firstAtOrAbove = [&](double x) {
    for (int32_t n = 0; n < 16384; ++n)
      if (x <= t1[400 + n]) return n / 16384.0;
    return x;
  };
  // The probes sit on and beside table points. The double just above point 77 must move on to a
  // later point, and 1.0 and infinity lie past the end and come back as they are.
  for (double x : {-1.0, 0.0, t1[400], t1[400 + 77], std::nextafter(t1[400 + 77], 1.0), 0.25, 0.999, t1[400 + 16383],
                   1.0, std::numeric_limits<double>::infinity()})
    EXPECT_EQ(InverseCurve1(x), firstAtOrAbove(x)) << x;
  for (int32_t k = 0; k <= 1000; ++k) ASSERT_EQ(InverseCurve1(k / 1000.0), firstAtOrAbove(k / 1000.0)) << k;
  // Checked apart from the list because a NaN result would fail the equality test there.
  EXPECT_TRUE(std::isnan(InverseCurve1(std::nan(""))));

  // Guard layout: zero head, tail copies of the last point, zeros after.
  const double* t7 = BuildCurveTable(7);
  // The checks sit on the edges of the layout: zeros up to 399, points from 400 to 16783, 399
  // copies of the last point up to 17182, then zeros to 17215.
  EXPECT_EQ(t7[0], 0.0);
  EXPECT_EQ(t7[399], 0.0);
  EXPECT_EQ(t7[16784], t7[16783]);
  EXPECT_EQ(t7[17182], t7[16783]);
  EXPECT_EQ(t7[17183], 0.0);
  EXPECT_EQ(t7[17215], 0.0);
}

TEST_F(SharedTables, CurveLookupsStayInsideForHostileInput) {
  for (int k = 1; k <= 32; ++k) {
    TCurveRoutine r = nullptr;
    GetCurveRoutine(k, r);
    const double* t = BuildCurveTable(k);
    for (double x : {kNaN, -kNaN, kInf, -kInf, 1e300, -1e300, 3e9, -3e9, 1.0 + 1e-3}) {
      double v = x;
      r(v);  // ASan reports any read outside the block
      EXPECT_FALSE(std::isnan(v)) << k;
      // Input above 1 is held at the last point. The comparison is false for NaN, which is handled
      // below.
      if (x > 1) {
        EXPECT_EQ(v, t[16783]) << k;
      }
      // These inputs give 0 and not the first point of the curve: curve 1 yields 0.001 at 0 but
      // must yield 0 here.
      if (std::isnan(x) || x < 0) {
        EXPECT_EQ(v, 0.0) << k;
      }
    }
    double buf[4] = {kNaN, kInf, -1e300, 0.25};
    ApplyCurveTable(buf, t, 4);
    // 0.25 * 16384 = 4096 is the point read. The valid value comes last to show that the hostile
    // ones before it do not disturb the rest of the run.
    EXPECT_EQ(buf[3], t[400 + 4096] * 0.25);
  }
}

// A run curved at once is the run curved one value at a time, for every
// curve, the identity, hostile values and in place.
TEST_F(SharedTables, CurveValuesMatchTheRoutineValueByValue) {
  const double in[] = {0.0, 0.25, 0.5, 0.999, 1.0, 1.5, -0.2, kNaN, kInf, -1e300, 1e-9};
  constexpr int n = static_cast<int>(sizeof in / sizeof in[0]);
  for (int k = 0; k <= 32; ++k) {
    TCurveRoutine r = nullptr;
    GetCurveRoutine(k, r);
    double out[n], same[n];
    // One call writes to a separate buffer and the next overwrites its own input, so a version
    // that reads ahead after writing would show a difference.
    CurveValues(r, in, out, n);
    std::copy(in, in + n, same);
    CurveValues(r, same, same, n);
    for (int i = 0; i < n; ++i) {
      double v = in[i];
      r(v);
      // Bytes are compared because a NaN may pass through the identity, and NaN is not equal to
      // itself.
      EXPECT_EQ(std::memcmp(&v, &out[i], sizeof v), 0) << k << " " << i;
      EXPECT_EQ(std::memcmp(&v, &same[i], sizeof v), 0) << k << " " << i;
    }
  }
}

TEST_F(SharedTables, WaveLengthsAndFallback) {
  struct Case { int wave; int length; };
  for (Case c : {Case{0, 256}, {28, 16000}, {44, 16000}, {93, 32768}, {96, 49152}, {104, 65536}, {105, 66048},
                 {110, 65536}, {119, 65536}, {92, 256}})
    EXPECT_EQ(WaveTableLength(c.wave), c.length) << c.wave;
  int32_t l6 = 0, lm = 0, lb = 0;
  const double* sine = GetWaveTable(6, l6);
  // A wave number below 0 or past the last falls back to wave 6, the sine, together with its
  // length of 256.
  EXPECT_EQ(GetWaveTable(-1, lm), sine);
  EXPECT_EQ(GetWaveTable(120, lb), sine);
  EXPECT_EQ(lm, 256);
  EXPECT_EQ(lb, 256);

  int32_t l0 = 0, l110 = 0;
  const double* saw = GetWaveTable(0, l0);
  const double* saw110 = GetWaveTable(110, l110);
  EXPECT_NE(saw, saw110);
  EXPECT_EQ(l110, 65536);
  // Waves 0 and 110 are one shape at two lengths. 65536 / 256 = 256, so each short entry matches
  // every 256th long one.
  for (int i = 0; i < 256; ++i) EXPECT_DOUBLE_EQ(saw[i], saw110[i * 256]) << i;
  EXPECT_EQ(saw[0], 0.0);
  EXPECT_EQ(saw[128], 1.0);

  // Every table: finite, guard zeros after its end.
  for (int w = 0; w < kWaveCount; ++w) {
    int32_t L = 0;
    const double* t = GetWaveTable(w, L);
    for (int i = 0; i < L; ++i) ASSERT_TRUE(std::isfinite(t[i])) << w << ":" << i;
    // The entries behind the end must be zero and readable, so the loop runs past L on purpose.
    for (int i = L; i < L + kWaveGuardSamples; ++i) ASSERT_EQ(t[i], 0.0) << w;
  }
}

// Waves of one generator and length read one table; another length keeps
// its own.
TEST_F(SharedTables, WavesOfOneGeneratorAndLengthShareATable) {
  struct Case { int wave, same; bool shared; };
  for (Case c : {Case{111, 110, true}, {117, 110, true}, {119, 118, true}, {36, 6, true}, {118, 110, false},
                 {110, 0, false}}) {
    int32_t a = 0, b = 0;
    const double* t = GetWaveTable(c.wave, a);
    const double* u = GetWaveTable(c.same, b);
    EXPECT_EQ(t == u, c.shared) << c.wave << " " << c.same;
    // States the rule from both sides: the pointers are equal exactly when generator and length
    // are equal. Waves 110 and 0 differ in length, so they keep separate tables.
    EXPECT_EQ(WaveGeneratorOf(c.wave) == WaveGeneratorOf(c.same) && a == b, c.shared) << c.wave;
    EXPECT_TRUE(WaveTableBuilt(c.wave));
  }
}

TEST_F(SharedTables, WaveShapes) {
  int32_t L = 0;
  const double* sawsin = GetWaveTable(32, L);
  for (int i = 0; i < L; ++i) {
    EXPECT_GE(sawsin[i], -1.0);
    // This wave lies wholly below zero and is not normalised, so its range is pinned as it is.
    EXPECT_LE(sawsin[i], -0.68);
  }
  EXPECT_EQ(sawsin[0], -1.0);
  const double* n4 = GetWaveTable(43, L);
  EXPECT_LE(MaxAbs(n4, L), 1.0);
  const double* n5 = GetWaveTable(44, L);
  for (int i = 0; i < L; ++i) EXPECT_GE(n5[i], 0.0);
  int32_t L2 = 0;
  EXPECT_EQ(GetWaveTable(28, L2), GetWaveTable(28, L));  // noise drawn once
  const double* s1 = GetWaveTable(6, L);
  const double* s2 = GetWaveTable(36, L2);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(s1[i], s2[i]);
  // Entry 64 of 256 is a quarter turn, the peak of the sine.
  EXPECT_NEAR(s1[64], 1.0, 1e-12);

  // Shaped waves are normalised, except SmRND3 which keeps its gain.
  for (int w = 49; w <= 92; ++w) {
    const double* t = GetWaveTable(w, L);
    if (w == 87) {
      EXPECT_LE(MaxAbs(t, L), 1.3);
    } else {
      EXPECT_NEAR(MaxAbs(t, L), 1.0, 1e-15) << w;
    }
  }
  const double* q3 = GetWaveTable(75, L);
  const double* q4 = GetWaveTable(76, L2);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(q3[i], q4[i]);

  // SoftSaw is not normalised and jumps once, at x = 0.9.
  const double* soft = GetWaveTable(1, L);
  // x = 0.9 falls at 230.4, so entry 230 is still on the cosine and 231 is the first on the ramp 1
  // - 2x. The single-precision two pi is needed to match to 1e-15.
  EXPECT_NEAR(soft[230], std::cos(static_cast<double>(6.2831855f) * 230 / 256), 1e-15);
  EXPECT_NEAR(soft[231], 1.0 - 2.0 * 231 / 256, 1e-15);
  // 1/2 Wave: two positive humps in the first half, silence in the second.
  const double* half = GetWaveTable(37, L);
  EXPECT_NEAR(half[32], 1.0, 1e-12);
  EXPECT_NEAR(half[96], 1.0, 1e-12);
  // A tiny negative is allowed because rounding can leave the zero between the two humps slightly
  // below 0.
  for (int i = 0; i < 128; ++i) EXPECT_GE(half[i], -1e-12) << i;
  for (int i = 128; i < 256; ++i) EXPECT_EQ(half[i], 0.0) << i;
  // Octave stacks and detuned stacks are normalised.
  for (int w = 93; w <= 109; ++w) {
    const double* t = GetWaveTable(w, L);
    EXPECT_NEAR(MaxAbs(t, L), 1.0, 1e-15) << w;
  }
}

TEST_F(SharedTables, WaveReadsStayInside) {
  int32_t L = 0;
  const double* t = GetWaveTable(3, L);
  // -1e-300 is a trap: adding 256 to wrap it rounds to exactly 256, which is already one past the
  // last entry.
  for (double ph : {kNaN, kInf, -kInf, 1e300, -1e300, -0.5, 255.999999, 256.0, -1e-300})
    EXPECT_TRUE(std::isfinite(ReadWaveLinear(t, L, ph))) << ph;
  EXPECT_DOUBLE_EQ(ReadWaveLinear(t, L, 10.5), 0.5 * (t[10] + t[11]));
  // Between the last entry and the end, the neighbour is t[0], not the zero guard at t[256].
  EXPECT_DOUBLE_EQ(ReadWaveLinear(t, L, 255.5), 0.5 * (t[255] + t[0]));

  EXPECT_EQ(ReadWaveLinear(nullptr, 0, 3.0), 0.0);
  TWaveTableReader r;
  double silent[4] = {1, 1, 1, 1};
  r.Render(silent, 4);  // no table yet: silence
  EXPECT_EQ(silent[3], 0.0);
  r.SetTable(t, L);
  double out[64];
  // An increment just under 256 can round the advanced phase up to the table length, and 1e-320 is
  // too small for a normal double. Whatever the increment, Phase must end in the range from 0 up
  // to but not including L.
  for (double inc : {kNaN, kInf, -kInf, 1e300, -1e300, -3.7, 1e-320, 255.99999999999997}) {
    r.SetIncrement(inc);
    r.Render(out, 64);
    for (double v : out) ASSERT_TRUE(std::isfinite(v)) << inc;
    ASSERT_GE(r.Phase, 0.0);
    ASSERT_LT(r.Phase, L);
  }
  r.SetPhase(0);
  r.SetIncrement(0.5);
  r.Render(out, 4);
  // Output is read before the phase advances: out[0] is at 0, out[1] at 0.5 and out[2] at 1.0.
  EXPECT_DOUBLE_EQ(out[1], 0.5 * (t[0] + t[1]));
  EXPECT_DOUBLE_EQ(out[2], t[1]);
}

TEST(SharedTablesLifecycle, FreeTwiceAndRebuild) {
  InitSharedDspTables();
  int32_t L = 0;
  // The values are copied because the table behind the pointer goes away with the free.
  const std::vector<double> smrnd(GetWaveTable(85, L), GetWaveTable(85, L) + 256);
  FreeSharedDspTables();
  EXPECT_FALSE(SharedDspTablesReady());
  EXPECT_FALSE(CurveTableBuilt(1));
  EXPECT_FALSE(WaveTableBuilt(0));
  // A second free with nothing left must do no harm, and a rebuild must still work after it.
  FreeSharedDspTables();
  InitSharedDspTables();
  EXPECT_TRUE(SharedDspTablesReady());
  EXPECT_TRUE(WaveTableBuilt(119));
  // The smoothed noise waves depend only on the shared noise table: same every build.
  const double* again = GetWaveTable(85, L);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(again[i], smrnd[i]);
}

// The start-up builds the tables on several threads; every table, the random
// ones included, is the one a build on first request gives.
TEST(SharedTablesLifecycle, StartUpBuildIsTheBuildOnRequest) {
  // Lives to the end of the test, so both builds compared here really compute their tables.
  TBuildOnHeap onHeap;
  FreeSharedDspTables();
  InitSignalTables();  // built once per process, drawing random numbers itself
  // Seeding comes after the signal tables are built, since their own draws would otherwise shift
  // the sequence for the first build and not for the second.
  dsp::SeedRandom(77);
  std::vector<std::vector<double>> onRequest;
  for (int32_t w = 0; w < kWaveCount; ++w) {
    int32_t L = 0;
    const double* t = GetWaveTable(w, L);
    // The guard entries are copied too, so that the comparison covers them.
    onRequest.emplace_back(t, t + L + kWaveGuardSamples);
  }
  std::vector<std::vector<double>> curves;
  for (int32_t k = 1; k <= kCurveTypeCount; ++k) {
    const double* t = BuildCurveTable(k);
    curves.emplace_back(t, t + kCurveTableEntries);
  }
  // The next random number stands for the generator's state after the build. If the start-up build
  // drew more or fewer numbers, the last check would differ.
  const double next = dsp::Random();
  FreeSharedDspTables();

  dsp::SeedRandom(77);
  InitSharedDspTables();
  for (int32_t w = 0; w < kWaveCount; ++w) {
    int32_t L = 0;
    const double* t = GetWaveTable(w, L);
    ASSERT_EQ(std::vector<double>(t, t + L + kWaveGuardSamples), onRequest[static_cast<size_t>(w)]) << "wave " << w;
  }
  for (int32_t k = 1; k <= kCurveTypeCount; ++k) {
    const double* t = BuildCurveTable(k);
    ASSERT_EQ(std::vector<double>(t, t + kCurveTableEntries), curves[static_cast<size_t>(k - 1)]) << "curve " << k;
  }
  // The random source is left where the build on request leaves it.
  EXPECT_EQ(dsp::Random(), next);
}

// The tables the build computed and each program carries are, value for value,
// what a fresh start-up builds; a program set up from them points into them.
TEST(SharedTablesLifecycle, PrebuiltTablesAreAFreshStartUpBuild) {
  const TPrebuiltDspTables* prebuilt = PrebuiltDspTables();
  ASSERT_NE(prebuilt, nullptr) << "the test program carries no prebuilt tables";
  {
    TBuildOnHeap onHeap;
    FreeAllTables();
    // The prebuilt tables match a build from the start seed. With the signal tables freed as well,
    // the noise is drawn again from that point.
    dsp::SeedRandom(dsp::kRandomStartSeed);
    InitSharedDspTables();
    for (int32_t k = 1; k <= kCurveTypeCount; ++k) {
      const double* built = BuildCurveTable(k);
      // Makes sure the table was really built on the heap; otherwise the comparison below would
      // check prebuilt memory against itself. Curve k is stored at position k - 1.
      ASSERT_NE(built, prebuilt->Curves + (k - 1) * kCurveTableStride);
      ASSERT_EQ(std::memcmp(built, prebuilt->Curves + (k - 1) * kCurveTableStride, kCurveTableStride * sizeof(double)), 0)
          << "curve " << k;
    }
    // The order of this list is the storage order of the signals; NoiseSignal, for one, is number
    // 8.
    const double* signals[kSignalTableCount] = {ZeroSignal,       UnitSignal,      HalfSignal,    TwoSignal,
                                                ThreeSignal,      FortyEightSignal, SixtyFourSignal, HundredSignal,
                                                NoiseSignal,      TinyNoiseSignal};
    for (int32_t k = 0; k < kSignalTableCount; ++k)
      ASSERT_EQ(std::memcmp(signals[k], prebuilt->Signals + k * kSignalTableLength, kSignalTableLength * sizeof(double)), 0)
          << "signal " << k;
    for (int32_t w = 0; w < kWaveCount; ++w) {
      int32_t length = 0;
      const double* built = GetWaveTable(w, length);
      ASSERT_EQ(std::memcmp(built, prebuilt->Waves[w], (length + kWaveTableSpare) * sizeof(double)), 0) << "wave " << w;
    }
    std::vector<double> env(kEnvCurveLength);
    for (int32_t k = 0; k < kEnvCurveTableCount; ++k) {
      // The envelope curves are stored in two halves of kEnvCurveMaxOrder + 1 orders, first for
      // the flag false, then for true. That puts (true, 3) at kEnvCurveMaxOrder + 1 + 3, the
      // position checked at the end.
      ComputeEnvCurve(k > kEnvCurveMaxOrder, k % (kEnvCurveMaxOrder + 1), env.data());
      ASSERT_EQ(std::memcmp(env.data(), prebuilt->EnvCurves + k * kEnvCurveLength, kEnvCurveLength * sizeof(double)), 0)
          << "envelope curve " << k;
    }
    for (int32_t i = 0; i < kSilentBufferLength; ++i) ASSERT_EQ(prebuilt->Ones[i], 1.0) << i;
    // The heap tables must be gone before the block ends, or the next InitSharedDspTables would
    // find them and not take up the prebuilt ones.
    FreeAllTables();
  }
  InitSharedDspTables();
  int32_t length = 0;
  EXPECT_EQ(GetWaveTable(kWaveSine, length), prebuilt->Waves[kWaveSine]);
  EXPECT_EQ(GetWaveTable(7, length), prebuilt->Waves[7]);
  EXPECT_EQ(BuildCurveTable(3), prebuilt->Curves + 2 * kCurveTableStride);
  EXPECT_EQ(ZeroSignal, prebuilt->Signals);
  // A pointer into the middle of a signal must be recognised, not just its start.
  EXPECT_TRUE(IsSharedSignalBuffer(NoiseSignal + 17));
  EXPECT_TRUE(WaveTableBuilt(119));
  EXPECT_TRUE(CurveTableBuilt(32));
  EXPECT_EQ(SharedOnesBuffer(), prebuilt->Ones);
  EXPECT_EQ(GetEnvCurveTable(true, 3), prebuilt->EnvCurves + (kEnvCurveMaxOrder + 4) * kEnvCurveLength);
}

// A written tables file reads back to the tables it was written from; one that
// does not fit this build is refused whole (the program then builds its own).
TEST(SharedTablesLifecycle, WrittenTablesReadBackAndMisfitsAreRefused) {
  InitSharedDspTables();
  const std::string path = ::testing::TempDir() + "dsp-tables-test.bin";
  std::string error;
  ASSERT_TRUE(WritePrebuiltDspTables(path, error)) << error;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fseek(f, 0, SEEK_END);
  const size_t size = static_cast<size_t>(std::ftell(f));
  std::fseek(f, 0, SEEK_SET);
  // A vector of double gives the bytes the alignment the reader asks for. The two spare values
  // also cover the case that claims 8 bytes too many and the later shift by 4.
  std::vector<double> file(size / sizeof(double) + 2);  // room for a misaligned copy
  auto* bytes = reinterpret_cast<unsigned char*>(file.data());
  ASSERT_EQ(std::fread(bytes, 1, size, f), size);
  std::fclose(f);
  // The contents are in memory by now, so the file is removed before a failing check below can
  // leave it behind.
  std::remove(path.c_str());

  TPrebuiltDspTables read;
  ASSERT_TRUE(ReadPrebuiltDspTables(bytes, size, read));
  int32_t length = 0;
  for (int32_t w : {0, kWaveSine, 28, 105, 119}) {
    const double* t = GetWaveTable(w, length);
    EXPECT_EQ(std::memcmp(read.Waves[w], t, (length + kWaveTableSpare) * sizeof(double)), 0) << "wave " << w;
  }
  EXPECT_EQ(read.Waves[110], read.Waves[111]);  // a shared table is written once
  EXPECT_EQ(std::memcmp(read.Curves + 4 * kCurveTableStride, BuildCurveTable(5), kCurveTableStride * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(read.Signals + 8 * kSignalTableLength, NoiseSignal, kSignalTableLength * sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(read.EnvCurves + 5 * kEnvCurveLength, GetEnvCurveTable(false, 5), kEnvCurveLength * sizeof(double)), 0);

  struct Case {
    const char* what;
    size_t offset;  // byte changed (SIZE_MAX: none)
    unsigned char value;
    size_t size;
  };
  const size_t kNone = static_cast<size_t>(-1);
  // The wave offsets start at byte 56, behind an 8-byte start, ten 4-byte numbers and 8 more
  // bytes, and take 8 bytes per wave. The entry for wave 119 is at 56 + 119 * 8 = 1008. On a
  // little-endian machine, 0x7f in its byte 3 pushes the offset beyond two billion.
  const size_t waveOffsets = 8 + 10 * 4 + 8;
  for (const Case& c : {Case{"cut short", kNone, 0, size - 8}, Case{"one value more", kNone, 0, size + 8},
                        Case{"header only", kNone, 0, 1024}, Case{"empty", kNone, 0, 0},
                        Case{"magic", 3, 'x', size}, Case{"wave count", 8, 119, size},
                        Case{"curve stride", 16, 0, size}, Case{"envelope curve length", 41, 0, size},
                        Case{"wave 119 past the end", waveOffsets + 119 * 8 + 3, 0x7f, size},
                        Case{"wave 0 inside the curves", waveOffsets + 2, 0, size}}) {
    // Each case damages a new copy, so a refusal can be put down to that one change.
    std::vector<double> bad(file);
    auto* b = reinterpret_cast<unsigned char*>(bad.data());
    if (c.offset != kNone) b[c.offset] = c.value;
    EXPECT_FALSE(ReadPrebuiltDspTables(b, c.size, read)) << c.what;
    // read was filled by the successful read above, so a null pointer here shows that a refusal
    // also clears an earlier result.
    EXPECT_EQ(read.Curves, nullptr) << c.what;
  }
  // Done last because it overwrites the good copy. The ranges overlap, hence memmove, and a shift
  // of 4 breaks the 8-byte alignment that double needs.
  std::memmove(bytes + 4, bytes, size);
  EXPECT_FALSE(ReadPrebuiltDspTables(bytes + 4, size, read)) << "misaligned";
  EXPECT_FALSE(ReadPrebuiltDspTables(nullptr, size, read));
}
