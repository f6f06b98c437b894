// The Schroeder and XS reverb kernels: the 300 ms path of the Schroeder
// network, setter ranges, delays that follow the rate, decay, and the XS
// global loop kept finite.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/ReverbKernels.h"

namespace {

std::unique_ptr<TDSPSchroederReverb> MakeSchroeder(TFxRate& rate) {
  auto k = std::make_unique<TDSPSchroederReverb>();
  k->ShareRateContext();
  k->SetRateContext(&rate.Context);
  k->Recalculate();
  k->SetTimeUnit(0);
  k->SetMaxLength(2048);
  return k;
}

std::unique_ptr<TSchroederReverb> MakeXs(TFxRate& rate) {
  auto k = std::make_unique<TSchroederReverb>();
  k->ShareRateContext();
  k->SetRateContext(&rate.Context);
  k->Recalculate();
  return k;
}

template <class K>
std::vector<double> Respond(K& k, size_t n, std::function<double(size_t)> input) {
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    k.Input = input(i);
    k.ProcessSample();
    out[i] = k.Output;
  }
  return out;
}

std::vector<double> ImpulseOf(TDSPControl& k, size_t n) {
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    k.Input = i == 0 ? 1.0 : 0.0;
    k.ProcessSample();
    out[i] = k.Output;
  }
  return out;
}

// Every stage a plain 100 ms delay: 0.6 x the input at 300 ms.
TEST(SchroederReverb, FeedbackZeroIsThreeDelays) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    auto k = MakeSchroeder(rate);
    for (int s = 0; s < 4; ++s) {
      k->Comb(s).SetDelayTime(100);
      k->Comb(s).SetFeedback(0);
    }
    for (int s = 0; s < 2; ++s) {
      k->Allpass(s).SetDelayTime(100);
      k->Allpass(s).SetFeedback(0);
    }
    const auto out = ImpulseOf(*k, static_cast<size_t>(hz / 2));
    const int64_t at = 300 * rate.Slice();
    EXPECT_EQ(FirstAbove(out, 1e-9), at) << hz;
    EXPECT_NEAR(out[static_cast<size_t>(at)], 0.6, 1e-12);
  }
}

TEST(SchroederReverb, GainStaysAtSixTenths) {
  TDSPSchroederReverb k;
  k.SetGain(5.0);
  EXPECT_EQ(k.Gain, 0.6);
}

TEST(SchroederReverb, ImpulseResponseDecays) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    auto k = MakeSchroeder(rate);
    const double combs[] = {29.7, 37.1, 41.1, 43.7};
    for (int s = 0; s < 4; ++s) {
      k->Comb(s).SetDelayTime(combs[s]);
      k->Comb(s).SetFeedback(0.8);
    }
    k->Allpass(0).SetDelayTime(5.0);
    k->Allpass(1).SetDelayTime(1.7);
    k->Allpass(0).SetFeedback(0.7);
    k->Allpass(1).SetFeedback(0.7);
    const auto out = ImpulseOf(*k, static_cast<size_t>(hz * 2));
    ASSERT_TRUE(AllFinite(out));
    const auto e = WindowEnergies(out, static_cast<size_t>(hz / 10));
    for (size_t i = 2; i < e.size() && e[i - 1] > 0.0; ++i) EXPECT_LT(e[i], e[i - 1]) << hz << " " << i;
    // 0.8 per pass of at least 29.7 ms: 60 dB within 31 passes, under 1.4 s.
    EXPECT_LT(e[14], 1e-6 * e[0]);
  }
}

TEST(XsReverb, Setters) {
  TFxRate rate(44100);
  auto k = MakeXs(rate);
  k->SetAbsorb(5);
  EXPECT_EQ(k->AbsorbCutoff, 10.0);
  k->SetAbsorb(30000);
  EXPECT_EQ(k->AbsorbCutoff, 22000.0);
  k->SetSize(2.0);
  EXPECT_EQ(k->Size, 0.999);
  EXPECT_EQ(k->Comb(1).Feedback, 0.999);
  EXPECT_EQ(k->Comb(0).Feedback, 0.5);
  k->SetFeedback(std::nan(""));
  EXPECT_EQ(k->Feedback, 0.5);
}

// The stages once kept 44 samples per millisecond at every rate.
TEST(XsReverb, DelaysFollowTheRate) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    auto k = MakeXs(rate);
    EXPECT_EQ(k->Comb(0).IntegerDelay, 20 * rate.Slice()) << hz;
    EXPECT_EQ(k->Allpass(3).IntegerDelay, 150 * rate.Slice()) << hz;
  }
}

TEST(XsReverb, AbsorbHasNoEffectWithoutFeedback) {
  TFxRate rate(48000);
  auto a = MakeXs(rate), b = MakeXs(rate);
  for (auto* k : {a.get(), b.get()}) k->SetFeedback(0.0);
  a->SetAbsorb(100);
  b->SetAbsorb(12000);
  EXPECT_EQ(ImpulseOf(*a, 20000), ImpulseOf(*b, 20000));
}

TEST(XsReverb, ImpulseResponseDecays) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    auto k = MakeXs(rate);
    k->SetAbsorb(2000);
    k->SetSize(0.5);
    k->SetFeedback(0.4);
    const auto out = ImpulseOf(*k, static_cast<size_t>(hz * 5));
    ASSERT_TRUE(AllFinite(out));
    // Windows of 300 ms span the network's longest paths (150 and 160 ms).
    const auto e = WindowEnergies(out, static_cast<size_t>(3 * hz / 10));
    for (size_t i = 1; i < e.size() && e[i - 1] > 0.0; ++i) EXPECT_LT(e[i], e[i - 1]) << hz << " " << i;
    // Loop gains of 0.5 per pass of 150-160 ms: 60 dB within 4 s.
    EXPECT_LT(e[13], 1e-6 * e[0]);
  }
}

// Above a size of about 0.82 at the card's default feedback the global loop
// gains more than 1 at DC: the lines once grew to inf and NaN.
TEST(XsReverb, LargeSizeAndFeedbackStayFinite) {
  TFxRate rate(44100);
  for (double size : {0.85, 0.999, -0.999}) {
    auto k = MakeXs(rate);
    k->SetAbsorb(2000);
    k->SetSize(size);
    k->SetFeedback(0.999);
    const auto out = Respond(*k, 44100 * 20, [](size_t) { return 1.0; });
    EXPECT_TRUE(AllFinite(out)) << size;
    // Unbounded, the loop grew about fivefold a second on a constant input.
    EXPECT_LT(Peak(out), 1e6) << size;
  }
}

}  // namespace
