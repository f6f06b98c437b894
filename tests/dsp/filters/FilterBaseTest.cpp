#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "dsp/filters/FilterTestSupport.h"
#include "dsp/filters/DSPFiltersAll.h"
#include "dsp/filters/FilterMath.h"

TEST(FilterBase, SettersClampIntoTheirRanges) {
  TButterworthFilterLP f;
  f.SetCutoff(30000.0);
  EXPECT_EQ(f.Cutoff, 22050.0);
  f.SetCutoff(-5.0);
  EXPECT_EQ(f.Cutoff, 0.001);
  f.SetResonance(1.5);
  EXPECT_EQ(f.Resonance, 0.999);
  f.SetBandwidth(0.0);
  EXPECT_EQ(f.Bandwidth, 0.001);
  // A NaN (an unconnected or broken modulation source) is ignored.
  f.SetCutoff(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(f.Cutoff, 0.001);
}

TEST(FilterBase, SameValueComputesNothingAndOutOfRangeRecomputesEachTime) {
  TTestRate rate(44100);
  TButterworthFilterLP f;
  f.ShareRateContext();
  f.SetRateContext(&rate.Context);
  f.SetCutoff(8000.0);  // the default: nothing computed
  EXPECT_EQ(f.a0, 0.0);
  double x = 1.0;
  f.ProcessValue(x);
  EXPECT_EQ(x, 0.0);

  f.SetCutoff(30000.0);  // stored as 22050, computed
  const double first = f.a0;
  EXPECT_NE(first, 0.0);
  f.a0 = 0.0;
  f.SetCutoff(30000.0);  // differs from the stored 22050: computed again
  EXPECT_EQ(f.a0, first);
}

TEST(FilterBase, UpdateCounterHoldsTheBaseMapping) {
  TCustomSimpleFilter f;
  f.EndUpdate();  // unmatched: counter -1, nothing computed
  EXPECT_EQ(f.UpdateCount, -1);
  f.UpdateCount = 0;
  f.BeginUpdate();
  f.TDSPCustomFilter::Recalculate();
  EXPECT_EQ(f.WorkResonance, 0.0);
  f.EndUpdate();
  EXPECT_EQ(f.UpdateCount, 0);
}

TEST(FilterBase, RateConstantsFollowTheContext) {
  TTestRate rate(48000);
  TSimpleLP f;
  PrepareFilter(f, rate);
  EXPECT_DOUBLE_EQ(f.PiOverRate, static_cast<double>(3.14159274f) / 48000.0);
  EXPECT_DOUBLE_EQ(f.RateTimes024, 0.24 * 48000.0);
  EXPECT_DOUBLE_EQ(f.RateTimes001, static_cast<double>(0.01f) * 48000.0);
  EXPECT_DOUBLE_EQ(f.TwoOverRate, 2.0 / 48000.0);
}

// The block routine flushes outputs whose upper exponent bits are all zero;
// the pin routine does not.
TEST(FilterBase, BlockFlushesDenormalRangeOutputs) {
  TTestRate rate(44100);
  TCustomSimpleFilter f;  // passes its input unchanged
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  ASSERT_NE(f.InputBuffer, nullptr);
  const double values[] = {1e-310, 2e-306, 1e-300};
  for (int i = 0; i < 3; ++i) f.InputBuffer[i] = values[i];
  f.ProcessBlock();
  EXPECT_EQ(f.OutputBuffer[0], 0.0);
  EXPECT_EQ(f.OutputBuffer[1], 0.0);
  EXPECT_EQ(f.OutputBuffer[2], 1e-300);

  std::vector<double> pin(static_cast<size_t>(rate.Context.PaddedBlock), 0.0);
  for (int i = 0; i < 3; ++i) pin[static_cast<size_t>(i)] = values[i];
  f.Inputs[0] = pin.data();
  f.ProcessBlockFrom();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(f.OutputBuffer[i], values[i]);
}

TEST(FilterBase, ModulatedBlockWithNothingConnected) {
  TTestRate rate(44100);
  TSimpleLP f;
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  f.SetResonance(0.5);
  f.ProcessBlockCutoffResonanceIn();
  EXPECT_EQ(f.Cutoff, 1.0);
  EXPECT_EQ(f.Resonance, 0.001);
}

TEST(FilterBase, SampleVariantUsesTheCurrentPosition) {
  TTestRate rate(44100);
  TCustomSimpleFilter f;
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  std::vector<double> pin(static_cast<size_t>(rate.Context.PaddedBlock), 0.0);
  pin[7] = 0.25;
  f.Inputs[0] = pin.data();
  CurrentVoiceIndex = 7;
  f.ProcessSampleAt();
  CurrentVoiceIndex = 0;
  EXPECT_EQ(f.OutputBuffer[7], 0.25);
}

TEST(FilterBase, SetCutoffAllFillsTheCutoffBuffer) {
  TTestRate rate(44100);
  TSimpleLP f;
  f.SetUseBuffers(true);
  PrepareFilter(f, rate);
  f.SetCutoffAll(50000.0);
  ASSERT_NE(f.CutoffBuffer, nullptr);
  for (int i = 0; i < rate.Context.PaddedBlock; ++i) ASSERT_EQ(f.CutoffBuffer[i], 22050.0);
}

// The biquad kernel computes two outputs per step from the pair before them
// (short runs) or eight at a time from the two before the group (long runs,
// in AVX2 or AVX-512 registers where the processor has them): each way must
// follow the plain recurrence for every run length, with its state carried
// from run to run and between the ways, also for poles close to the unit
// circle.
TEST(FilterBase, BiquadRunFollowsThePlainRecurrence) {
  using TKernel =
      void (*)(double*, int32_t, double, double, double, double, double, double&, double&, double&, double&);
  struct TWay {
    const char* Name;
    TKernel Run;
    bool Available;
  };
  std::vector<TWay> ways = {{"as chosen", &FilterDetail::BiquadRun, true},
                            {"pairs", &FilterDetail::BiquadRunPairs, true}};
#if defined(ZARVO_FILTER_BLOCK_KERNEL)
  // The eight-at-a-time kernels take runs of 8 or more.
  ways.push_back({"AVX2",
                  [](double* v, int32_t n, double c0, double c1, double c2, double d1, double d2, double& x1,
                     double& x2, double& y1, double& y2) {
                    (n >= 8 ? FilterDetail::BiquadRunBlocks : FilterDetail::BiquadRunPairs)(v, n, c0, c1, c2, d1, d2,
                                                                                            x1, x2, y1, y2);
                  },
                  CpuHasAvx2Fma()});
  ways.push_back({"AVX-512",
                  [](double* v, int32_t n, double c0, double c1, double c2, double d1, double d2, double& x1,
                     double& x2, double& y1, double& y2) {
                    (n >= 8 ? FilterDetail::BiquadRunBlocks512 : FilterDetail::BiquadRunPairs)(v, n, c0, c1, c2, d1, d2,
                                                                                               x1, x2, y1, y2);
                  },
                  CpuHasAvx512()});
#endif
  struct TCase {
    const char* Name;
    double Hz, Q;  // an RBJ low pass at 48 kHz
  };
  const TCase cases[] = {{"mild", 2000.0, 0.707},
                         {"resonant", 500.0, 20.0},
                         {"low and sharp", 20.0, 50.0},
                         {"near Nyquist", 20000.0, 1.0}};
  for (const TWay& way : ways) {
    if (!way.Available) continue;
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(way.Name) + ", " + c.Name);
      const double w = 2.0 * M_PI * c.Hz / 48000.0, alpha = std::sin(w) / (2.0 * c.Q), a0 = 1.0 + alpha;
      const double b0 = (1.0 - std::cos(w)) / 2.0 / a0, b1 = (1.0 - std::cos(w)) / a0, b2 = b0;
      const double d1 = -2.0 * std::cos(w) / a0, d2 = (1.0 - alpha) / a0;
      double x1 = 0, x2 = 0, y1 = 0, y2 = 0;      // the kernel's state
      double rx1 = 0, rx2 = 0, ry1 = 0, ry2 = 0;  // the reference's
      uint32_t seed = 12345;
      double worst = 0.0, peak = 0.0;
      const int32_t lengths[] = {1, 2, 3, 5, 7, 8, 15, 16, 17, 23, 24, 47, 48, 49, 64, 100, 191};
      for (int run = 0; run < 400; ++run) {
        const int32_t n = lengths[run % std::size(lengths)];
        double v[256];
        for (int32_t i = 0; i < n; ++i) {
          seed = seed * 1664525u + 1013904223u;
          v[i] = static_cast<double>(seed >> 8) / (1 << 24) * 2.0 - 1.0;
        }
        double ref[256];
        for (int32_t i = 0; i < n; ++i) {
          const double y = b0 * v[i] + b1 * rx1 + b2 * rx2 - d1 * ry1 - d2 * ry2;
          rx2 = rx1;
          rx1 = v[i];
          ry2 = ry1;
          ry1 = y;
          ref[i] = y;
        }
        way.Run(v, n, b0, b1, b2, d1, d2, x1, x2, y1, y2);
        for (int32_t i = 0; i < n; ++i) {
          worst = std::max(worst, std::abs(v[i] - ref[i]));
          peak = std::max(peak, std::abs(ref[i]));
        }
      }
      EXPECT_GT(peak, 0.01);
      EXPECT_LE(worst, 1e-9 * std::max(peak, 1.0));
    }
  }
}

