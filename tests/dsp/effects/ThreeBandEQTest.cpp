// The three-band equaliser: flat pass-through, the gains at 0 Hz and Nyquist,
// setter ranges, and coefficients that follow a rate change.

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "dsp/effects/ThreeBandEQ.h"

namespace {

// Builds an equaliser with the given gains and leaves frequency and Q at their defaults. It
// follows the caller's rate record by pointer, so that TFxRate must outlive it.
std::unique_ptr<TDSP3BandEQ> MakeEq(TFxRate& rate, double low, double mid, double high) {
  auto eq = std::make_unique<TDSP3BandEQ>();
  eq->ShareRateContext();
  eq->SetRateContext(&rate.Context);
  eq->SetLowGain(low);
  eq->SetMidGain(mid);
  eq->SetHighGain(high);
  return eq;
}

// Settled response to a constant (sign 1) or to +1, -1, +1, ... (sign -1).
double SettledGain(TDSP3BandEQ& eq, int sign) {
  // Only the last of the 20000 outputs counts, by which time the start-up transient has died away.
  // The input has size 1, so the output's size is the gain; fabs drops the sign, which is negative
  // when the alternating input ends on -1.
  double y = 0.0;
  for (int i = 0; i < 20000; ++i) {
    eq.Input = (i % 2 == 0 || sign > 0) ? 1.0 : -1.0;
    eq.ProcessSample();
    y = eq.Output;
  }
  return std::fabs(y);
}

TEST(ThreeBandEQ, GainsAtDcAndNyquist) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    // 5.657 is 2^(15/6), a doubling for every 6 units of gain. The usual 10^(15/20) = 5.623 would
    // fail the 1e-3 tolerance. The opposite end of the spectrum must stay at 1.
    auto low = MakeEq(rate, 15, 0, 0);
    EXPECT_NEAR(SettledGain(*low, 1), 5.657, 1e-3);
    EXPECT_NEAR(SettledGain(*low, -1), 1.0, 1e-3);
    auto high = MakeEq(rate, 0, 0, 15);
    EXPECT_NEAR(SettledGain(*high, -1), 5.657, 1e-3);
    EXPECT_NEAR(SettledGain(*high, 1), 1.0, 1e-3);
  }
}

TEST(ThreeBandEQ, FlatPassesTheSignal) {
  TFxRate rate(48000);
  auto eq = MakeEq(rate, 0, 0, 0);
  // With all gains at 0 the numerator equals the denominator, so the filter cancels out and the
  // output is the input.
  EXPECT_NEAR(eq->B0, 1.0, 1e-12);
  EXPECT_NEAR(eq->B1, eq->A1, 1e-12);
  EXPECT_NEAR(eq->B2, eq->A2, 1e-12);
  // ProcessBuffer is given no length, so the vector is sized to match the rate: 48 samples are 1
  // ms at 48 kHz.
  std::vector<double> v(48);
  for (int i = 0; i < 48; ++i) v[i] = std::sin(0.3 * i);
  const auto in = v;
  eq->ProcessBuffer(v.data());
  for (int i = 0; i < 48; ++i) EXPECT_NEAR(v[i], in[i], 1e-12);
}

TEST(ThreeBandEQ, SetterRanges) {
  TFxRate rate(44100);
  auto eq = MakeEq(rate, 20, 0, 0);
  EXPECT_EQ(eq->LowGain, 15.0);
  eq->SetQ(0);
  EXPECT_EQ(eq->Q, 0.01);
  eq->SetFrequency(0.5);
  EXPECT_EQ(eq->Frequency, 1.0);
  eq->SetFrequency(40000);
  EXPECT_EQ(eq->Frequency, 32767.0);
  // NaN is ignored and the previous value stays, whereas a number out of range is moved to the
  // nearest limit.
  eq->SetFrequency(std::nan(""));
  EXPECT_EQ(eq->Frequency, 32767.0);
  // Frequency 30000 is lowered to rate / 2.01 before the tangent.
  const double a1 = eq->A1;
  // 44100 / 2.01 = 21940.2985, so setting that limit directly must give the same A1 as the stored
  // 32767 did.
  eq->SetFrequency(21940.298507462685);
  EXPECT_NEAR(eq->A1, a1, 1e-12);
}

