/*
 * Checks three FM engines by rendering them in slices of one millisecond and measuring the result.
 * A small rig owns the rate context and joins the slices into one signal, which the tests compare
 * with closed forms (Bessel sidebands, a pure sine) or with a second engine set up to be
 * equivalent. Engines keep phases, amplitudes and envelope levels from slice to slice, so two
 * renders can match only if both engines have the same history. Other tests read that state
 * directly after a render, since pitches and envelopes are seen to take effect there. The last
 * test holds the paired render to bit equality with two single ones.
 */
#include "synthesis/DSPFMX.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "synthesis/SynthesisTestSupport.h"

namespace {

// Not a multiple of 1000, so a slice holds 44 samples rather than 44.1. A thousand slices are
// 44000 samples, slightly less than a second, and frequencies must be worked out from 44100 and
// not from 44 x 1000.
constexpr int32_t kDSPFMXRate = 44100;

// Owns the context whose address is handed to the engines. The tests declare the rig before the
// engines, so the engines are destroyed first and never outlive the context.
struct TFMRig {
  TDSPRateContext Ctx;
  explicit TFMRig(int32_t rate = kDSPFMXRate) { UpdateRateContext(Ctx, rate, rate / 1000); }

  // Renders slice by slice and returns the samples joined. The engine is not reset, so a second
  // call goes on where the first one stopped; tests that read state after one slice and then
  // render more depend on this.
  template <class E>
  std::vector<double> Render(E& engine, int slices) {
    std::vector<double> out;
    // One entry longer than a slice. Only the first SamplesPerMs entries are copied to the result,
    // so whatever lands in the extra one is not examined.
    std::vector<double> slice(static_cast<size_t>(Ctx.SamplesPerMs) + 1, 0.0);
    for (int s = 0; s < slices; ++s) {
      engine.ProcessBuffer(slice.data());
      out.insert(out.end(), slice.begin(), slice.begin() + Ctx.SamplesPerMs);
    }
    return out;
  }
};

// Equal temperament with note 69 at 440 Hz: (69 + 3) / 12 = 6 octaves above 6.875 gives 6.875 x 64
// = 440. Likewise note 45 gives 110 Hz and note 81 gives 880 Hz.
double Hz(double note) { return 6.875 * std::pow(2.0, (note + 3.0) / 12.0); }

}  // namespace

TEST(DSPFMX, SineTableHasUnitPeakAndOnePeriod) {
  const double* s = GetFMSineTable();
  double peak = 0.0;
  for (int i = 0; i < kFMSineTableLength; ++i) peak = std::max(peak, std::fabs(s[i]));
  EXPECT_EQ(peak, 1.0);
  EXPECT_EQ(s[0], 0.0);
  // The crest lies a quarter of the way through a period of 65536 entries and the trough at three
  // quarters, which shows that the table holds one cycle and not several.
  EXPECT_NEAR(s[16384], 1.0, 1e-9);
  EXPECT_NEAR(s[49152], -1.0, 1e-9);
  EXPECT_EQ(GetFMSineTable(), s);  // shared
}