#if defined(ZARVO_FILTER_BLOCK_KERNEL)
// The two block kernels split the work alike, so a render sounds the same to
// the bit on either processor: every run length, the state carried from run
// to run, also through denormal inputs and poles close to the unit circle.
TEST(FilterBase, BlockKernelsGiveTheSameValues) {
  if (!CpuHasAvx512()) GTEST_SKIP() << "no AVX-512";
  struct TCase {
    const char* Name;
    double c0, c1, c2, d1, d2, Scale;
  };
  const TCase cases[] = {{"low pass", 0.0675, 0.135, 0.0675, -1.143, 0.413, 1.0},
                         {"near the circle", 1e-4, 2e-4, 1e-4, -1.9990, 0.99905, 1.0},
                         {"denormal input", 0.3, -0.2, 0.1, -0.5, 0.25, 1e-310}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    double s4[4] = {0.25, -0.5, 0.125, 0.0}, s8[4] = {0.25, -0.5, 0.125, 0.0};  // x1, x2, y1, y2
    uint32_t seed = 777;
    for (int32_t n = 8; n <= 100; ++n) {
      double a[100], b[100];
      for (int32_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        a[i] = b[i] = (static_cast<double>(seed >> 8) / (1 << 24) * 2.0 - 1.0) * c.Scale;
      }
      // A pair of filters set alike, over two runs of values, gives each
      // what BiquadRun gives it alone.
      double p[100], q[100], aloneP[100], aloneQ[100];
      for (int32_t i = 0; i < n; ++i) {
        p[i] = aloneP[i] = a[i];
        q[i] = aloneQ[i] = -0.75 * a[n - 1 - i] + 1e-3 * i * c.Scale;
      }
      double sp[4], sq[4], sAloneP[4], sAloneQ[4];
      std::copy(s4, s4 + 4, sp);
      std::copy(s4, s4 + 4, sAloneP);
      std::copy(s4, s4 + 4, sq);
      std::swap(sq[0], sq[2]);
      std::copy(sq, sq + 4, sAloneQ);
      FilterDetail::BiquadRunBlocks(a, n, c.c0, c.c1, c.c2, c.d1, c.d2, s4[0], s4[1], s4[2], s4[3]);
      FilterDetail::BiquadRunBlocks512(b, n, c.c0, c.c1, c.c2, c.d1, c.d2, s8[0], s8[1], s8[2], s8[3]);
      FilterDetail::BiquadRun(aloneP, n, c.c0, c.c1, c.c2, c.d1, c.d2, sAloneP[0], sAloneP[1], sAloneP[2], sAloneP[3]);
      FilterDetail::BiquadRun(aloneQ, n, c.c0, c.c1, c.c2, c.d1, c.d2, sAloneQ[0], sAloneQ[1], sAloneQ[2], sAloneQ[3]);
      FilterDetail::BiquadRunPair(p, q, n, c.c0, c.c1, c.c2, c.d1, c.d2, sp[0], sp[1], sp[2], sp[3], sq[0], sq[1],
                                  sq[2], sq[3]);
      for (int32_t i = 0; i < n; ++i) ASSERT_EQ(a[i], b[i]) << "run " << n << ", value " << i;
      for (int k = 0; k < 4; ++k) ASSERT_EQ(s4[k], s8[k]) << "run " << n << ", state " << k;
      for (int32_t i = 0; i < n; ++i) {
        ASSERT_EQ(std::bit_cast<uint64_t>(p[i]), std::bit_cast<uint64_t>(aloneP[i])) << "pair, run " << n << ", value " << i;
        ASSERT_EQ(std::bit_cast<uint64_t>(q[i]), std::bit_cast<uint64_t>(aloneQ[i]))
            << "pair's second, run " << n << ", value " << i;
      }
      for (int k = 0; k < 4; ++k) {
        ASSERT_EQ(sp[k], sAloneP[k]) << "pair, run " << n << ", state " << k;
        ASSERT_EQ(sq[k], sAloneQ[k]) << "pair's second, run " << n << ", state " << k;
      }
    }
  }
}
#endif
