/*
 * Checks two reverbs built from comb and allpass lines: their prime line lengths at several rates,
 * their mix and comb gains, and the decay time heard in an impulse response. A rate context sets
 * the line lengths, and SetT60 then derives the comb gains from those lengths, so tests of the
 * decay apply the rate first. The last test repeats such rebuilds while counting allocations.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/RealTime.h"
#include "dsp/physical/DSPSTKReverb.h"

namespace {

struct TDSPSTKReverbRate {
  explicit TDSPSTKReverbRate(int32_t rate) { UpdateRateContext(Context, rate, 44); }
  TDSPRateContext Context;
};

template <typename R>
void AtRate(R& reverb, TDSPSTKReverbRate& rate) {
  reverb.ShareRateContext();
  reverb.SetRateContext(&rate.Context);
}

// A line holds one slot more than its longest delay, so Length - 1 is the prime the reverb chose.
std::vector<int32_t> Lengths(TDSPSTK_DElay* lines, int n) {
  std::vector<int32_t> out;
  for (int i = 0; i < n; ++i) out.push_back(lines[i].Length - 1);
  return out;
}

// Seconds until the envelope of the impulse response (mix 1) falls 60 dB below its peak.
template <typename R>
double MeasuredT60(R& reverb, int32_t rate, double seconds) {
  const int n = static_cast<int>(rate * seconds);
  std::vector<double> energy(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    reverb.Input = i == 0 ? 1.0 : 0.0;
    reverb.ProcessSample();
    energy[static_cast<size_t>(i)] = reverb.Output * reverb.Output;
  }
  // Schroeder backward integration.
  std::vector<double> tail(energy.size() + 1, 0.0);
  // Summing from the end makes tail[i] the energy still to come at sample i. It never rises, so
  // each level below is crossed once.
  for (int i = n - 1; i >= 0; --i) tail[static_cast<size_t>(i)] = tail[static_cast<size_t>(i) + 1] + energy[static_cast<size_t>(i)];
  const double total = tail[0];
  int t5 = -1, t25 = -1;
  for (int i = 0; i < n; ++i) {
    const double db = 10.0 * std::log10(tail[static_cast<size_t>(i)] / total);
    if (t5 < 0 && db <= -5.0) t5 = i;
    if (t25 < 0 && db <= -25.0) {
      t25 = i;
      break;
    }
  }
  // A response that is silent or too short to fall 25 dB gives -1, which fails the caller's
  // comparison.
  if (t5 < 0 || t25 < 0) return -1.0;
  // The 20 dB between -5 and -25 is extrapolated to 60: 14700 samples at 44100 Hz give 3 * 14700 /
  // 44100 = 1 second.
  return 3.0 * (t25 - t5) / static_cast<double>(rate);
}

}  // namespace

TEST(DSPSTKReverb, PrimeTest) {
  const struct {
    // The argument is 16 bits wide, and 65521 is the largest prime that fits. 1 counts as prime
    // here, and the squares 9 and 25 test the last divisor tried.
    uint16_t N;
    bool Prime;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, false}, {9, false},
               {25, false}, {389, true}, {387, false}, {65521, true}, {65535, false}};
  for (const auto& c : cases) EXPECT_EQ(TDSPSTK_Reverb::IsPrime(c.N), c.Prime) << c.N;
}

TEST(DSPSTKReverb, LineLengthsFollowTheRate) {
  struct TCase {
    bool NRev;
    int32_t Rate;
    std::vector<int32_t> First, Second;  // PRCRev: allpasses, combs; NRev: combs, allpasses
  };
  // Lengths scale with the rate and move up to a prime: 353 * 48000 / 44100 is about 384.2, and
  // the next prime is 389.
  const TCase cases[] = {
      {false, 44100, {353, 1097}, {1777, 2137}},
      {false, 48000, {389, 1201}, {1949, 2333}},
      {true, 25641, {1433, 1601, 1867, 2053, 2251, 2399}, {347, 113, 37, 59, 53, 43}},
      {true, 44100, {2467, 2753, 3217, 3533, 3877, 4127}, {599, 197, 67, 101, 97, 73}},
  };
  for (const TCase& c : cases) {
    TDSPSTKReverbRate rate(c.Rate);
    if (c.NRev) {
      TDSPSTK_NRev r;
      AtRate(r, rate);
      EXPECT_EQ(Lengths(r.Comb, 6), c.First) << c.Rate;
      EXPECT_EQ(Lengths(r.Allpass, 6), c.Second) << c.Rate;
    } else {
      TDSPSTK_PRCRev r;
      AtRate(r, rate);
      EXPECT_EQ(Lengths(r.Allpass, 2), c.First) << c.Rate;
      EXPECT_EQ(Lengths(r.Comb, 2), c.Second) << c.Rate;
    }
  }
}

TEST(DSPSTKReverb, FreshMixAndSetT60) {
  TDSPSTK_NRev n;
  TDSPSTK_PRCRev p;
  for (double x : {0.3, -0.7, 1.0}) {
    n.Input = x;
    n.ProcessSample();
    EXPECT_EQ(n.Output, x);
  }
  p.Input = 0.8;
  p.ProcessSample();
  EXPECT_DOUBLE_EQ(p.Output, 0.4);  // the lines are still empty: half the dry input

  p.SetEffectMix(0.2);
  p.SetT60(1.0);
  // SetT60 puts this reverb's mix back to 0.5 but leaves the NRev mix alone, so a mix meant to
  // last is set after it.
  EXPECT_EQ(p.EffectMix, 0.5);
  n.SetEffectMix(0.2);
  n.SetT60(1.0);
  EXPECT_EQ(n.EffectMix, 0.2);

  TDSPSTKReverbRate rate(44100);
  AtRate(n, rate);
  n.SetT60(1.0);
  // Each gain loses 60 dB over one second of passes: a delay of 2467 gives 10^(-3 * 2467 / 44100),
  // about 0.68.
  for (int i = 0; i < 6; ++i)
    EXPECT_DOUBLE_EQ(n.CombCoeff[i], std::pow(10.0, -3.0 * (n.Comb[i].Length - 1) / 44100.0));
}

TEST(DSPSTKReverb, ImpulseDecaysInT60) {
  for (int32_t sr : {44100, 48000}) {
    for (double t60 : {1.0, 2.5}) {
      TDSPSTKReverbRate rate(sr);
      TDSPSTK_NRev n;
      AtRate(n, rate);
      n.SetT60(t60);
      n.SetEffectMix(1.0);
      EXPECT_NEAR(MeasuredT60(n, sr, t60 * 2.0), t60, t60 * 0.15) << "NRev " << sr << " " << t60;
      TDSPSTK_PRCRev p;
      AtRate(p, rate);
      p.SetT60(t60);
      p.SetEffectMix(1.0);
      EXPECT_NEAR(MeasuredT60(p, sr, t60 * 2.0), t60, t60 * 0.15) << "PRCRev " << sr << " " << t60;
    }
  }
}

TEST(DSPSTKReverb, RebuildsAllocateNothing) {
  TDSPSTKReverbRate r44(44100), r96(96000), r192(192000);
  TDSPSTK_NRev n;
  TDSPSTK_PRCRev p;
  n.ShareRateContext();
  p.ShareRateContext();
  // Counting starts after construction, so storage for the longest lines, at 192000 Hz, must
  // already exist by then.
  const uint64_t before = ThreadAllocationCount();
  for (TDSPSTKReverbRate* r : {&r96, &r192, &r44}) {
    n.SetRateContext(&r->Context);
    p.SetRateContext(&r->Context);
    n.SetT60(3.0);
    p.SetT60(0.2);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
  // Coming down from 192000 Hz gives the same length as a fresh reverb at 44100 Hz.
  EXPECT_EQ(n.Comb[5].Length - 1, 4127);
}