TEST(DSPFMX, AlgorithmZeroWithoutModulationIsAPureCarrierSine) {
  TFMRig rig;
  TDSPFMX fm;
  fm.SetRateContext(&rig.Ctx);
  fm.Amplitude = 0.8;
  fm.SetCarrierPitch(69.0);
  fm.SetOp1Pitch(40.0);
  fm.SetOp2Pitch(52.0);
  const std::vector<double> y = rig.Render(fm, 1000);  // one second
  // Rising zero crossings give the pitch.
  std::vector<double> crossings;
  // Each crossing is placed between two samples by a straight line: -0.2 followed by 0.6 crosses
  // at -0.2 / -0.8 = 0.25 of a sample after the first. Whole sample positions would be too coarse
  // for the 0.01 Hz tolerance below.
  for (size_t i = 1; i < y.size(); ++i)
    if (y[i - 1] < 0.0 && y[i] >= 0.0) crossings.push_back(static_cast<double>(i - 1) + y[i - 1] / (y[i - 1] - y[i]));
  ASSERT_GT(crossings.size(), 400u);
  // The number of periods between the first and last crossing is one less than the number of
  // crossings. Dividing the whole span by it spreads the error of the two end points over more
  // than 400 periods.
  const double hz = kDSPFMXRate * (crossings.size() - 1) / (crossings.back() - crossings.front());
  EXPECT_NEAR(hz, 440.0, 0.01);
  EXPECT_NEAR(synthtest::AmplitudeAt(y, kDSPFMXRate, 440.0), 0.8, 1e-3);
  for (int h = 2; h <= 5; ++h) EXPECT_LT(synthtest::AmplitudeAt(y, kDSPFMXRate, 440.0 * h), 1e-5) << "harmonic " << h;
  EXPECT_NEAR(synthtest::Rms(y, 0, y.size()), 0.8 / std::sqrt(2.0), 1e-3);
}

// Phase modulation by one sine operator: sideband n has amplitude |J_n(beta)|.
class FMSidebands : public ::testing::TestWithParam<double> {};

// Sets up one sine modulator with a peak phase deviation of beta radians and compares the partials
// at carrier + n x modulator with the Bessel values, for n from -3 to 3.
TEST_P(FMSidebands, FollowBesselFunctions) {
  const double beta = GetParam();
  TFMRig rig;
  TDSPFMX fm;
  fm.SetRateContext(&rig.Ctx);
  fm.Amplitude = 1.0;
  fm.ModScale = 1.0;
  // Amplitude in table entries: 65536 x 0.02 x index = beta x 65536 / 2 pi.
  fm.ModIndex = beta / (2.0 * std::numbers::pi * 0.02);
  // For beta 1 the index is 1 / (2 pi x 0.02), about 7.96. An offset of -7.96 brings operators 2
  // and 3 to an effective index of 0, while operator 1 keeps the full value.
  fm.IndexOffset = {0.0, -fm.ModIndex, -fm.ModIndex};  // the index reaches every operator: keep 2 and 3 silent
  // Measured partials run from 880 - 330 = 550 Hz to 1210 Hz. Sideband -8 falls on 0 Hz, and the
  // first one reflected onto a measured partial is -13, at -550 Hz, where the Bessel value for
  // beta 2 is negligible.
  const double carrier = 81.0, modulator = 45.0;  // 880 Hz and 110 Hz: no sideband folds back
  fm.SetCarrierPitch(carrier);
  fm.SetOp1Pitch(modulator);
  std::vector<double> y = rig.Render(fm, 1100);
  y.erase(y.begin(), y.begin() + 4410);  // past the first slice's ramp
  const double fc = Hz(carrier), fm1 = Hz(modulator);
  for (int n = -3; n <= 3; ++n) {
    // std::cyl_bessel_j takes no negative order, hence the absolute value of n. Negative orders
    // differ at most in sign, and fabs removes that.
    const double expected = std::fabs(std::cyl_bessel_j(static_cast<double>(std::abs(n)), beta));
    const double got = synthtest::AmplitudeAt(y, kDSPFMXRate, fc + n * fm1);
    // Compared in decibels, so a weak sideband is held to the same relative error as a strong one:
    // 0.5 dB is about 6 percent, also for J3(1), which is only about 0.02.
    EXPECT_NEAR(20.0 * std::log10(got / expected), 0.0, 0.5) << "sideband " << n << " beta " << beta;
  }
}

INSTANTIATE_TEST_SUITE_P(Beta, FMSidebands, ::testing::Values(1.0, 2.0));

