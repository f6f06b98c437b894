// The phase-vocoder pitch scaler: latency and level at factor 1, an octave up
// on a bin-centred sine, frame cadence independent of block lengths, and
// settings outside the useful range.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "base/RealTime.h"
#include "synthesis/DSPFFTPitchscale.h"
#include "synthesis/SynthesisTestSupport.h"

namespace {

using synthtest::AllFinite;

constexpr double kRate = 44100.0;

std::unique_ptr<TDSP_FFT_Pitchscale> MakeScaler() {
  auto s = std::make_unique<TDSP_FFT_Pitchscale>();
  s->MakeOwnContext();
  s->SetRateContext(nullptr);
  return s;
}

std::vector<double> Tone(double hz, size_t n, double amp = 0.5) {
  std::vector<double> v(n);
  for (size_t t = 0; t < n; ++t) v[t] = amp * std::sin(2 * M_PI * hz * static_cast<double>(t) / kRate + 0.4);
  return v;
}

// Runs in through the scaler in blocks of the given length.
std::vector<double> Render(TDSP_FFT_Pitchscale& s, const std::vector<double>& in, int32_t block) {
  std::vector<double> out(in.size());
  for (size_t at = 0; at < in.size(); at += static_cast<size_t>(block)) {
    const auto n = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(block), in.size() - at));
    s.ProcessSamples(in.data() + at, out.data() + at, n);
  }
  return out;
}

// Strongest frequency between lo and hi: a 10-Hz scan, then 0.5-Hz steps around its best.
double PeakHz(const std::vector<double>& v, double lo, double hi) {
  double best = lo, top = -1;
  for (double hz = lo; hz <= hi; hz += 10.0)
    if (const double a = synthtest::AmplitudeAt(v, kRate, hz); a > top) top = a, best = hz;
  const double centre = best;
  for (double hz = centre - 10.0; hz <= centre + 10.0; hz += 0.5)
    if (const double a = synthtest::AmplitudeAt(v, kRate, hz); a > top) top = a, best = hz;
  return best;
}

TEST(DSPFFTPitchscale, DefaultsAreFourfoldOverlapOf64PointFramesAnOctaveUp) {
  auto s = MakeScaler();
  EXPECT_EQ(s->FrameSize, 64);
  EXPECT_EQ(s->HopSize, 16);
  EXPECT_EQ(s->Latency, 48);
  EXPECT_EQ(s->PitchShift, 2.0);
  EXPECT_DOUBLE_EQ(s->FreqPerBin, kRate / 64);
  EXPECT_DOUBLE_EQ(s->OutScale, 1.0 / 128);
}

// Factor 1: the output is the input one frame (64 samples: the FIFO's 48
// plus a hop) late at the level of the squared Hann window's fourfold
// overlap (3/2), up to the single-precision spectra, for any block length.
// What lies before the input is silence (the first hop exactly 0); an
// impulse and a DC offset stay unsmeared, so bins 0 and N/2 count once.
// (Noise: a bin of exactly zero magnitude would take its neighbour's phase.)
TEST(DSPFFTPitchscale, FactorOneReturnsTheInputOneFrameLate) {
  std::vector<double> in(8000);
  uint64_t seed = 5;
  for (double& x : in) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    x = 0.1 + 0.3 * (static_cast<double>(seed >> 11) * (2.0 / 9007199254740992.0) - 1.0);
  }
  in[3000] += 1.0;
  for (int32_t block : {1, 44, 441}) {
    auto s = MakeScaler();
    s->SetPitchShift(1.0);
    const std::vector<double> out = Render(*s, in, block);
    for (size_t t = 0; t < 16; ++t) ASSERT_EQ(out[t], 0.0) << block << " " << t;
    for (size_t t = 16; t < 64; ++t) ASSERT_LT(std::abs(out[t]), 1e-6) << block << " " << t;
    double worst = 0;
    for (size_t t = 64; t < out.size(); ++t) worst = std::max(worst, std::abs(out[t] - 1.5 * in[t - 64]));
    EXPECT_LT(worst, 1e-5) << block;
  }
}

