// Coefficients against the published designs: the Audio EQ Cookbook formulas
// and the bilinear Butterworth section. The reference side is written from
// the published formulas; it takes from the filter only the design angle (the
// filters compute it with the single-precision pi of the house) and, for the
// Butterworth sections, that constant's sqrt(2) damping.

#include <gtest/gtest.h>

#include <cmath>

#include "dsp/filters/DSPFiltersAll.h"
#include "dsp/filters/FilterTestSupport.h"

namespace {

constexpr double kTol = 1e-9;
constexpr double kPiF = static_cast<double>(3.14159274f);

struct TBiquad {
  double b0, b1, b2, a1, a2;  // normalised: a0 = 1
};

TBiquad Normalised(double b0, double b1, double b2, double a0, double a1, double a2) {
  return {b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0};
}

void ExpectBiquad(const TCustomRBJFilter& f, const TBiquad& ref) {
  EXPECT_NEAR(f.nb0, ref.b0, kTol);
  EXPECT_NEAR(f.nb1, ref.b1, kTol);
  EXPECT_NEAR(f.nb2, ref.b2, kTol);
  EXPECT_NEAR(f.na1, ref.a1, kTol);
  EXPECT_NEAR(f.na2, ref.a2, kTol);
}

struct TCookbookCase {
  int Rate;
  double Cutoff, Resonance, Bandwidth;
};

}  // namespace

class CookbookCoefficients : public testing::TestWithParam<TCookbookCase> {};

// w0 = 2 pi f0 / Fs with the filter's design frequency f0 (0.245 x rate at most).
double DesignW0(const TCustomRBJFilter& f, int rate) { return 2.0 * kPiF * f.WorkCutoff / rate; }

