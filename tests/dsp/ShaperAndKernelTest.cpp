/*
 * Drives the shapers and small per-sample kernels by hand: set the parameters, write Input, call
 * ProcessSample, read Output. Objects whose behaviour depends on time or rate first receive a
 * private rate context from the helpers. The shaper tests cover finite output, known values and
 * type changes in place. The kernel tests cover pitch steps within a key, mixing, timed ramps and
 * a one-sample delay, and there the order of calls matters because state carries over from one
 * check to the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/RealTime.h"
#include "dsp/DSPFrequencySlider.h"
#include "dsp/DSPMixer.h"
#include "dsp/DSPSetDelay.h"
#include "dsp/DSPShaper.h"
#include "dsp/DSPSmoother.h"
#include "dsp/DSPTune.h"
#include "engine/DSPBase.h"

namespace {
struct TRateMs {
  explicit TRateMs(int rate) { UpdateRateContext(Context, rate, rate / 1000); }
  TDSPRateContext Context;
};
// The object is given the context's address, so tests declare the TRateMs first and it is
// destroyed last.
template <class T>
void ShaperAndKernelReady(T& o, TRateMs& rate) {
  o.ShareRateContext();
  o.SetRateContext(&rate.Context);
}
// Each call is one sample step, so a shaper with running state, such as Phi in TDSPSquareShaper1,
// moves on with it.
double ShaperAndKernelShape(TDSPMultiShaper1& m, double x) {
  m.Input = x;
  m.ProcessSample();
  return m.Output;
}
}  // namespace

// Every shape type gives finite values over -16..16, at shapes that reach each
// kernel's extremes (0.999 puts the "Fuzz2" denominator's zero near |x| = 8.7).
TEST(Shapers, EveryTypeFiniteOverRange) {
  TRateMs rate(44100);
  TDSPMultiShaper1 m;
  ShaperAndKernelReady(m, rate);
  for (int type = 0; type <= 50; ++type) {
    m.SetType(type);
    for (double s : {0.0, 0.25, 0.5, 0.75, 0.999}) {
      m.SetShape(s);
      // 1/64 is exact in binary, so x gathers no rounding error and meets 0 and both ends exactly.
      for (double x = -16.0; x <= 16.0; x += 1.0 / 64.0) {
        ASSERT_TRUE(std::isfinite(ShaperAndKernelShape(m, x))) << "type " << type << " shape " << s << " x " << x;
      }
    }
  }
  // Fuzz2 exactly at its zero denominator.
  m.SetType(31);
  m.SetShape(0.999);
  auto* fuzz = dynamic_cast<TDSPFuzzShaper2*>(m.Current());
  ASSERT_NE(fuzz, nullptr);
  ASSERT_LT(fuzz->K, 0.0);
  // The 1/64 grid can step over the zero, so the inputs are taken from K itself. K is negative
  // here, which makes -1 / K the positive one.
  for (double x : {-1.0 / fuzz->K, 1.0 / fuzz->K}) EXPECT_TRUE(std::isfinite(ShaperAndKernelShape(m, x)));
}

TEST(Shapers, KnownValues) {
  TRateMs rate(44100);
  TDSPMultiShaper1 m;
  ShaperAndKernelReady(m, rate);
  m.SetShape(2.0);
  // Shape 2.0 is held at 0.999, where A agrees with 2 * S - 1 = 0.998. At S = 0.5 that expression
  // would be 0, but A is 0.001.
  EXPECT_DOUBLE_EQ(m.S, 0.999);
  EXPECT_NEAR(m.A, 0.998, 1e-12);
  m.SetShape(0.5);
  EXPECT_DOUBLE_EQ(m.A, 0.001);
  m.SetType(7);  // quantize, halves to even
  m.SetShape(0.25);
  // With a step of 0.25, 0.375 is 1.5 steps and 0.625 is 2.5 steps. Both ties go to 2 steps, which
  // is 0.5.
  EXPECT_DOUBLE_EQ(ShaperAndKernelShape(m, 0.375), 0.5);
  EXPECT_DOUBLE_EQ(ShaperAndKernelShape(m, 0.625), 0.5);
  m.SetType(27);
  m.SetShape(0.3);
  EXPECT_NEAR(ShaperAndKernelShape(m, 1.0), -(1.0 - std::exp(-0.5)), 1e-12);
  m.SetType(23);
  for (double x = -4; x <= 4; x += 0.01) ASSERT_LE(std::fabs(ShaperAndKernelShape(m, x)), 3.0);
  // 13 and 29 pass the signal through; 50 records and stays silent.
  for (int t : {13, 29, 40}) {
    m.SetType(t);
    EXPECT_DOUBLE_EQ(ShaperAndKernelShape(m, 0.3), 0.3) << t;
  }
  m.SetType(50);
  EXPECT_EQ(ShaperAndKernelShape(m, -0.4), 0.0);
  m.SetType(99.0);
  EXPECT_EQ(m.TypeNumber, 50);
  // NaN fails every ordered comparison, so a plain range clamp need not catch it; the expected
  // result is type 0.
  m.SetType(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(m.TypeNumber, 0);
}

// Changing the type on the audio thread allocates nothing; the same type again restarts its state.
TEST(Shapers, SelectTypeInPlace) {
  TRateMs rate(44100);
  TDSPMultiShaper1 m;
  ShaperAndKernelReady(m, rate);
  m.SetShape(0.6);
  m.SetType(3);
  // Ten samples move Phi away from 0, so the later reset can be seen.
  for (int i = 0; i < 10; ++i) ShaperAndKernelShape(m, 0.1);
  auto* sq = dynamic_cast<TDSPSquareShaper1*>(m.Current());
  ASSERT_NE(sq, nullptr);
  EXPECT_NE(sq->Phi, 0.0);
  {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    for (int t = 0; t <= 50; ++t) {
      m.SetType(t);
      ShaperAndKernelShape(m, 0.5);
    }
    m.SetType(3);
    EXPECT_EQ(ThreadAllocationCount(), before);
  }
  // The shaper was selected anew, so the pointer is fetched again. Its phase starts over while the
  // shape 0.6 is carried across.
  sq = dynamic_cast<TDSPSquareShaper1*>(m.Current());
  ASSERT_NE(sq, nullptr);
  EXPECT_EQ(sq->Phi, 0.0);
  EXPECT_DOUBLE_EQ(sq->S, 0.6);
}

TEST(Kernels, DiatonicTune) {
  TDSPDiatonicTune1 t;
  t.SetDiatonic(1.0);
  t.SetSteps(2.0);
  struct Case {
    double In, Out;
  };
  // Two scale steps are 4 semitones from 60 but 3 from 62. The fraction in 60.3 passes through
  // unchanged.
  for (Case c : {Case{60, 64}, {62, 65}, {60.3, 64.3}}) {
    t.Input = c.In;
    t.ProcessSample();
    EXPECT_NEAR(t.Output, c.Out, 1e-12) << c.In;
  }
  t.SetSteps(-1.0);
  t.Input = 61;
  t.ProcessSample();
  EXPECT_DOUBLE_EQ(t.Output, 60.0);
  // G major (one sharp): F sharp is in the key.
  t.SetKey(1.0);
  t.SetSteps(1.0);
  t.Input = 64;
  t.ProcessSample();
  // From 64 the next scale note is 66 in this key; without the sharp it would be 65.
  EXPECT_DOUBLE_EQ(t.Output, 66.0);
  t.SetKey(12.0);
  EXPECT_EQ(t.Key, 7);
  // Huge step counts finish at once and stay an 8-bit shift.
  t.SetSteps(1e12);
  t.ProcessSample();
  EXPECT_TRUE(std::isfinite(t.Output));
  t.SetDiatonic(0.0);
  t.SetSteps(2.5);
  t.SetFineTune(0.1);
  t.Input = 60;
  t.ProcessSample();
  // With the scale off, steps are plain semitones and may be fractional: 60 + 2.5 + 0.1.
  EXPECT_NEAR(t.Output, 62.6, 1e-12);
  // Seven more scale steps are one more octave, from any pitch, either way, in every key.
  for (int key = -7; key <= 7; ++key)
    for (int p = 50; p < 62; ++p)
      for (int st : {1, 3, -1, -5}) {
        const int more = st > 0 ? st + 7 : st - 7;
        EXPECT_EQ(ShiftPitchInMajorKey(key, more, p) - ShiftPitchInMajorKey(key, st, p), st > 0 ? 12 : -12);
      }
}

TEST(Kernels, MixerSmootherSlide) {
  TRateMs rate(1000);  // one sample per ms
  TDSPMixer mix;
  mix.SetInputCount(1);
  EXPECT_EQ(mix.ChannelCount(), 4);
  mix.SetInputCount(3);
  mix.Values = {1, 2, 3, 4, 5, 6};
  mix.ProcessSample();
  // Values are multiplied in neighbouring pairs and the products added: 2 + 12 + 30 = 44.
  EXPECT_DOUBLE_EQ(mix.Output, 1 * 2 + 3 * 4 + 5 * 6);
  mix.SetChannelBuffer(99, 1.0);  // outside: nothing

  TDSPSmoother sm;
  ShaperAndKernelReady(sm, rate);
  sm.SetTime(4.0);
  sm.SetTarget(1.0);
  std::vector<double> got;
  for (int i = 0; i < 6; ++i) {
    sm.ProcessSample();
    got.push_back(sm.Output);
  }
  // 4 ms at one sample per ms is four steps of 0.25, after which the target is held. Quarters are
  // exact in binary, so the vectors can be compared exactly.
  EXPECT_EQ(got, (std::vector<double>{0.25, 0.5, 0.75, 1, 1, 1}));
  sm.SetTime(0.0);
  sm.SetTarget(3.0);
  sm.ProcessSample();
  EXPECT_DOUBLE_EQ(sm.Output, 3.0);

  TDSPSlide sl;
  ShaperAndKernelReady(sl, rate);
  sl.SetOperandA(0.0);
  sl.SetOperandB(1.0);
  sl.SetTime(4.0);
  sl.SetGate(1.0);
  got.clear();
  for (int i = 0; i < 6; ++i) {
    sl.ProcessSample();
    got.push_back(sl.Output);
  }
  // The first sample gives operand A itself, so three steps of 0.25 follow and the output then
  // holds at 0.75.
  const double want[6] = {0, 0.25, 0.5, 0.75, 0.75, 0.75};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(got[static_cast<size_t>(i)], want[i], 1e-7) << i;
  TDSPSlide closed;
  ShaperAndKernelReady(closed, rate);
  closed.SetOperandB(1.0);
  closed.SetTime(4.0);
  closed.SetGate(0.0);
  for (int i = 0; i < 4; ++i) closed.ProcessSample();
  EXPECT_EQ(closed.Output, 0.0);

  TDSPSetDelayOne d;
  // Stored comes out first and the input takes its place, so 0.7 appears one call later.
  d.Stored = 0.25;
  d.Input = 0.7;
  d.ProcessSample();
  EXPECT_EQ(d.Output, 0.25);
  d.Input = 0.9;
  d.ProcessSample();
  EXPECT_EQ(d.Output, 0.7);
}