TEST(DSPFMX, MatrixRoutingOfOneOperatorMatchesTheParallelStack) {
  TFMRig rig;
  TDSPFMX parallel, matrix;
  for (TDSPFMX* e : {&parallel, &matrix}) {
    e->SetRateContext(&rig.Ctx);
    e->Amplitude = 0.5;
    e->ModIndex = 3.0;
    e->SetCarrierPitch(60.0);
    e->SetOp1Pitch(67.0);
  }
  parallel.ModScale = 1.0;
  matrix.ModScale = 0.02;  // the matrix kernel scales by 1 instead of 0.02
  matrix.SetAlgorithm(6);
  // The flat matrix is indexed by 4 x source + target, with 0 as the carrier. Entry 4 therefore
  // sends operator 1 to the carrier.
  matrix.RouteMatrix[4 * 1 + 0] = 1.0;  // operator 1 into the carrier
  // Operators 2 and 3 carry the same index but are routed nowhere.
  const std::vector<double> a = rig.Render(parallel, 50);
  // The parallel stack adds all three operators; silence 2 and 3 there.
  TDSPFMX parallelOne;
  parallelOne.SetRateContext(&rig.Ctx);
  parallelOne.Amplitude = 0.5;
  parallelOne.ModScale = 1.0;
  parallelOne.ModIndex = 3.0;
  // Index 3 plus offset -3 is 0 for operators 2 and 3, leaving the single modulator that the
  // matrix engine has routed. Both then modulate by 65536 x 0.02 x 3 table entries.
  parallelOne.IndexOffset = {0.0, -3.0, -3.0};
  parallelOne.SetCarrierPitch(60.0);
  parallelOne.SetOp1Pitch(67.0);
  const std::vector<double> b = rig.Render(parallelOne, 50);
  const std::vector<double> c = rig.Render(matrix, 50);
  ASSERT_EQ(b.size(), c.size());
  for (size_t i = 0; i < b.size(); ++i) ASSERT_NEAR(b[i], c[i], 1e-12) << i;
  EXPECT_NE(a, b);  // the other two operators did modulate in the stack
}

// An algorithm number and whether its output, with no modulation, is the same value in every
// sample. The table also has -1 and 12, just outside the range 0 to 11.
struct TAlgorithmCase {
  int32_t Algorithm;
  bool Constant;  // zero modulation leaves the carrier phase standing
};

class FMAlgorithms : public ::testing::TestWithParam<TAlgorithmCase> {};

TEST_P(FMAlgorithms, ZeroModulationOutput) {
  const TAlgorithmCase c = GetParam();
  TFMRig rig;
  TDSPFMX fm;
  fm.SetRateContext(&rig.Ctx);
  fm.SetAlgorithm(c.Algorithm);
  fm.Amplitude = 1.0;
  fm.SetCarrierPitch(69.0);
  fm.SetOp1Pitch(50.0);
  const std::vector<double> y = rig.Render(fm, 20);
  ASSERT_TRUE(synthtest::AllFinite(y));
  // Compares bit for bit with the first sample. A NaN never equals itself and would pass for a
  // moving signal, which is why the finite check comes first.
  bool constant = true;
  for (double v : y) constant = constant && v == y[0];
  EXPECT_EQ(constant, c.Constant) << "algorithm " << c.Algorithm;
}

INSTANTIATE_TEST_SUITE_P(Table, FMAlgorithms,
                         ::testing::Values(TAlgorithmCase{0, false}, TAlgorithmCase{1, false},
                                           TAlgorithmCase{2, true}, TAlgorithmCase{3, true},
                                           TAlgorithmCase{4, false}, TAlgorithmCase{5, false},
                                           TAlgorithmCase{6, false}, TAlgorithmCase{7, false},
                                           TAlgorithmCase{8, true}, TAlgorithmCase{9, true},
                                           TAlgorithmCase{10, false}, TAlgorithmCase{11, false},
                                           TAlgorithmCase{-1, false}, TAlgorithmCase{12, false}));

