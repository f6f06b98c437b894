// Behaviour of each family that its own mapping decides: ranges, presets,
// limits and the values the coefficient routines must land on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "dsp/FilterTypeIndex.h"
#include "dsp/filters/DSPFiltersAll.h"
#include "dsp/filters/FilterTestSupport.h"

namespace {

// Feeds one sample through Input, ProcessSample and Output. The filter's state carries over from
// call to call, so consecutive calls form one continuous signal.
double Step(TDSPCustomFilter& f, double x) {
  f.Input = x;
  f.ProcessSample();
  return f.Output;
}

// Settled output for a constant input.
double Settle(TDSPCustomFilter& f, double x, int n = 20000) {
  // Only the last of the n outputs counts. The default 20000 samples last about 0.45 s at 44100,
  // and a filter with a slower decay needs a larger n.
  double y = 0.0;
  for (int i = 0; i < n; ++i) y = Step(f, x);
  return y;
}

}  // namespace

// ---- Butterworth ------------------------------------------------------------------------

TEST(ButterworthFamily, PresetsAndOptionMoveTheCorner) {
  TTestRate rate(44100);
  auto same = [](const TCustomButterworthFilter& a, const TCustomButterworthFilter& b) {
    // The tolerance is relative for values above 1 and an absolute 1e-12 below that, so
    // coefficients near zero don't demand an impossible match.
    auto eq = [](double x, double y) { return std::fabs(x - y) <= 1e-12 * std::fmax(1.0, std::fabs(x)); };
    return eq(a.a0, b.a0) && eq(a.b1, b.b1) && eq(a.b2, b.b2);
  };
  auto lp = MakeFilter<TButterworthFilterLP>(rate);
  auto ref = MakeFilter<TButterworthFilterLP>(rate);

  // LowLP4 maps 0.001..22050 onto 300..989.0625 Hz.
  auto low4 = MakeFilter<TLowLP4>(rate);
  // The reference takes the mapped frequency directly, so equal coefficients prove the preset's
  // mapping without repeating the design formula here.
  low4->SetCutoff(22050.0);
  ref->SetCutoff(989.0625);
  EXPECT_TRUE(same(*low4, *ref));

  // The low-pass corner never goes below 220 Hz at 44100.
  lp->SetCutoff(10.0);
  // 10 and 200 both lie under the 220 Hz floor and so must give one and the same design. The
  // reference stays at 200 for the TLowLP1 check, where 3000 has to land on that design as well.
  ref->SetCutoff(200.0);
  EXPECT_TRUE(same(*lp, *ref));
  auto low1 = MakeFilter<TLowLP1>(rate);
  low1->SetCutoff(3000.0);
  EXPECT_TRUE(same(*low1, *ref));

  // The option widens the cutoff by (bandwidth - 0.002) x 4096.
  lp->SetFilterOption(true);
  lp->SetBandwidth(0.5);
  lp->SetCutoff(1000.0);
  ref->SetCutoff(3039.808);
  EXPECT_TRUE(same(*lp, *ref));
}