TEST_P(CookbookCoefficients, MatchThePublishedFormulas) {
  const TCookbookCase c = GetParam();
  TTestRate rate(c.Rate);
  auto setup = [&](TCustomRBJFilter& f) {
    PrepareFilter(f, rate);
    f.SetCutoff(c.Cutoff);
    f.SetResonance(c.Resonance);
    f.SetBandwidth(c.Bandwidth);
  };
  // The design frequency: the cutoff range 0..22050 spread over 0..0.245 x rate.
  const double f0 = std::fmax(c.Cutoff / 22050.0 * 0.245 * c.Rate, 0.001);

  {  // low-pass, Q = 32 x mapped resonance
    TRBJFilterLP f;
    setup(f);
    EXPECT_NEAR(f.WorkCutoff, f0, 1e-6 * f0);
    const double w0 = DesignW0(f, c.Rate), q = 32.0 * (0.001 + 0.998 * c.Resonance);
    const double cs = std::cos(w0), al = std::sin(w0) / (2.0 * q);
    ExpectBiquad(f, Normalised((1 - cs) / 2, 1 - cs, (1 - cs) / 2, 1 + al, -2 * cs, 1 - al));
  }
  // Band-pass family, bandwidth in octaves:
  // alpha = sin(w0) sinh(ln(2)/2 BW w0/sin(w0)).
  auto bwAlpha = [](double w0, double bw) { return std::sin(w0) * std::sinh(std::log(2.0) / 2.0 * bw * w0 / std::sin(w0)); };
  const double bw = 0.001 + 0.998 * c.Bandwidth;
  {
    TRBJFilterBPFP f;  // constant 0 dB peak
    setup(f);
    const double w0 = DesignW0(f, c.Rate), cs = std::cos(w0), al = bwAlpha(w0, bw);
    ExpectBiquad(f, Normalised(al, 0, -al, 1 + al, -2 * cs, 1 - al));
  }
  {
    TRBJFilterBPFS f;  // constant skirt gain, peak gain = Q
    setup(f);
    const double w0 = DesignW0(f, c.Rate), cs = std::cos(w0), al = bwAlpha(w0, bw);
    const double q = 0.001 + 0.998 * c.Resonance;
    ExpectBiquad(f, Normalised(q * al, 0, -q * al, 1 + al, -2 * cs, 1 - al));
  }
  {
    TRBJFilterNotch f;  // ten times the bandwidth
    setup(f);
    const double w0 = DesignW0(f, c.Rate), cs = std::cos(w0), al = bwAlpha(w0, 10 * bw);
    ExpectBiquad(f, Normalised(1, -2 * cs, 1, 1 + al, -2 * cs, 1 - al));
  }
  {
    TRBJFilterAPF f;
    setup(f);
    const double w0 = DesignW0(f, c.Rate), cs = std::cos(w0), al = bwAlpha(w0, 10 * bw);
    ExpectBiquad(f, Normalised(1 - al, -2 * cs, 1 + al, 1 + al, -2 * cs, 1 - al));
  }
  {
    TRBJFilterPeakIngEQ f;  // A = 10^(dBgain/40), dBgain = 78.7 x mapped resonance
    setup(f);
    const double w0 = DesignW0(f, c.Rate), cs = std::cos(w0), al = bwAlpha(w0, bw);
    const double a = std::pow(10.0, 78.7 * (0.001 + 0.998 * c.Resonance) / 40.0);
    ExpectBiquad(f, Normalised(1 + al * a, -2 * cs, 1 - al * a, 1 + al / a, -2 * cs, 1 - al / a));
  }
  // Shelves: dBgain = 16 x mapped resonance, shelf slope S = bandwidth;
  // alpha = sin(w0)/2 sqrt((A + 1/A)(1/S - 1) + 2).
  const double gainDb = std::fmax(16.0 * (0.001 + 0.998 * c.Resonance), 0.001);
  const double a = std::pow(10.0, gainDb / 40.0);
  const double s = c.Bandwidth;
  auto shelfAlpha = [&](double w0) { return std::sin(w0) / 2.0 * std::sqrt((a + 1.0 / a) * (1.0 / s - 1.0) + 2.0); };
  {
    TRBJFilterLowShelf f;
    setup(f);
    const double w0 = DesignW0(f, c.Rate), cs = std::cos(w0), k = 2 * std::sqrt(a) * shelfAlpha(w0);
    ExpectBiquad(f, Normalised(a * ((a + 1) - (a - 1) * cs + k), 2 * a * ((a - 1) - (a + 1) * cs),
                               a * ((a + 1) - (a - 1) * cs - k), (a + 1) + (a - 1) * cs + k,
                               -2 * ((a - 1) + (a + 1) * cs), (a + 1) + (a - 1) * cs - k));
  }
  {
    TRBJFilterHighShelf f;
    setup(f);
    const double w0 = DesignW0(f, c.Rate), cs = std::cos(w0), k = 2 * std::sqrt(a) * shelfAlpha(w0);
    ExpectBiquad(f, Normalised(a * ((a + 1) + (a - 1) * cs + k), -2 * a * ((a - 1) + (a + 1) * cs),
                               a * ((a + 1) + (a - 1) * cs - k), (a + 1) - (a - 1) * cs + k,
                               2 * ((a - 1) - (a + 1) * cs), (a + 1) - (a - 1) * cs - k));
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, CookbookCoefficients,
                         testing::Values(TCookbookCase{44100, 1000, 0.5, 0.1}, TCookbookCase{44100, 22050, 0.001, 0.5},
                                         TCookbookCase{48000, 200, 0.999, 0.05}, TCookbookCase{48000, 8000, 0.2, 0.3},
                                         TCookbookCase{96000, 30, 0.7, 0.999}, TCookbookCase{96000, 15000, 0.05, 0.01}));

TEST(CookbookMapping, HighPassHoldsItsCutoffAndLowLP2IsScaled) {
  TTestRate rate(44100);
  TRBJFilterHP hp;
  PrepareFilter(hp, rate);
  hp.SetCutoff(5000.0);
  EXPECT_EQ(hp.Cutoff, 25.0);
  EXPECT_NEAR(hp.WorkCutoff, 12.25, 1e-6);

  TRBJFilterLP lp;
  PrepareFilter(lp, rate);
  lp.SetCutoff(1000.0);
  EXPECT_NEAR(lp.WorkCutoff, 490.0, 1e-5);

  TLowLP2 low;
  PrepareFilter(low, rate);
  low.SetCutoff(22050.0);
  EXPECT_NEAR(low.WorkCutoff, 1718.125 * 0.49, 1e-4);
  low.SetCutoff(0.001);
  EXPECT_NEAR(low.WorkCutoff, 340.0 * 0.49, 1e-4);
}

// ---- Butterworth ----------------------------------------------------------------------

struct TButterCase {
  int Rate;
  double Cutoff;
};

class ButterworthCoefficients : public testing::TestWithParam<TButterCase> {};

// Bilinear Butterworth section: K = tan(pi fc / fs), damping sqrt(2);
// low-pass b = K^2 (1, 2, 1) / n, a = (2 (K^2 - 1), 1 - sqrt2 K + K^2) / n,
// n = 1 + sqrt2 K + K^2; the high-pass has b = (1, -2, 1) / n.
TEST_P(ButterworthCoefficients, MatchTheBilinearDesign) {
  const TButterCase c = GetParam();
  TTestRate rate(c.Rate);
  const double sqrt2 = static_cast<double>(1.41421354f);
  // Rate-scaled cutoff: cutoff / 22050 x half rate (1/22050 in single precision).
  const double fc = c.Cutoff * static_cast<double>(1.0f / 22050.0f) * (c.Rate / 2);
  const double k = std::tan(kPiF * fc / c.Rate);
  const double n = 1.0 + sqrt2 * k + k * k;

  TButterworthFilterLP2 lp;
  PrepareFilter(lp, rate);
  lp.SetCutoff(c.Cutoff);
  EXPECT_NEAR(lp.a0, k * k / n, kTol);
  EXPECT_NEAR(lp.a1, 2 * k * k / n, kTol);
  EXPECT_NEAR(lp.a2, k * k / n, kTol);
  EXPECT_NEAR(lp.b1, 2 * (k * k - 1) / n, kTol);
  EXPECT_NEAR(lp.b2, (1 - sqrt2 * k + k * k) / n, kTol);

  TButterworthFilterHP2 hp;
  PrepareFilter(hp, rate);
  hp.SetCutoff(c.Cutoff);
  EXPECT_NEAR(hp.a0, 1 / n, kTol);
  EXPECT_NEAR(hp.a1, -2 / n, kTol);
  EXPECT_NEAR(hp.a2, 1 / n, kTol);
  EXPECT_NEAR(hp.b1, 2 * (k * k - 1) / n, kTol);
  EXPECT_NEAR(hp.b2, (1 - sqrt2 * k + k * k) / n, kTol);

  // Pole placement: mapped back through s = (z - 1)/(z + 1) and divided by K,
  // the poles sit on the unit circle at 135 and 225 degrees.
  const double re = -lp.b1 / 2.0, im = std::sqrt(lp.b2 - re * re);
  const double dr = (re + 1) * (re + 1) + im * im;  // s = (z - 1)(conj(z) + 1) / |z + 1|^2
  const double sRe = ((re - 1) * (re + 1) + im * im) / dr / k;
  const double sIm = (im * (re + 1) - (re - 1) * im) / dr / k;
  EXPECT_NEAR(sRe, -sqrt2 / 2.0, 1e-7);
  EXPECT_NEAR(sIm, std::sqrt(1.0 - sqrt2 * sqrt2 / 4.0), 1e-7);
}

INSTANTIATE_TEST_SUITE_P(Rates, ButterworthCoefficients,
                         testing::Values(TButterCase{44100, 1000}, TButterCase{44100, 40}, TButterCase{44100, 15000},
                                         TButterCase{48000, 1000}, TButterCase{48000, 5000}, TButterCase{96000, 100},
                                         TButterCase{96000, 12000}));

TEST(ButterworthResponse, CornerIsThreeDecibelsDown) {
  for (int r : {44100, 48000, 96000}) {
    TTestRate rate(r);
    TButterworthFilterLP2 lp;
    PrepareFilter(lp, rate);
    lp.SetCutoff(1000.0);  // runs at 1000 x rate / 44100
    EXPECT_NEAR(SineGainDb(lp, r, 1000.0 * r / 44100.0), -3.0103, 0.05) << r;
  }
}