TEST(DSPFMX, OddAlgorithmsLetTheEnvelopeGateTheIndex) {
  // The operator envelopes stay at 0: the odd (multiplying) form has no
  // modulation whatever the index, the even form still adds the index.
  TFMRig rig;
  TDSPFMX even, odd, plain;
  for (TDSPFMX* e : {&even, &odd, &plain}) {
    e->SetRateContext(&rig.Ctx);
    e->Amplitude = 1.0;
    e->ModScale = 1.0;
    e->SetCarrierPitch(69.0);
    e->SetOp1Pitch(57.0);
  }
  // Only these two get an index and an envelope depth; plain stays unmodulated as the reference.
  // With an envelope level of 0, the even form has index 5 + 1 x 0 = 5 and the odd one 5 x 0 = 0.
  for (TDSPFMX* e : {&even, &odd}) {
    e->ModIndex = 5.0;
    e->EnvDepth = {1.0, 1.0, 1.0};
  }
  odd.SetAlgorithm(1);
  const auto y0 = rig.Render(even, 20), y1 = rig.Render(odd, 20), ref = rig.Render(plain, 20);
  EXPECT_EQ(y1, ref);
  EXPECT_NE(y0, ref);
  EXPECT_TRUE(odd.MultiplyMode);
  EXPECT_FALSE(even.MultiplyMode);
}

// Outside 0 to 11 the parity alone decides: 12 and -2 render as 0, 13 and -1 as 1. The last check
// makes sure that 0 and 1 sound different, without which the equalities would prove little.
TEST(DSPFMX, OutOfRangeAlgorithmsRenderAsZeroOrOne) {
  TFMRig rig;
  // Builds a new engine for each call, so all renders start from the same phases and envelope
  // state and can be compared for exact equality.
  auto render = [&](int32_t algorithm) {
    TDSPFMX fm;
    fm.SetRateContext(&rig.Ctx);
    fm.SetAlgorithm(algorithm);
    fm.Amplitude = 1.0;
    fm.ModScale = 1.0;
    fm.ModIndex = 2.0;
    fm.EnvDepth = {0.5, 0.5, 0.5};
    fm.OpEnv[0].SetLevelScale(0.5);
    fm.OpEnv[0].Recalculate();
    fm.OpEnv[0].Trigger();
    fm.SetCarrierPitch(64.0);
    fm.SetOp1Pitch(70.0);
    return rig.Render(fm, 10);
  };
  EXPECT_EQ(render(12), render(0));
  EXPECT_EQ(render(-2), render(0));
  EXPECT_EQ(render(13), render(1));
  EXPECT_EQ(render(-1), render(1));
  EXPECT_NE(render(0), render(1));
}

TEST(DSPFMX, PitchIsClampedButTheCacheSeesEveryChange) {
  TFMRig rig;
  TDSPFMX high, top;
  for (TDSPFMX* e : {&high, &top}) {
    e->SetRateContext(&rig.Ctx);
    e->Amplitude = 1.0;
  }
  high.SetCarrierPitch(130.0);
  top.SetCarrierPitch(120.0);
  EXPECT_EQ(rig.Render(high, 5), rig.Render(top, 5));
  high.SetOp1Pitch(135.0);
  rig.Render(high, 1);
  // The cache stores the pitch as requested, 135, while the increment is that of the limit 120.
  // Going from 135 to 140 therefore still updates the cache, although the increment does not
  // change.
  EXPECT_EQ(high.OpPitchCache[0], 135.0);
  EXPECT_EQ(high.OpInc[0], high.IncrementOf(120.0));
  high.SetOp1Pitch(140.0);
  rig.Render(high, 1);
  EXPECT_EQ(high.OpPitchCache[0], 140.0);
  EXPECT_EQ(high.IncrementOf(-5.0), high.IncrementOf(0.0));
}

TEST(DSPFMX, SlowRatesGiveEmptySlices) {
  TDSPRateContext ctx;
  UpdateRateContext(ctx, 800, 1);
  TDSPFMX fm;
  fm.SetRateContext(&ctx);
  fm.Amplitude = 1.0;
  fm.SetCarrierPitch(60.0);
  // Filled with 7 so that any write shows. At 800 Hz a millisecond is less than one sample, and
  // the slice must leave the whole buffer alone.
  std::vector<double> buffer(64, 7.0);
  fm.ProcessBuffer(buffer.data());
  for (double v : buffer) EXPECT_EQ(v, 7.0);
  EXPECT_EQ(fm.SliceFactor, 0.0);
}