// A thread keeps the designs it made: a design asked again, by any filter of
// the family, must be the very one the filter would compute. The reference
// runs on a thread of its own, whose kept designs start empty.
TEST(ButterworthFamily, KeptDesignsAreTheComputedOnesToTheBit) {
  struct TCoefficients {
    double a0, a1, a2, b1, b2;
    // The defaulted comparison is exact on all five members, with no tolerance. A NaN in either
    // operand makes it false.
    bool operator==(const TCoefficients&) const = default;
  };
  // Each kind of change, on low- and high-pass filters at two rates: the
  // same settings differ only in mode or rate between some of the steps.
  // A low-pass and a high-pass cutoff whose design angles are the same to the bit.
  double low = 0.0, high = 0.0;
  {
    TTestRate r44(44100);
    auto f = MakeFilter<TButterworthFilterLP>(r44);
    // Looks for a pair where the scaled high cutoff equals half the rate minus the scaled low one.
    // With c = 1000 the target is about 21050. The loop ends at the first hit, because high is
    // then no longer 0.
    for (double c = 1000.0; c < 1100.0 && high == 0.0; c += 0.25) {
      const double angle = r44.Context.HalfRate - f->RateScaledCutoff(c);
      double x = angle / f->RateScaledCutoff(1.0);
      // The division gives x only to within rounding, so the search steps back 8 neighbouring
      // doubles and then tries 16 upwards until the scaled value equals the target exactly.
      for (int i = 0; i < 8; ++i) x = std::nextafter(x, 0.0);
      for (int i = 0; i < 16 && high == 0.0; ++i, x = std::nextafter(x, 1e9))
        if (f->RateScaledCutoff(x) == angle) low = c, high = x;
    }
    ASSERT_NE(high, 0.0);
  }
  // Builds its own contexts and filters, so everything it designs belongs to the calling thread.
  // Both threads therefore walk through the same sequence of settings from the same starting
  // state.
  auto run = [low, high] {
    TTestRate r44(44100), r48(48000);
    auto lp = MakeFilter<TButterworthFilterLP>(r44);
    auto hp = MakeFilter<TButterworthFilterHP>(r44);
    auto lp48 = MakeFilter<TButterworthFilterLP>(r48);
    auto low4 = MakeFilter<TLowLP4>(r44);
    TCustomButterworthFilter* filters[] = {lp.get(), hp.get(), lp48.get(), low4.get()};
    std::vector<TCoefficients> out;
    // Each pass records 76 designs: 4 filters x (5 cutoffs x 3 resonances + 3 bandwidths) = 72,
    // and 4 more from the pairs below. A step keeps its position in both passes, which the
    // comparison by halves at the end relies on.
    for (int pass = 0; pass < 2; ++pass) {
      for (TCustomButterworthFilter* f : filters) {
        // 1000 comes back after 20000, so a design is asked for again once another has come
        // between. 10 is under the low-pass floor.
        for (double cutoff : {1000.0, 20000.0, 1000.0, 123.456, 10.0})
          for (double q : {0.0, 0.5, 0.999}) {
            f->SetCutoff(cutoff);
            f->SetResonance(q);
            out.push_back({f->a0, f->a1, f->a2, f->b1, f->b2});
          }
        // With the option on, the bandwidth moves the design as well. 0.25 returns after 0.75 for
        // the same reason as the repeated cutoff.
        f->SetFilterOption(true);
        for (double bw : {0.25, 0.75, 0.25}) {
          f->SetBandwidth(bw);
          out.push_back({f->a0, f->a1, f->a2, f->b1, f->b2});
        }
        // Undoing the option and fixing the bandwidth lets the second pass meet the filter with
        // the settings it is meant to repeat.
        f->SetFilterOption(false);
        f->SetBandwidth(0.5);
      }
      // Only the mode tells these two designs apart.
      for (int k = 0; k < 2; ++k) {
        // The high-pass asks right after the low-pass, first with the same cutoff of 2000, then
        // with the pair found above. A lookup that ignored the mode would hand it the low-pass
        // coefficients.
        lp->SetResonance(0.5);
        lp->SetCutoff(k ? low : 2000.0);
        hp->SetResonance(0.5);
        hp->SetCutoff(k ? high : 2000.0);
        out.push_back({lp->a0, lp->a1, lp->a2, lp->b1, lp->b2});
        out.push_back({hp->a0, hp->a1, hp->a2, hp->b1, hp->b2});
      }
    }
    return out;
  };
  std::vector<TCoefficients> fresh;
  // join() returns after run() has finished and fresh is assigned, so the main thread reads the
  // vector without a race.
  std::thread([&] { fresh = run(); }).join();
  const std::vector<TCoefficients> kept = run();
  // Has to stop the test on a mismatch, because the loop below indexes fresh by the size of kept.
  ASSERT_EQ(kept.size(), fresh.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_TRUE(kept[i] == fresh[i]) << "step " << i;
  // The second pass asks for every design again: it gets the first pass's values.
  const size_t half = kept.size() / 2;
  for (size_t i = 0; i < half; ++i) EXPECT_TRUE(kept[i] == kept[i + half]) << "step " << i;
}

// Both settings at once leave a filter as the two calls one after the other
// do: the same settings, clamps and coefficients, a NaN ignored.
TEST(ButterworthFamily, CutoffAndResonanceTogetherMatchOneAfterTheOther) {
  TTestRate rate(44100);
  auto both = MakeFilter<TButterworthFilterLP>(rate);
  auto apart = MakeFilter<TButterworthFilterLP>(rate);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The rows cover an unchanged pair, a change of one setting alone, values beyond either end of
  // the range and a NaN in either place. The filters are not reset between rows, so a NaN row
  // shows whether the previous value survives.
  const double steps[][2] = {{1000.0, 0.3}, {1000.0, 0.3}, {2000.0, 0.3}, {2000.0, 0.7},  {30000.0, 2.0},
                             {nan, 0.5},    {500.0, nan},  {-5.0, -1.0},  {22050.0, 0.999}};
  for (const auto& s : steps) {
    both->SetCutoffAndResonance(s[0], s[1]);
    apart->SetCutoff(s[0]);
    apart->SetResonance(s[1]);
    // Exact equality also catches a stored NaN, since a NaN never equals itself, not even when
    // both filters hold one.
    EXPECT_EQ(both->Cutoff, apart->Cutoff) << s[0];
    EXPECT_EQ(both->Resonance, apart->Resonance) << s[1];
    EXPECT_TRUE(both->a0 == apart->a0 && both->a1 == apart->a1 && both->a2 == apart->a2 && both->b1 == apart->b1 &&
                both->b2 == apart->b2)
        << s[0] << " " << s[1];
  }
}

// A constant is a 0 Hz signal: a low-pass must return it whole and a high-pass must remove it. For
// the bilinear low-pass section both a0 + a1 + a2 and 1 + b1 + b2 come to 4 K^2 / n, so the gain
// is exactly 1; the high-pass numerator 1 - 2 + 1 sums to 0.
TEST(ButterworthFamily, ConstantInputSettles) {
  TTestRate rate(44100);
  auto lp = MakeFilter<TButterworthFilterLP>(rate);
  auto hp = MakeFilter<TButterworthFilterHP>(rate);
  auto lp2 = MakeFilter<TButterworthFilterLP2>(rate);
  auto hp2 = MakeFilter<TButterworthFilterHP2>(rate);
  EXPECT_NEAR(Settle(*lp, 1.0), 1.0, 1e-9);
  EXPECT_NEAR(Settle(*lp2, 1.0), 1.0, 1e-9);
  EXPECT_NEAR(Settle(*hp, 1.0), 0.0, 1e-9);
  EXPECT_NEAR(Settle(*hp2, 1.0), 0.0, 1e-9);
}

// ---- four-stage ladders ------------------------------------------------------------------

TEST(ResonantLadders, MappingsLandOnTheirValues) {
  TTestRate rate(44100);
  // Built directly, without PrepareFilter, so neither Recalculate nor a test rate context has
  // touched it. The non-zero output shows that the constructor alone leaves usable coefficients.
  T24DBResonantFilterLP a;  // computes in its constructor
  EXPECT_NEAR(a.WorkA, 0.495, 0.001);
  EXPECT_NE(Step(a, 1.0), 0.0);

  // The three values are read after both setters have run, so they belong to resonance 0.999 and
  // cutoff 22050 together.
  auto f3 = MakeFilter<T24DBResonantFilter3>(rate);
  f3->SetResonance(0.999);
  f3->SetCutoff(22050.0);
  EXPECT_NEAR(f3->K, -0.22816, 1e-5);
  EXPECT_NEAR(f3->P, 0.38592, 1e-5);
  EXPECT_NEAR(f3->WorkB, 0.296, 0.001);

  // The saturating ladder: mode 3 is silent; the low-pass leaf drives 10x harder.
  auto base = MakeFilter<TCustom24dBResonantFilter>(rate);
  base->Mode = 3;
  EXPECT_EQ(Step(*base, 1.0), 0.0);
  // b0 is written while a sample is processed, hence the Step before reading it. An input of 1.0
  // leaves 0.01 there.
  auto lp2 = MakeFilter<T24DBResonantFilterLP2>(rate);
  Step(*lp2, 1.0);
  EXPECT_DOUBLE_EQ(lp2->b0, 0.01);
}

// A loud input used to push the cubic past its turning point and overflow.
TEST(ResonantLadders, SaturationStaysBoundedOnLoudInput) {
  TTestRate rate(44100);
  auto f = MakeFilter<T24DBResonantFilterBP2>(rate);
  f->SetResonance(0.999);
  f->SetCutoff(16384.0);
  // The sign flips every 50 samples, which makes a square wave of 44100 / 100 = 441 Hz lasting one
  // second. Each output is checked as it comes, so a failure names the first sample that
  // overflowed; the bound on b4 is checked on the final state.
  for (int i = 0; i < 44100; ++i) {
    const double y = Step(*f, (i / 50) % 2 ? 5000.0 : -5000.0);
    ASSERT_TRUE(std::isfinite(y)) << i;
  }
  EXPECT_LE(std::fabs(f->b4), 3.4642);
}

TEST(MoogLadder, CutoffMappingAndBoundedSelfOscillation) {
  TTestRate rate(44100);
  auto f = MakeFilter<TMoogFilter>(rate);
  f->SetCutoff(20000.0);
  EXPECT_NEAR(f->Fc, 0.785399, 1e-6);
  f->SetCutoff(0.001);
  EXPECT_NEAR(f->Fc, 0.000712, 1e-6);

  // Full resonance self-oscillates; the last stage is held within +-4.
  f->SetCutoff(1000.0);
  f->SetResonance(0.999);
  double peak = 0.0;
  // A single unit click starts the oscillation and silence follows for the rest of the five
  // seconds. A peak above 1 is more than the click's own height, so it must come from the
  // feedback, while the upper bound checks the limiter.
  for (int i = 0; i < 5 * 44100; ++i) peak = std::fmax(peak, std::fabs(Step(*f, i == 0 ? 1.0 : 0.0)));
  EXPECT_GT(peak, 1.0);
  EXPECT_LE(peak, 4.0);
}

TEST(MoogLadder, DenormalStateIsClearedAfterTheSlice) {
  TTestRate rate(44100);
  auto f = MakeFilter<TMoogFilter>(rate);
  f->SetCutoff(1000.0);
  // 1e-310 is below the smallest normal double, about 2.2e-308. It is planted after SetCutoff so
  // that only the processing of the slice can remove it.
  f->sB2 = 1e-310;
  std::vector<double> slice(44, 0.0);
  f->ProcessBuffer(slice.data());
  // The comparisons with zero are exact: a state that had merely decayed to another tiny number
  // would fail.
  EXPECT_EQ(f->sA1, 0.0);
  EXPECT_EQ(f->sB2, 0.0);
  EXPECT_EQ(f->zA3, 0.0);
  EXPECT_EQ(f->FeedbackOut, 0.0);
}

TEST(SaturatingLadder, MappingAndSilence) {
  TTestRate rate(44100);
  auto f = MakeFilter<T303Filter>(rate);
  f->SetCutoff(16384.0);
  EXPECT_NEAR(f->Kfcn, 0.4, 1e-12);
  EXPECT_NEAR(f->Kp, -0.000515, 1e-6);
  f->ClearBuffers();
  // Exact zeros are required, so a saturation stage with any offset of its own would show up here
  // even without an input signal.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(Step(*f, 0.0), 0.0);

  auto low = MakeFilter<TLowLP3>(rate);
  low->SetCutoff(22050.0);
  EXPECT_NEAR(low->WorkA, 1744.5, 0.1);
  low->SetCutoff(0.001);
  EXPECT_NEAR(low->WorkA, 484.5, 0.1);
}

// ---- state-variable, notch, resonator, C filters ---------------------------------------

TEST(StateVariableFamily, FrequencyCoefficientTable) {
  struct TRow {
    double Cutoff, F[4];
  };
  // Columns follow the order of the filters built below: low-pass, high-pass, band-pass, notch. A
  // new filter type in that array needs its column at the same index.
  const TRow rows[] = {{20, {0.8025, 0.8021, 0.8021, 0.8021}},
                       {1000, {0.8291, 0.8069, 0.8094, 0.8064}},
                       {8000, {1.0138, 0.8414, 0.8610, 0.8375}},
                       {22050, {1.3493, 0.9097, 0.9624, 0.8991}}};
  for (int r : {44100, 96000}) {  // the rate cancels out
    TTestRate rate(r);
    for (const TRow& row : rows) {
      std::unique_ptr<TCustomStateVariableFilter> fs[] = {
          MakeFilter<TStateVariableFilterLP>(rate), MakeFilter<TStateVariableFilterHP>(rate),
          MakeFilter<TStateVariableFilterBP>(rate), MakeFilter<TStateVariableFilterNOTCH>(rate)};
      for (int m = 0; m < 4; ++m) {
        fs[m]->SetCutoff(row.Cutoff);
        EXPECT_NEAR(fs[m]->F, row.F[m], 1e-4) << r << " " << row.Cutoff << " mode " << m;
      }
    }
  }
  TTestRate rate(44100);
  auto lp = MakeFilter<TStateVariableFilterLP>(rate);
  // Going to 0.002 first makes the following 0.001 a real change, whatever resonance the filter
  // started with.
  lp->SetResonance(0.002);
  lp->SetResonance(0.001);
  EXPECT_NEAR(lp->WorkResonance, 0.3996, 1e-4);
  EXPECT_NEAR(lp->InputGain, 0.3837, 1e-4);
  // More resonance means a smaller WorkResonance, 0.3996 down to 0.0304, while InputGain rises
  // from 0.3837 to 0.6759.
  lp->SetResonance(0.999);
  EXPECT_NEAR(lp->WorkResonance, 0.0304, 1e-4);
  EXPECT_NEAR(lp->InputGain, 0.6759, 1e-4);
}

// Types 13..17: "MINI LP", "MINI HP", "MINI BP", "MINI NOTCH", "PEAKING".
TEST(StateVariableFamily, ClickDiesAwayAtEverySetting) {
  // The two ends and 12000 are joined by 500, 2000, ... 21500, which makes 18 cutoffs. With 3
  // resonances, 5 types and 3 rates that is 810 runs of two seconds each.
  std::vector<double> cutoffs = {0.001, 12000.0, 22050.0};
  for (double c = 500.0; c < 22050.0; c += 1500.0) cutoffs.push_back(c);
  for (int rateHz : {44100, 48000, 96000}) {
    TTestRate rate(rateHz);
    for (int type = 13; type <= 17; ++type) {
      std::unique_ptr<TDSPCustomFilter> f = CreateFilterOfType(type);
      ASSERT_TRUE(f) << type;
      PrepareFilter(*f, rate);
      for (double cutoff : cutoffs) {
        for (double resonance : {0.001, 0.5, 0.999}) {
          f->SetCutoff(cutoff);
          f->SetResonance(resonance);
          // One filter object serves all the settings, so its state is cleared after the setters;
          // otherwise the ringing of the previous setting would count against this one.
          f->ClearBuffers();
          const int n = 2 * rateHz;
          double tail = 0.0;
          for (int k = 0; k < n; ++k) {
            // The 1e-3 click is a million times the 1e-9 limit, a drop of 120 dB.
            const double y = Step(*f, k == 0 ? 1e-3 : 0.0);
            // Only the last 10 ms count, at 44100 the samples 87759 to 88199. A NaN or infinity
            // counts at any time and is turned into 1e9, because a NaN passed to std::max could be
            // lost in the comparison.
            if (k >= n - rateHz / 100 || !std::isfinite(y)) tail = std::max(tail, std::isfinite(y) ? std::fabs(y) : 1e9);
          }
          // 120 dB below full scale, and below the click itself.
          EXPECT_LT(tail, 1e-9) << FilterTypeName(type) << " at " << rateHz << " Hz, cutoff " << cutoff
                                << ", resonance " << resonance;
        }
      }
    }
  }
}

// Gains measured before the state got its damping: settings that never rang
// keep their response.
TEST(StateVariableFamily, OrdinarySettingsKeepTheirResponse) {
  struct TRow {
    int Type;
    double Cutoff, Resonance, Db[4];  // at 100 Hz, 1 kHz, 5 kHz, 12 kHz
  };
  const TRow rows[] = {
      {13, 1000, 0.5, {-6.345, -6.234, -3.194, -1.652}},      {13, 8000, 0.999, {-3.401, -3.318, -1.100, 17.053}},
      {14, 2000, 0.5, {-16.028, -15.864, -12.600, -1.404}},   {14, 5000, 0.999, {-15.144, -14.984, -11.707, 0.650}},
      {15, 2000, 0.25, {-21.680, -21.413, -16.508, 5.753}},   {15, 15000, 0.5, {-20.046, -19.867, -16.221, -0.847}},
      {16, 1000, 0.5, {-9.121, -9.157, -10.031, 1.186}},      {16, 8000, 0.001, {-11.177, -11.228, -12.545, -7.335}},
      {17, 4000, 0.5, {-14.487, -12.759, -2.096, 1.316}},     {17, 20000, 0.999, {-11.844, -9.485, 7.772, 0.042}},
  };
  TTestRate rate(44100);
  for (const TRow& row : rows) {
    // Every row gets a new filter. Within a row SineGainDb clears the state before each sine, so
    // the four frequencies don't influence one another.
    std::unique_ptr<TDSPCustomFilter> f = CreateFilterOfType(row.Type);
    PrepareFilter(*f, rate);
    f->SetCutoff(row.Cutoff);
    f->SetResonance(row.Resonance);
    // Must stay in step with the Db columns, which are read by the same index.
    const double hz[] = {100.0, 1000.0, 5000.0, 12000.0};
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(SineGainDb(*f, 44100, hz[i]), row.Db[i], 0.1)
          << FilterTypeName(row.Type) << " cutoff " << row.Cutoff << " resonance " << row.Resonance << " at " << hz[i];
  }
}

TEST(NotchAndResonator, LimitsAndBandwidth) {
  TTestRate rate(44100);
  auto notch = MakeFilter<TIIRNotchFilter>(rate);
  notch->SetResonance(0.999);
  // A square wave of 40 samples per period, far beyond the output range. Every output has to stay
  // within the signed 16-bit limits, while y afterwards exceeds them: the limit applies to the
  // output and not to the state.
  for (int i = 0; i < 2000; ++i) {
    const double y = Step(*notch, i % 40 < 20 ? 1e6 : -1e6);
    ASSERT_GE(y, -32768.0);
    ASSERT_LE(y, 32767.0);
  }
  EXPECT_GT(std::fabs(notch->y), 32767.0);  // the state runs on unlimited values

  // Both ends lie near the same fraction of half the rate: 0.999 x 22050 = 22027.95.
  auto res = MakeFilter<TResonatorFilter2>(rate);
  res->SetBandwidth(0.001);
  EXPECT_NEAR(res->WorkBandwidth, 23.05, 0.01);
  res->SetBandwidth(0.999);
  EXPECT_NEAR(res->WorkBandwidth, 22028.0, 1.0);
}

// Clearing resets the state only: the filter goes on filtering afterwards.
TEST(ClearedFilters, StartAgainFromSilenceAndKeepFiltering) {
  TTestRate rate(44100);
  auto bp = MakeFilter<TCFilterXBP>(rate);
  auto fresh = MakeFilter<TCFilterXBP>(rate);
  auto res = MakeFilter<TResonatorFilter2>(rate);
  auto freshRes = MakeFilter<TResonatorFilter2>(rate);
  // The casts give the list one element type; the pointers have different classes, from which the
  // compiler could not deduce it.
  for (TDSPCustomFilter* f : {static_cast<TDSPCustomFilter*>(bp.get()), static_cast<TDSPCustomFilter*>(fresh.get()),
                              static_cast<TDSPCustomFilter*>(res.get()), static_cast<TDSPCustomFilter*>(freshRes.get())}) {
    f->SetCutoff(1000.0);
    f->SetResonance(0.9);
    f->SetBandwidth(0.01);
  }
  // Fills the state of the first pair only. The fresh pair has the same settings but has never
  // processed a sample.
  for (int i = 0; i < 500; ++i) {
    Step(*bp, 1.0);
    Step(*res, 1.0);
  }
  bp->ClearBuffers();
  res->ClearBuffers();
  fresh->ClearBuffers();
  freshRes->ClearBuffers();
  for (int i = 0; i < 50; ++i) {
    // Comparing click responses exactly shows that nothing of the 500 samples remains and that
    // cutoff, resonance and bandwidth survived the clearing.
    const double x = i == 0 ? 1.0 : 0.0;
    ASSERT_EQ(Step(*bp, x), Step(*fresh, x));
    ASSERT_EQ(Step(*res, x), Step(*freshRes, x));
  }
  // Guards the equality above, which two silent filters would pass too.
  EXPECT_NE(bp->Output, 0.0);
}

TEST(CFilters, ThePhaserScreamsAtItsClipLevel) {
  TTestRate rate(44100);

  auto ph = MakeFilter<TCFilterXPhaser>(rate);
  ph->SetResonance(0.999);
  ph->SetBandwidth(0.5);
  std::vector<double> slice(44, 0.0);
  slice[0] = 1.0;
  double peak = 0.0;
  for (int s = 0; s < 200; ++s) {
    // The buffer is processed in place. The loop below reads the output and then zeroes it;
    // without that the output would return as the next input. 200 slices of 44 samples are about
    // 0.2 s.
    ph->ProcessBuffer(slice.data());
    for (double& v : slice) {
      peak = std::fmax(peak, std::fabs(v));
      v = 0.0;
    }
  }
  // Equality, not just an upper bound: the ringing must actually reach the clip level.
  EXPECT_DOUBLE_EQ(peak, 2.25);
}

// ---- simple, pole and pinking filters -----------------------------------------------------

TEST(SimpleFamily, CoefficientsAndPresets) {
  TTestRate rate(44100);
  auto lp = MakeFilter<TSimpleLP>(rate);
  // The two values agree: 2 pi x 2691.65 / 44100 = 0.3835.
  EXPECT_NEAR(lp->WorkCutoff, 2691.65, 0.01);  // cutoff 8000
  EXPECT_NEAR(lp->WorkA, 0.3835, 1e-4);
  lp->SetCutoff(20.0);
  EXPECT_EQ(lp->WorkCutoff, 10.0);

  auto two = MakeFilter<TSimpleLP2Pole>(rate);
  EXPECT_EQ(two->WorkCutoff, 5512.5);
  two->SetResonance(0.999);
  EXPECT_NEAR(two->WorkB, 0.002, 1e-12);

  auto tilt = MakeFilter<TSimple1F2Pole>(rate);
  // Runs ten times the default length, about 4.5 s, before the gain of 30 for a constant is read.
  EXPECT_NEAR(Settle(*tilt, 1.0, 200000), 30.0, 1e-6);

  // Used without PrepareFilter. The negative cutoff is stored unclamped and the sample passes
  // through unchanged.
  TDummyFilter dummy;
  dummy.SetCutoff(-5.0);
  EXPECT_EQ(dummy.Cutoff, -5.0);
  EXPECT_EQ(Step(dummy, 0.75), 0.75);
}

TEST(PoleFamily, DCBlockerAtFullCutoffAndAllpassDelay) {
  TTestRate rate(44100);
  auto dc = MakeFilter<TPoleDCBlockFilter>(rate);
  dc->SetCutoff(16384.0);
  dc->ClearBuffers();
  // At this cutoff the constant isn't blocked at all: 0.5 comes out from the first sample and does
  // not decay over the 100.
  for (int i = 0; i < 100; ++i) ASSERT_DOUBLE_EQ(Step(*dc, 0.5), 0.5);

  auto ap = MakeFilter<TPoleAllpassFilter>(rate);
  ap->SetCutoff(8192.0);
  ap->ClearBuffers();
  const double in[] = {1.0, -0.5, 0.25, 0.0};
  // Starts at 0 because the cleared filter has no earlier input. The expected outputs are 0, 1.0,
  // -0.5 and 0.25, a pure delay of one sample, as a first-order allpass gives with a coefficient
  // of zero.
  double prev = 0.0;
  for (double x : in) {
    EXPECT_DOUBLE_EQ(Step(*ap, x), prev);
    prev = x;
  }

  auto pink = MakeFilter<TPinkNoiseFilter>(rate);
  pink->SetCutoff(0.001);
  EXPECT_LT(pink->WorkCutoff, 1e-6);
}

// ---- biquad designer and formants -----------------------------------------------------------

TEST(BiquadDesigner, GateAndLimit) {
  TTestRate rate(44100);
  auto f = MakeFilter<TBiquadFilter14PoleLP>(rate);
  // Writing the coefficients directly turns the section into y = x, so whatever differs from the
  // input is the work of the gate or the limit.
  f->B0 = 1.0;
  f->B1 = f->B2 = f->A1 = f->A2 = 0.0;
  EXPECT_EQ(Step(*f, 0.00001), 0.0);
  EXPECT_EQ(f->y1, 0.0);
  EXPECT_EQ(Step(*f, 2e6), 900000.0);
  EXPECT_EQ(Step(*f, -2e6), -900000.0);
  // The state is not cleared here: y1 still holds the -900000 of the previous step, and 1.0 added
  // to it gives -899999.
  f->SetIntegrator();
  EXPECT_EQ(Step(*f, 1.0), -899999.0);  // the feedback continues from the cut value
}

TEST(BiquadDesigner, FormantsEqualisersAndWarp) {
  TTestRate rate(44100);
  auto v1 = MakeFilter<TBiquadFilter1Vocal1>(rate);
  auto v2 = MakeFilter<TBiquadFilter1Vocal2>(rate);
  v1->SetCutoff(300.0);
  EXPECT_NEAR(v1->WorkCutoff, 400.0, 1e-3);
  v1->SetCutoff(600.0);
  v2->SetCutoff(600.0);
  EXPECT_NEAR(v1->WorkCutoff, 800.0, 1e-3);
  EXPECT_NEAR(v2->WorkCutoff, 650.0, 1e-3);

  auto eq2 = MakeFilter<TBiquadFilter14PoleEQ2>(rate);
  // The resonance goes from 0.1 to 0.9 and two coefficients must not move, which shows that this
  // equaliser's design does not depend on it.
  eq2->SetResonance(0.1);
  const double b0 = eq2->B0, a1 = eq2->A1;
  eq2->SetResonance(0.9);
  EXPECT_EQ(eq2->B0, b0);
  EXPECT_EQ(eq2->A1, a1);

  auto lp = MakeFilter<TBiquadFilter14PoleLP>(rate);
  lp->SetCutoff(5.0);
  EXPECT_EQ(lp->WorkCutoff, 33.0);
  // 30000 warps like the limit of 0.4 x 44100, about 17640. The comparison is exact, so the limit
  // is formed from the single-precision 0.4f, whose product differs slightly from that of a double
  // 0.4.
  EXPECT_EQ(lp->WarpFrequency(30000.0), lp->WarpFrequency(0.4f * 44100.0));
  EXPECT_NEAR(InterpolateFormant(360.0, 270.0, 400.0, 800.0), 1200.0, 1e-9);
}

// ---- one-pole family ------------------------------------------------------------------------

TEST(OnePoleFamily, PoleAndCoefficients) {
  TTestRate rate(44100);
  auto lp = MakeFilter<TDSPOnePoleFilterLP>(rate);
  lp->SetCutoff(22050.0);
  EXPECT_NEAR(Step(*lp, 0.3), 0.3, 1e-7);

  auto hp = MakeFilter<TDSPOnePoleFilterHP>(rate);
  hp->SetCutoff(22050.0);
  // Loads 0.8 as the previous input. The next output is half the difference between the two
  // inputs, -0.3.
  Step(*hp, 0.8);
  EXPECT_NEAR(Step(*hp, 0.2), (0.2 - 0.8) / 2.0, 1e-7);

  auto lp4 = MakeFilter<TDSPOnePoleFilterLP4>(rate);
  // Half of 22050 puts four equal poles at 0.5. Expanding (1 - 0.5 z^-1)^4 gives feedback terms 2,
  // -1.5, 0.5 and -0.0625, and c0 = 0.5^4 = 0.0625 brings the gain for a constant to 1.
  lp4->SetCutoff(11025.0);
  EXPECT_NEAR(lp4->c0, 0.0625, 1e-7);
  EXPECT_NEAR(lp4->d1, 2.0, 1e-6);
  EXPECT_NEAR(lp4->d2, -1.5, 1e-6);
  EXPECT_NEAR(lp4->d4, -0.0625, 1e-7);
  EXPECT_NEAR(Settle(*lp4, 1.0, 2000), 1.0, 1e-9);
  lp4->ClearBuffers();  // a cleared filter replays nothing
  EXPECT_EQ(Step(*lp4, 0.0), 0.0);

  auto bp = MakeFilter<TDSPOnePoleFilterBP>(rate);
  bp->SetCutoff(11025.0);
  // R = 0.25 gives K = (1 + 0.0625) / 2 = 0.53125.
  EXPECT_DOUBLE_EQ(bp->R, 0.25);
  EXPECT_NEAR(bp->K, (1.0 + 0.25 * 0.25) / 2.0, 1e-6);
}
