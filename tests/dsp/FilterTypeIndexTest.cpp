// One table over every filter-type index: stays finite and bounded on noise,
// silence, denormal-range input and full-scale squares at 44.1, 48 and 96 kHz
// across the parameter ranges; has the response its kind promises; and leaves
// denormal numbers behind quickly when its signal decays.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "dsp/FilterTypeIndex.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/filters/DSPFiltersAll.h"
#include "dsp/filters/FilterTestSupport.h"

namespace {

// The verdict that ResponseMatchesItsKind applies to a row's gains at its Low, Mid and High
// frequencies. Most kinds compare gains with each other, so an overall level change in the filter
// does not matter. AllPass and Pass compare each gain they check with 0 dB.
enum class EResponse {
  Any,        // a finite response only (see the state-variable note below)
  LowPass,    // low at least 12 dB above high
  HighPass,   // high at least 12 dB above low
  BandPass,   // mid at least 6 dB above both ends
  Notch,      // mid at least 12 dB below both ends
  AllPass,    // all three within 0.5 dB of unity
  LowShelf,   // low at least 6 dB above high
  HighShelf,  // high at least 6 dB above low
  Pass,       // exactly unity
};

// One row per filter type: the settings to apply and the frequencies to probe. A Mid of 0 means
// the middle is not measured and reads as 0 dB, so only kinds whose check ignores the middle may
// use it.
struct TTypeCase {
  int Index;
  const char* Name;
  EResponse Response;
  double Cutoff, Resonance, Bandwidth;
  double Low, Mid, High;  // Hz; Mid < 0: the filter's own design frequency
};

// Only the sign matters: the response test replaces a negative Mid with the filter's WorkCutoff.
constexpr double kOwn = -1.0;

// The state-variable types (13-17) keep their frequency coefficient between
// about 0.80 and 1.35 whatever the cutoff (their coefficient routine makes it
// so), which puts their corner near a tenth of the sample rate; they are
// checked for finiteness and against their coefficient table only.
const TTypeCase kCases[] = {
    {0, "BW LP", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {1, "BW HP", EResponse::HighPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {2, "BW LP2", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {3, "BW HP2", EResponse::HighPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {4, "BW BP2", EResponse::BandPass, 1000, 0.001, 0.05, 100, kOwn, 10000},
    {5, "BW BR2", EResponse::Notch, 1000, 0.001, 0.05, 100, kOwn, 10000},
    {6, "12DB LP", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {7, "24DB LP", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {8, "24DB LP2", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {9, "24DB LP3", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {10, "24DB HP", EResponse::HighPass, 1000, 0.001, 0.5, 50, 0, 10000},
    {11, "24DB BP", EResponse::BandPass, 1000, 0.001, 0.5, 100, 1000, 10000},
    {12, "LP1", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {13, "MINI LP", EResponse::Any, 1000, 0.5, 0.5, 100, 1000, 10000},
    {14, "MINI HP", EResponse::Any, 1000, 0.5, 0.5, 100, 1000, 10000},
    {15, "MINI BP", EResponse::Any, 1000, 0.5, 0.5, 100, 1000, 10000},
    {16, "MINI NOTCH", EResponse::Any, 1000, 0.5, 0.5, 100, 1000, 10000},
    {17, "PEAKING", EResponse::Any, 1000, 0.5, 0.5, 100, 1000, 10000},
    {18, "IIR NOTCH", EResponse::Notch, 1000, 0.99, 0.5, 100, kOwn, 10000},
    {19, "RES", EResponse::BandPass, 1000, 0.5, 0.01, 100, kOwn, 10000},
    {20, "XX LP", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {21, "XX HP", EResponse::HighPass, 1000, 0.5, 0.5, 2, 0, 1000},
    {22, "XX BPFS", EResponse::BandPass, 2041, 0.5, 0.1, 100, kOwn, 10000},
    {23, "XX BPFP", EResponse::BandPass, 2041, 0.5, 0.1, 100, kOwn, 10000},
    {24, "XX NOTCH", EResponse::Notch, 2041, 0.5, 0.05, 100, kOwn, 10000},
    {25, "XX APF", EResponse::AllPass, 2041, 0.5, 0.5, 100, 1000, 10000},
    {26, "PEAK-EQ", EResponse::BandPass, 2041, 0.3, 0.1, 100, kOwn, 10000},
    {27, "LOWSHELF", EResponse::LowShelf, 2041, 0.5, 0.9, 100, 0, 10000},
    {28, "HIGHSHELF", EResponse::HighShelf, 2041, 0.5, 0.9, 100, 0, 10000},
    {29, "Bandpass", EResponse::BandPass, 1000, 0.999, 0.5, 100, kOwn, 10000},
    {30, "Scream", EResponse::AllPass, 1000, 0.001, 0.999, 100, 1000, 10000},
    {31, "4PoleEQ1", EResponse::BandPass, 1000, 0.001, 0.5, 100, kOwn, 10000},
    {32, "4PoleEQ2", EResponse::BandPass, 1000, 0.001, 0.5, 100, kOwn, 10000},
    {33, "4PoleLP", EResponse::LowPass, 1000, 0.5, 0.5, 100, 0, 10000},
    {34, "Vocal1", EResponse::BandPass, 1000, 0.001, 0.5, 100, kOwn, 10000},
    {35, "Vocal2", EResponse::BandPass, 1000, 0.001, 0.5, 100, kOwn, 10000},
    {36, "RND1", EResponse::LowShelf, 1000, 0.001, 0.5, 100, 0, 10000},
    {37, "RND2", EResponse::LowShelf, 1000, 0.001, 0.5, 100, 0, 10000},
    {38, "Dummy", EResponse::Pass, 1000, 0.001, 0.5, 100, 1000, 10000},
    {39, "LP-Simple", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {40, "HP-Simple", EResponse::HighPass, 1000, 0.001, 0.5, 50, 0, 10000},
    {41, "DCBlock", EResponse::HighPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {42, "Allpass", EResponse::AllPass, 1000, 0.001, 0.5, 100, 1000, 10000},
    {43, "1/f", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {44, "LPx8", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {45, "LPx4", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {46, "2PoleLP", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {47, "LPLow1", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {48, "LPLow2", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {49, "LPLow3", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
    {50, "LPLow4", EResponse::LowPass, 1000, 0.001, 0.5, 100, 0, 10000},
};
// A new filter type without a row here stops the build. The count alone does not catch a repeated
// index.
static_assert(sizeof(kCases) / sizeof(kCases[0]) == kFilterTypeCount);

const int kRates[] = {44100, 48000, 96000};

// Builds a filter and prepares it for the given rate. The factory's result is dereferenced at
// once, so the index must be one it knows. Both callers declare the rate before the filter, so the
// filter is destroyed first.
std::unique_ptr<TDSPCustomFilter> FilterTypeIndexMake(int index, TTestRate& rate) {
  auto f = CreateFilterOfType(index);
  PrepareFilter(*f, rate);
  return f;
}

// Sine gain measured over at least twenty periods after settling.
double GainDb(TDSPCustomFilter& f, int rate, double hz) {
  // The response test measures several frequencies on one filter, so the tail of the previous tone
  // must not leak into this reading.
  f.ClearBuffers();
  // A quarter second is the minimum, and low tones need longer. At 44100 Hz, a 100 Hz tone needs
  // 8820 samples for twenty periods, so the 11025 of the quarter second win; a 2 Hz tone needs
  // 441000.
  const long settle = std::max<long>(rate / 4, static_cast<long>(20.0 * rate / hz));
  const long n = 2 * settle;
  double in2 = 0.0, out2 = 0.0;
  for (long k = 0; k < n; ++k) {
    const double x = 0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(k) / rate);
    f.Input = x;
    f.ProcessSample();
    // The first half of the run only lets the filter settle; both energies are summed over the
    // second half alone.
    if (k >= settle) {
      in2 += x * x;
      out2 += f.Output * f.Output;
    }
  }
  // A ratio of energies ignores phase shift and the 0.5 test amplitude. The small term keeps the
  // logarithm finite: a silent output reads -300 dB instead of minus infinity.
  return 10.0 * std::log10(out2 / in2 + 1e-30);
}

// Holds no state of its own; it only carries the table row to each test.
class FilterTypeTable : public testing::TestWithParam<TTypeCase> {};

// Here the index only has to produce an object; NamesDoNotFollowTheClassOrder checks the actual
// class for a few indexes.
TEST_P(FilterTypeTable, NameAndClass) {
  const TTypeCase c = GetParam();
  EXPECT_EQ(FilterTypeName(c.Index), c.Name);
  ASSERT_NE(CreateFilterOfType(c.Index), nullptr);
}

// Runs 6 cutoffs, 3 resonances, 2 bandwidths and 4 signals at 3 rates, which is 432 runs per type.
// Each run gets a new filter, so state left by one combination cannot affect the next.
TEST_P(FilterTypeTable, FiniteAndBoundedAcrossRatesAndParameters) {
  const TTypeCase c = GetParam();
  const double cutoffs[] = {0.001, 100, 1000, 10000, 16384, 22050};
  const double resonances[] = {0.001, 0.5, 0.999};
  const double bandwidths[] = {0.001, 0.999};
  for (int r : kRates) {
    TTestRate rate(r);
    // ProcessBuffer is given no length, so the buffer is sized from the same rate context the
    // filter was prepared with.
    const int slice = rate.Context.SamplesPerMs;
    const int slices = 200;  // 0.2 s
    for (double cut : cutoffs)
      for (double res : resonances)
        for (double bw : bandwidths)
          for (int signal = 0; signal < 4; ++signal) {
            auto f = FilterTypeIndexMake(c.Index, rate);
            f->SetCutoff(cut);
            f->SetResonance(res);
            f->SetBandwidth(bw);
            // Seeding inside the loops gives every combination the same noise, so a failure can be
            // repeated on its own.
            std::mt19937 rng(7);
            std::uniform_real_distribution<double> noise(-1.0, 1.0);
            // Whole samples per period of a square near 110 Hz. At 44100 this is 400: 200 samples
            // at 1, then 200 at -1.
            const long period = r / 110;
            std::vector<double> buf(static_cast<size_t>(slice));
            double peak = 0.0;
            bool finite = true;
            // Counts samples across slices, so the impulse fires once per run and the square keeps
            // its phase from one slice to the next.
            long k = 0;
            for (int s = 0; s < slices && finite; ++s) {
              for (double& v : buf) {
                switch (signal) {
                  case 0: v = noise(rng); break;                         // white noise
                  case 1: v = k == 0 ? 1.0 : 0.0; break;                 // impulse, then silence
                  // The smallest normal double is about 2.2e-308, so noise scaled this way is
                  // below the normal range from the first sample.
                  case 2: v = noise(rng) * 1e-308; break;                // denormal range
                  default: v = (k % period) < period / 2 ? 1.0 : -1.0;  // full-scale square
                }
                ++k;
              }
              // The square wave goes through ProcessValue and the other three signals through
              // ProcessBuffer, so both entry points are exercised.
              if (signal == 3) {  // the per-sample path
                for (double& v : buf) f->ProcessValue(v);
              } else {
                f->ProcessBuffer(buf.data());
              }
              for (double v : buf) {
                // Tracked separately from the peak because fmax drops a NaN operand, so a NaN
                // would never show in the peak.
                finite = finite && std::isfinite(v);
                peak = std::fmax(peak, std::fabs(v));
              }
            }
            ASSERT_TRUE(finite) << c.Name << " rate " << r << " cutoff " << cut << " res " << res << " bw " << bw
                                << " signal " << signal;
            // The limit is 120 dB above full scale. It catches a filter that runs away, not one
            // that is merely loud at high resonance.
            ASSERT_LE(peak, 1e6) << c.Name << " rate " << r << " cutoff " << cut << " res " << res << " bw " << bw
                                 << " signal " << signal;
          }
  }
}

TEST_P(FilterTypeTable, ResponseMatchesItsKind) {
  const TTypeCase c = GetParam();
  for (int r : kRates) {
    TTestRate rate(r);
    auto f = FilterTypeIndexMake(c.Index, rate);
    f->SetCutoff(c.Cutoff);
    f->SetResonance(c.Resonance);
    f->SetBandwidth(c.Bandwidth);
    // Read after the three setters, so that the probe sits where the filter actually placed its
    // frequency, which need not be the requested cutoff.
    const double mid = c.Mid < 0 ? f->WorkCutoff : c.Mid;
    const double lo = GainDb(*f, r, c.Low), hi = GainDb(*f, r, c.High);
    const double md = mid > 0 ? GainDb(*f, r, mid) : 0.0;
    // For rows marked Any this is the only check; the switch below asks nothing more of them.
    ASSERT_TRUE(std::isfinite(lo) && std::isfinite(md) && std::isfinite(hi)) << c.Name;
    const std::string at = std::string(c.Name) + " rate " + std::to_string(r) + ": low " + std::to_string(lo) +
                           " mid " + std::to_string(md) + " high " + std::to_string(hi);
    switch (c.Response) {
      case EResponse::LowPass: EXPECT_GE(lo - hi, 12.0) << at; break;
      case EResponse::HighPass: EXPECT_GE(hi - lo, 12.0) << at; break;
      // The middle must beat the louder of the two ends, so passing one end as well as the middle
      // fails. With ends at -20 and -9 dB, the middle needs at least -3 dB.
      case EResponse::BandPass: EXPECT_GE(md - std::fmax(lo, hi), 6.0) << at; break;
      // The quieter end is the reference here, so a plain low-pass or high-pass slope cannot pass
      // as a notch.
      case EResponse::Notch: EXPECT_GE(std::fmin(lo, hi) - md, 12.0) << at; break;
      case EResponse::AllPass:
        EXPECT_NEAR(lo, 0.0, 0.5) << at;
        EXPECT_NEAR(md, 0.0, 0.5) << at;
        EXPECT_NEAR(hi, 0.0, 0.5) << at;
        break;
      case EResponse::LowShelf: EXPECT_GE(lo - hi, 6.0) << at; break;
      case EResponse::HighShelf: EXPECT_GE(hi - lo, 6.0) << at; break;
      case EResponse::Pass:
        EXPECT_NEAR(lo, 0.0, 1e-9) << at;
        EXPECT_NEAR(hi, 0.0, 1e-9) << at;
        break;
      case EResponse::Any: break;
    }
  }
}

// After an impulse, ten seconds of silence: a decaying tail may pass through
// denormal numbers for at most a couple of blocks before it is flushed, on the
// slice path and on the block path of the multi-mode filter alike.
TEST_P(FilterTypeTable, DecayLeavesDenormalsBehind) {
  const TTypeCase c = GetParam();
  for (int r : {44100, 96000}) {
    for (bool blockPath : {false, true}) {
      TDSPMultiFilter m;
      m.SetUseBuffers(true);
      m.MakeOwnContext();
      // The integer division gives 44 at 44100 Hz and 96 at 96000 Hz.
      UpdateRateContext(*m.OwnContext, r, r / 1000);
      m.SetRateContext(m.OwnContext);
      m.SetFilterType(c.Index);
      m.GetFilter()->SetCutoff(1000.0);
      m.GetFilter()->SetResonance(0.5);
      m.GetFilter()->SetBandwidth(0.5);
      const int n = m.Context->BlockSize;
      std::vector<double> buf(static_cast<size_t>(n));
      long subnormal = 0;
      for (int s = 0; s < 10000; ++s) {
        // The slice path works in place, while the block path reads InputBuffer and leaves its
        // result in OutputBuffer. This pointer lets the count below serve both.
        double* out = buf.data();
        if (blockPath) {
          std::fill(m.InputBuffer, m.InputBuffer + n, 0.0);
          if (s == 0) m.InputBuffer[0] = 1.0;
          m.ProcessBlock();
          out = m.OutputBuffer;
        } else {
          // The previous output is still in this buffer, so without the refill the filter would be
          // fed its own tail instead of silence.
          std::fill(buf.begin(), buf.end(), 0.0);
          if (s == 0) buf[0] = 1.0;
          m.ProcessBuffer(buf.data());
        }
        // The total covers the whole run, so short scattered spells of subnormal output add up.
        // With blocks of 96 samples, 192 such samples are the most allowed.
        for (int i = 0; i < n; ++i) subnormal += std::fpclassify(out[i]) == FP_SUBNORMAL;
      }
      EXPECT_LE(subnormal, 2 * n) << c.Name << " rate " << r << (blockPath ? " block" : " slice");
    }
  }
}

// Test names may hold only letters, digits and underscores, which rules out row names such as
// "1/f" or "24DB LP". The index also keeps each name unique, as the test library requires.
INSTANTIATE_TEST_SUITE_P(AllTypes, FilterTypeTable, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TTypeCase>& info) {
                           return "Type" + std::to_string(info.param.Index);
                         });

// The table ends at 50, so 51 is the first index past it. An unknown index gives an empty name and
// a null filter.
TEST(FilterTypeIndex, OutsideTheRange) {
  EXPECT_EQ(FilterTypeName(-1), "");
  EXPECT_EQ(FilterTypeName(51), "");
  EXPECT_EQ(CreateFilterOfType(51), nullptr);
}

// Index 8 is named "24DB LP2" but builds T24DBResonantFilter3, while 9, "24DB LP3", builds
// T24DBResonantFilterLP2. Indexes 36 and 37 have two names for one class. Reordering the factory
// to follow the names would change which filter an index selects.
TEST(FilterTypeIndex, NamesDoNotFollowTheClassOrder) {
  const auto f8 = CreateFilterOfType(8), f9 = CreateFilterOfType(9);
  const auto f36 = CreateFilterOfType(36), f37 = CreateFilterOfType(37), f50 = CreateFilterOfType(50);
  EXPECT_EQ(typeid(*f8), typeid(T24DBResonantFilter3));
  EXPECT_EQ(typeid(*f9), typeid(T24DBResonantFilterLP2));
  EXPECT_EQ(typeid(*f36), typeid(*f37));
  EXPECT_EQ(typeid(*f50), typeid(TLowLP4));
}

}  // namespace