TEST(DSPFMX, ResetClearsTheTableEngineButOscillatorEnginesKeepTheCarrierPhase) {
  TFMRig rig;
  TDSPFMX fm;
  TDSPFMX1 fm1;
  // The casts give the list one element type. From two different engine pointers the compiler
  // could not deduce it.
  for (TDSPFMXBase* e : {static_cast<TDSPFMXBase*>(&fm), static_cast<TDSPFMXBase*>(&fm1)}) {
    e->SetRateContext(&rig.Ctx);
    e->Amplitude = 1.0;
    e->ModScale = 1.0;
    e->ModIndex = 1.0;
    e->SetCarrierPitch(60.0);
    e->SetOp1Pitch(60.0);
  }
  rig.Render(fm, 3);
  rig.Render(fm1, 3);
  // Both phases must have moved off 0 before the reset, otherwise a cleared phase and a kept one
  // would look alike.
  ASSERT_NE(fm.CarrierPhase, 0.0);
  ASSERT_NE(fm1.CarrierPhase, 0.0);
  const double kept = fm1.CarrierPhase;
  fm.Reset();
  fm1.Reset();
  EXPECT_EQ(fm.CarrierPhase, 0.0);
  EXPECT_EQ(fm.OpAmp, (std::array<double, 3>{0.0, 0.0, 0.0}));
  EXPECT_EQ(fm1.CarrierPhase, kept);
  EXPECT_EQ(fm1.Mod1Amp, 0.0);
}

TEST(DSPFMX, CopyStateFromTakesPhasesAndAmplitudes) {
  TFMRig rig;
  TDSPFMX a, b;
  for (TDSPFMX* e : {&a, &b}) {
    e->SetRateContext(&rig.Ctx);
    e->Amplitude = 1.0;
    e->ModScale = 1.0;
    e->ModIndex = 1.5;
    e->SetCarrierPitch(62.0);
    e->SetOp1Pitch(50.0);
  }
  rig.Render(a, 7);
  b.CopyStateFrom(&a);
  EXPECT_EQ(b.CarrierPhase, a.CarrierPhase);
  EXPECT_EQ(b.OpPhase, a.OpPhase);
  EXPECT_EQ(b.OpAmp, a.OpAmp);
  b.CopyStateFrom(nullptr);  // nothing
  // Both engines have equal settings but only a has rendered, so b can match its next three slices
  // only through the copied state. The null copy just before must not have disturbed that state.
  EXPECT_EQ(rig.Render(a, 3), rig.Render(b, 3));
}

TEST(DSPFMX, OscillatorEnginesWithoutModulationAreAPureSine) {
  TFMRig rig;
  TDSPFMX1 one;
  TDSPFMX2 two;
  for (TDSPFMXBase* e : {static_cast<TDSPFMXBase*>(&one), static_cast<TDSPFMXBase*>(&two)}) {
    e->SetRateContext(&rig.Ctx);
    e->Amplitude = 1.0;
    e->SetCarrierPitch(69.0);
  }
  // The loop runs over pointers to heap vectors and frees each at the end of its body. The checks
  // are EXPECT, which carries on after a failure, so the delete is still reached.
  for (auto* y : {new std::vector<double>(rig.Render(one, 500)), new std::vector<double>(rig.Render(two, 500))}) {
    EXPECT_NEAR(synthtest::AmplitudeAt(*y, kDSPFMXRate, 440.0), 1.0, 1e-3);
    EXPECT_LT(synthtest::AmplitudeAt(*y, kDSPFMXRate, 880.0), 1e-5);
    delete y;
  }
}