// The coefficients once kept the old rate until a setter ran.
TEST(ThreeBandEQ, CoefficientsFollowARateChange) {
  TFxRate slow(44100), fast(88200);
  auto eq = MakeEq(slow, 3, 6, -4);
  eq->SetFrequency(1000);
  auto fresh = MakeEq(fast, 3, 6, -4);
  fresh->SetFrequency(1000);
  // No setter runs after this call, so the new context alone must bring the coefficients to those
  // of an equaliser built at 88200 Hz.
  eq->SetRateContext(&fast.Context);
  EXPECT_DOUBLE_EQ(eq->A1, fresh->A1);
  EXPECT_DOUBLE_EQ(eq->B0, fresh->B0);
  // A rate changed in the shared record is followed at the next sample too.
  UpdateRateContext(fast.Context, 96000, 96);
  // The record changes behind the equaliser's back, so a sample has to run before A2 is read. The
  // third equaliser is built after the change and serves as the reference.
  eq->ProcessSample();
  auto third = MakeEq(fast, 3, 6, -4);
  third->SetFrequency(1000);
  EXPECT_DOUBLE_EQ(eq->A2, third->A2);
}

// No rate context is set here either; processing must still work and give 0 for an input of 1.
TEST(ThreeBandEQ, NewEqualiserOutputsZeroUntilASetterRuns) {
  TDSP3BandEQ eq;
  eq.Input = 1.0;
  eq.ProcessSample();
  EXPECT_EQ(eq.Output, 0.0);
}

TEST(EqBlock, FlatWetPassesInputGainTimesInput) {
  TFxRate rate(44100);
  auto b = MakeBlock<TThreeBandEq>(rate);
  for (auto* eq : {b->EqLeft.get(), b->EqRight.get()}) {
    eq->SetLowGain(0);
    eq->SetMidGain(0);
    eq->SetHighGain(0);
  }
  // Mix 1 removes the dry signal, and wet gain 1 at centre pan gives a gain of 1 on each side,
  // leaving only the input amount of 0.5 to scale the result.
  b->SetMix(1.0);
  b->SetWetGain(1.0);
  b->SetPan(0.5);
  b->SetInputAmount(0.5);
  const TStereo out = RunBlock(*b, 3, 1.0, -1.0, [](int64_t g) { return 0.1 * g; });
  EXPECT_NEAR(out.Left[0], 0.5, 1e-12);
  EXPECT_NEAR(out.Right[0], -0.5, 1e-12);
  // Sample 100 of the ramp is 0.1 * 100 = 10, halved by the input amount to 5.
  EXPECT_NEAR(out.Left[100], 0.5 * 10.0, 1e-9);
}

}  // namespace

namespace {

TEST(EqBlock, ImpulseResponse) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    // Each row holds low, mid and high gain, then the frequency.
    const double settings[][4] = {{15, 0, -6, 200}, {-8, 10, 3, 3000}, {0, 15, 15, 12000}};
    for (const auto& s : settings) {
      SCOPED_TRACE(testing::Message() << hz << " low " << s[0] << " mid " << s[1] << " high " << s[2]);
      auto b = MakeBlock<TThreeBandEq>(rate);
      b->SetMix(1.0);
      b->SetWetGain(1.0);
      b->SetPan(0.5);
      // Only the left equaliser is set, since the impulse enters on the left and only the left
      // output is read.
      b->EqLeft->SetLowGain(s[0]);
      b->EqLeft->SetMidGain(s[1]);
      b->EqLeft->SetHighGain(s[2]);
      b->EqLeft->SetFrequency(s[3]);
      b->EqLeft->SetQ(0.5);
      const TStereo out = Impulse(*b, 400, 1.0, 0.0);
      ASSERT_TRUE(AllFinite(out.Left));
      // At the first sample the filter has no history, so a unit impulse comes out as B0 alone.
      EXPECT_NEAR(out.Left[0], b->EqLeft->B0, 1e-12);
      const auto e = WindowEnergies(out.Left, static_cast<size_t>(hz / 10));
      // Down to the floor of the guard noise.
      for (size_t i = 1; i < e.size() && e[i - 1] > 1e-20; ++i) EXPECT_LE(e[i], e[i - 1]) << i;
      // Windows are 100 ms long, so the energy from 200 to 300 ms must lie more than 60 dB below
      // that of the first window.
      EXPECT_LT(e[2], 1e-6 * e[0]);
    }
  }
}

}  // namespace