// A sine centred on bin 4 comes out at bin 8's frequency (±2 %).
TEST(DSPFFTPitchscale, OctaveUpDoublesABinCentredSine) {
  auto s = MakeScaler();
  const double hz = 4 * s->FreqPerBin;
  const std::vector<double> out = Render(*s, Tone(hz, 12000), 44);
  ASSERT_TRUE(AllFinite(out));
  const std::vector<double> steady(out.begin() + 2000, out.end());
  EXPECT_NEAR(PeakHz(steady, 1000.0, 15000.0), 2 * hz, 2 * hz * 0.02);
}

// Frames run every hop of input whatever the blocks: blocks of 1, 7 and 100
// samples give the same output at factor 1.5 and a 256-point frame.
TEST(DSPFFTPitchscale, BlockLengthsDoNotChangeTheOutput) {
  std::vector<double> outs[3];
  const int32_t blocks[3] = {1, 7, 100};
  for (int r = 0; r < 3; ++r) {
    auto s = MakeScaler();
    s->SetOversampling(8);
    s->SetFrameSize(256);
    s->SetRateContext(nullptr);
    s->SetPitchShift(1.5);
    outs[r] = Render(*s, Tone(523.0, 5000), blocks[r]);
  }
  EXPECT_TRUE(outs[0] == outs[1]);
  EXPECT_TRUE(outs[0] == outs[2]);
  EXPECT_GT(synthtest::Rms(outs[0], 1000, 5000), 0.02);
}

TEST(DSPFFTPitchscale, SilenceStaysSilent) {
  auto s = MakeScaler();
  const std::vector<double> out = Render(*s, std::vector<double>(4000, 0.0), 64);
  for (double x : out) ASSERT_EQ(x, 0.0);
}

// Factors and sizes outside the useful range: every output finite and
// bounded, the frame sizes rounded to powers of two within 2..8192.
TEST(DSPFFTPitchscale, OutOfRangeSettingsStayFiniteAndBounded) {
  struct TCase {
    double Factor;
    int32_t Oversampling, Frame, WantFrame, WantHop;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const TCase cases[] = {
      {0.0, 4, 64, 64, 16},    {-2.0, 4, 64, 64, 16},    {nan, 4, 64, 64, 16},  {inf, 4, 64, 64, 16},
      {1e9, 4, 100, 64, 16},   {0.01, 0, 1, 2, 2},       {5.0, 64, 16, 16, 1},  {0.5, 4, 20000, 8192, 2048},
  };
  for (const TCase& c : cases) {
    auto s = MakeScaler();
    s->SetOversampling(c.Oversampling);
    s->SetFrameSize(c.Frame);
    s->SetPitchShift(c.Factor);
    EXPECT_EQ(s->FrameSize, c.WantFrame);
    EXPECT_EQ(s->HopSize, c.WantHop);
    EXPECT_TRUE(std::isfinite(s->InvPitchShift));
    const std::vector<double> out = Render(*s, Tone(700.0, 20000), 256);
    ASSERT_TRUE(AllFinite(out)) << c.Factor << " " << c.Frame;
    double peak = 0;
    for (double x : out) peak = std::max(peak, std::abs(x));
    EXPECT_LT(peak, 40.0) << c.Factor << " " << c.Frame;
  }
}

TEST(DSPFFTPitchscale, ProcessingAllocatesNothing) {
  auto s = MakeScaler();
  const std::vector<double> in = Tone(440.0, 4096);
  std::vector<double> out(in.size());
  s->ProcessSamples(in.data(), out.data(), 64);
  const uint64_t before = ThreadAllocationCount();
  for (size_t at = 0; at < in.size(); at += 64) s->ProcessSamples(in.data() + at, out.data() + at, 64);
  EXPECT_EQ(ThreadAllocationCount(), before);
}

}  // namespace