TEST(DSPFMX, OscillatorModulatorsAddSidebands) {
  TFMRig rig;
  TDSPFMX2 fm;
  fm.SetRateContext(&rig.Ctx);
  fm.Mod1Osc.SetWave(kWaveSineComputed);
  fm.Mod2Osc.SetWave(kWaveSineComputed);
  fm.Amplitude = 1.0;
  fm.ModScale = 1.0;
  // The value is 1 / (2 pi), about 0.159. Times 65536 that is about 10430 steps, one radian of a
  // 65536-step cycle, so J0(1) = 0.765 is expected at the carrier and J1(1) = 0.440 at the first
  // sideband.
  fm.ModIndex = 65536.0 / (2.0 * std::numbers::pi) / 65536.0;  // beta 1 per modulator (K = 1)
  fm.IndexOffset = {0.0, -fm.ModIndex, 0.0};                   // modulator 2 silent
  fm.SetCarrierPitch(81.0);
  fm.SetOp1Pitch(45.0);
  std::vector<double> y = rig.Render(fm, 1100);
  y.erase(y.begin(), y.begin() + 4410);
  ASSERT_TRUE(synthtest::AllFinite(y));
  EXPECT_NEAR(synthtest::AmplitudeAt(y, kDSPFMXRate, Hz(81.0)), std::cyl_bessel_j(0.0, 1.0), 0.02);
  EXPECT_NEAR(synthtest::AmplitudeAt(y, kDSPFMXRate, Hz(81.0) + Hz(45.0)), std::cyl_bessel_j(1.0, 1.0), 0.02);
}

TEST(DSPFMX, LargeAndNonFiniteSettingsStayFinite) {
  TFMRig rig;
  for (int32_t algorithm = 0; algorithm < 12; ++algorithm) {
    TDSPFMX fm;
    fm.SetRateContext(&rig.Ctx);
    fm.SetAlgorithm(algorithm);
    fm.Amplitude = 1.0;
    fm.ModScale = 1e6;
    fm.ModIndex = 1e6;
    // Every operator feeds every other, itself and the carrier, so in the matrix algorithms the
    // huge index also runs round the feedback paths.
    fm.RouteMatrix.fill(1.0);
    fm.SetCarrierPitch(std::nan(""));
    fm.SetOp1Pitch(1e300);
    const auto y = rig.Render(fm, 20);
    EXPECT_TRUE(synthtest::AllFinite(y)) << "algorithm " << algorithm;
  }
}

TEST(DSPFMX, SlicesAllocateNothing) {
  TFMRig rig;
  TDSPFMX fm;
  TDSPFMX1 fm1;
  TDSPFMX2 fm2;
  std::vector<TDSPFMXBase*> engines{&fm, &fm1, &fm2};
  for (TDSPFMXBase* e : engines) {
    e->SetRateContext(&rig.Ctx);
    e->Amplitude = 1.0;
    e->ModScale = 1.0;
    e->ModIndex = 1.0;
    e->SetCarrierPitch(60.0);
  }
  std::vector<double> buffer(64);
  uint64_t allocated = 0;
  // The engines and the buffer are built before the thread starts, so the counter covers just the
  // calls made inside it. The result is checked after join, which also makes the thread's write to
  // allocated visible here.
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    for (int algorithm = 0; algorithm < 12; ++algorithm)
      for (TDSPFMXBase* e : engines) {
        e->SetAlgorithm(algorithm);
        e->Reset();
        e->OpEnv[0].Trigger();
        e->SetOp1Pitch(50.0 + algorithm);
        for (int s = 0; s < 5; ++s) e->ProcessBuffer(buffer.data());
        e->OpEnv[0].Release();
      }
    fm.CopyStateFrom(&fm);
    allocated = ThreadAllocationCount() - before;
  });
  audio.join();
  EXPECT_EQ(allocated, 0u);
}

TEST(DSPFMX, OperatorEnvelopesDriveIndexAndPitch) {
  TFMRig rig;
  TDSPFMX fm;
  fm.SetRateContext(&rig.Ctx);
  fm.Amplitude = 1.0;
  fm.ModScale = 1.0;
  fm.EnvDepth = {2.0, 0.0, 0.0};
  fm.PitchEnvAmount = {12.0, 0.0, 0.0};
  fm.SetCarrierPitch(69.0);
  fm.SetOp1Pitch(57.0);
  TEnvStages& env = fm.OpEnv[0];
  env.Stage(1).SetLength(10);  // attack
  env.SetLevelScale(1.0f);     // sustain at full level
  env.Recalculate();
  env.Trigger();
  rig.Render(fm, 1);
  // The level is read back from the engine and the expected index and pitch are computed from it,
  // so the test does not depend on the shape of the attack curve. At level 0.5, for example, the
  // pitch would be 57 + 12 x 0.5 = 63.
  const double firstLevel = fm.EnvLevel[0];
  EXPECT_GT(firstLevel, 0.0);
  EXPECT_LT(firstLevel, 1.0);
  EXPECT_DOUBLE_EQ(fm.OpAmp[0], 65536.0 * 0.02 * 2.0 * firstLevel);
  EXPECT_DOUBLE_EQ(fm.OpPitchCache[0], 57.0 + 12.0 * firstLevel);
  rig.Render(fm, 20);
  const double top = fm.EnvLevel[0];  // the sustain, through the envelope's curve
  EXPECT_GT(top, 0.99);
  EXPECT_DOUBLE_EQ(fm.OpInc[0], fm.IncrementOf(57.0 + 12.0 * top));
  EXPECT_DOUBLE_EQ(fm.OpAmp[0], 65536.0 * 0.02 * 2.0 * top);
  // Released, the index falls back to nothing.
  env.Release();
  rig.Render(fm, 50);
  EXPECT_EQ(fm.OpAmp[0], 0.0);
}

// Two engines rendered as a pair give exactly what each gives alone, for
// every algorithm (the matrix ones side by side, the others one after the
// other), with feedback, routing and different pitches in play.
TEST(DSPFMX, APairRendersExactlyAsTwoSingleEngines) {
  TFMRig rig;
  int differing = 0;
  for (int32_t algorithm = 0; algorithm < 12; ++algorithm) {
    TDSPFMX single[2], paired[2];
    for (int k = 0; k < 2; ++k)
      for (TDSPFMX* e : {&single[k], &paired[k]}) {
        e->SetRateContext(&rig.Ctx);
        e->SetAlgorithm(algorithm);
        e->Amplitude = 0.5;
        e->ModScale = 0.02;
        e->ModIndex = 2.0 + k;
        e->SetCarrierPitch(48.0 + 7 * k);
        e->SetOp1Pitch(55.0 + k);
        e->SetOp2Pitch(60.0);
        e->SetOp3Pitch(72.5 - k);
        // The factors take the values -0.15, -0.05, 0.05, 0.15 and 0.25 and are never 0, so all
        // routes, feedback included, are in use. Entry 1 of voice 0 gives 7 % 5 = 2 and so 0.05.
        for (size_t i = 0; i < 16; ++i) e->RouteMatrix[i] = 0.1 * static_cast<double>((i * 7 + k) % 5) - 0.15;
      }
    const int32_t n = rig.Ctx.SamplesPerMs;
    std::vector<double> a(static_cast<size_t>(n)), b(static_cast<size_t>(n)), pa(a), pb(b);
    for (int slice = 0; slice < 40; ++slice) {
      single[0].ProcessBuffer(a.data());
      single[1].ProcessBuffer(b.data());
      TDSPFMX::ProcessPair(paired[0], pa.data(), paired[1], pb.data());
      ASSERT_EQ(a, pa) << "algorithm " << algorithm << " slice " << slice;
      ASSERT_EQ(b, pb) << "algorithm " << algorithm << " slice " << slice;
    }
    // Compares the last slice of the two voices. This guards against a pass in which both engines
    // render the same standing value.
    if (a != b) ++differing;
  }
  // Every algorithm but the two integrating ones whose idle envelopes gate
  // the index (3, 9: a standing carrier) sounds, and the two voices differ.
  EXPECT_EQ(differing, 10);
}
