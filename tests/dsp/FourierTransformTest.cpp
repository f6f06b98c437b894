/*
 * Compares the fast Fourier transform with a slow direct sum and with small cases worked by hand,
 * then feeds sample streams through the spectral filter. The filter tests fill in the mode
 * settings first and call Enable last, because it ends by invalidating the filter. AddSamples
 * overwrites its buffer, so tests that compare output with input keep a copy. Output of an enabled
 * filter comes one frame late, and the comparisons shift their index to match.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <complex>
#include <limits>
#include <random>
#include <vector>

#include "base/RealTime.h"
#include "dsp/FourierTransform.h"
#include "dsp/OverlapFft.h"

namespace {

// Direct DFT with the forward sign convention e^(+2 pi i jk/n).
void DirectDft(int n, const std::vector<double>& re, const std::vector<double>& im, std::vector<double>& outRe,
               std::vector<double>& outIm) {
  // Sizes the outputs as well as clearing them, so callers may pass empty vectors.
  outRe.assign(static_cast<size_t>(n), 0.0);
  outIm.assign(static_cast<size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    long double sr = 0, si = 0;
    for (int j = 0; j < n; ++j) {
      // Whole turns are removed in integers, where this is exact, so the angle stays below one
      // turn and large products lose no precision. For n = 8, j = 5 and k = 7, 35 becomes 3, or
      // three eighths of a turn.
      const long double a = 2.0L * M_PIl * ((static_cast<long>(j) * k) % n) / n;
      const long double c = std::cos(a), s = std::sin(a);
      sr += re[static_cast<size_t>(j)] * c - im[static_cast<size_t>(j)] * s;
      si += re[static_cast<size_t>(j)] * s + im[static_cast<size_t>(j)] * c;
    }
    outRe[static_cast<size_t>(k)] = static_cast<double>(sr);
    outIm[static_cast<size_t>(k)] = static_cast<double>(si);
  }
}

}  // namespace

// Every power of two 2..4096 against a direct DFT, and forward then inverse gives the input.
TEST(FourierTransform, MatchesDirectDftAndInverts) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int n = 2; n <= 4096; n *= 2) {
    std::vector<double> re(static_cast<size_t>(n)), im(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      re[static_cast<size_t>(i)] = u(gen);
      im[static_cast<size_t>(i)] = u(gen);
    }
    std::vector<double> fr(static_cast<size_t>(n)), fi(static_cast<size_t>(n)), dr, di;
    ASSERT_TRUE(ForwardFFT(n, re.data(), im.data(), fr.data(), fi.data()));
    DirectDft(n, re, im, dr, di);
    // The largest error in any bin is judged against the largest bin, since rounding error grows
    // with the size of the spectrum.
    double err = 0.0, norm = 0.0;
    for (int k = 0; k < n; ++k) {
      err = std::max(err, std::abs(std::complex<double>(fr[static_cast<size_t>(k)] - dr[static_cast<size_t>(k)],
                                                        fi[static_cast<size_t>(k)] - di[static_cast<size_t>(k)])));
      norm = std::max(norm, std::abs(std::complex<double>(dr[static_cast<size_t>(k)], di[static_cast<size_t>(k)])));
    }
    EXPECT_LE(err, 1e-9 * norm) << "n " << n;
    std::vector<double> br(static_cast<size_t>(n)), bi(static_cast<size_t>(n));
    // The result is compared with the input directly, so the inverse must include the division by
    // n.
    ASSERT_TRUE(InverseFFT(n, fr.data(), fi.data(), br.data(), bi.data()));
    for (int i = 0; i < n; ++i) {
      ASSERT_NEAR(br[static_cast<size_t>(i)], re[static_cast<size_t>(i)], 1e-12) << n;
      ASSERT_NEAR(bi[static_cast<size_t>(i)], im[static_cast<size_t>(i)], 1e-12) << n;
    }
  }
}

TEST(FourierTransform, SmallCasesAndBitHelpers) {
  const double x2[2] = {3, 5}, z[4] = {0, 0, 0, 0};
  double r[4], i[4];
  ForwardFFT(2, x2, z, r, i);
  EXPECT_DOUBLE_EQ(r[0], 8);
  EXPECT_DOUBLE_EQ(r[1], -2);
  const double x4[4] = {1, 2, 3, 4};
  ForwardFFT(4, x4, z, r, i);
  // Bin 1 turns a quarter forward per sample: 1 + 2i - 3 - 4i = -2 - 2i. The opposite sign
  // convention would give +2i, so this pins the direction of the transform.
  EXPECT_NEAR(r[1], 1 - 3, 1e-12);
  EXPECT_NEAR(i[1], 2 - 4, 1e-12);
  const double imp[4] = {1, 0, 0, 0};
  ForwardFFT(4, imp, z, r, i);
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(r[k], 1.0);
    EXPECT_DOUBLE_EQ(i[k], 0.0);
  }
  // Together these fix the accepted range: 1 is too small, 32768 is still allowed and 65536 is
  // not, although it is a power of two.
  EXPECT_FALSE(IsPowerOfTwo(1));
  EXPECT_TRUE(IsPowerOfTwo(32768));
  EXPECT_FALSE(IsPowerOfTwo(65536));
  EXPECT_FALSE(IsPowerOfTwo(12));
  // In three bits, 001 reversed is 100, which is 4, and 110 reversed is 011, which is 3.
  EXPECT_EQ(ReverseBits(1, 3), 4);
  EXPECT_EQ(ReverseBits(6, 3), 3);
  EXPECT_EQ(NumberOfBitsNeeded(1024), 10);
  EXPECT_EQ(NumberOfBitsNeeded(0), 0);
}

// A bad size is refused: outputs zeroed, reported once, the program goes on.
TEST(FourierTransform, BadSizesRefused) {
  for (int n : {0, 1, 3, 6, 100, 65536}) {
    // At least one element, so that size 0 still passes a real pointer.
    std::vector<double> in(static_cast<size_t>(std::max(n, 1)), 1.0);
    // Prefilled with 7 so that a zero afterwards proves the refused call wrote it.
    std::vector<double> r(in.size(), 7.0), i(in.size(), 7.0);
    // The count carries over between calls, so only the difference is compared.
    const int before = FourierRefusalCount();
    EXPECT_FALSE(ForwardFFT(n, in.data(), in.data(), r.data(), i.data())) << n;
    EXPECT_FALSE(InverseFFT(n, in.data(), in.data(), r.data(), i.data())) << n;
    EXPECT_EQ(FourierRefusalCount(), before + 2);
    for (int k = 0; k < std::min(n, 65536); ++k) ASSERT_EQ(r[static_cast<size_t>(k)], 0.0) << n;
  }
  // A bit count that does not match the size.
  std::vector<double> in(8, 1.0), r(8, 7.0), i(8, 7.0);
  // Eight points need three bits; four must be refused even though the size itself is valid.
  FourierTransformBits(8, 4, in.data(), in.data(), r.data(), i.data(), 1.0);
  EXPECT_EQ(r[7], 0.0);
}

namespace {

// Call this after the other settings are in place: the invalidation at the end has to follow the
// changes it announces.
void Enable(TOverlapFft& f, int n, double overlap) {
  TFFTFilterSettings& s = f.ActiveSettings();
  s.Enabled = 1;
  s.FrameSize = n;
  s.Overlap = overlap;
  f.Invalidate(true);
}

}  // namespace

// Disabled: the input comes back unchanged and undelayed.
TEST(FFTBlock, DisabledPassesThrough) {
  TSpectralFilter f;
  std::vector<double> x(500);
  for (int i = 0; i < 500; ++i) x[static_cast<size_t>(i)] = std::sin(0.1 * i);
  std::vector<double> y = x;
  f.AddSamples(y.data(), 500);
  EXPECT_EQ(y, x);
  // A disabled filter must not have set up any buffers either.
  EXPECT_FALSE(f.HasBuffers());
}

// Low-pass at the half spectrum: every component comes out at half amplitude, N samples late.
TEST(FFTBlock, HalfSpectrumLowPassHalvesAmplitude) {
  const int n = 256;
  TSpectralFilter f;
  TFFTFilterSettings& s = f.ActiveSettings();
  s.Mode = 0;
  s.Position = 1.0;
  s.Depth = 0.0;
  s.LowEdge = 0.0;
  s.HighEdge = 1.0;
  Enable(f, n, 0.0);
  const int total = 4096;
  std::vector<double> x(total), y(total);
  // Ten whole cycles per frame put the sine exactly on bin 10 and its mirror, bin 246. Keeping
  // only the lower of the two leaves half the amplitude in the real part.
  for (int i = 0; i < total; ++i) x[static_cast<size_t>(i)] = std::sin(2 * M_PI * 10.0 * i / n);
  y = x;
  // Pieces of 100 do not divide the frame of 256, so frame boundaries fall inside calls. The last
  // piece has 96 samples.
  for (int at = 0; at < total; at += 100) f.AddSamples(y.data() + at, std::min(100, total - at));
  for (int i = 2 * n; i < total; ++i)
    ASSERT_NEAR(y[static_cast<size_t>(i)], 0.5 * x[static_cast<size_t>(i - n)], 1e-9) << i;
}

// Settings outside what the block can run are clean (checked under the sanitizers).
TEST(FFTBlock, HostileSettingsAreClean) {
  struct Case {
    int N;
    double Overlap;
    int Mode;
    int Bands;
    double Position, Width, Lo, Hi;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {{3, 0.5, 0, 5, 0.5, 0.1, 0, 1},     {8192, 0.5, 0, 5, 0.5, 0.1, 0, 1},
                        {1024, nan, 2, 5, 7.0, 9.0, 0, 1},  {4096, 0.99, 3, 5, -4.0, 50.0, -1, 8},
                        {64, 0.75, 4, 500, 0.5, 0.5, 0, 1}, {64, 0.75, 4, -2, 0.5, 0.5, 2, 2},
                        {2, 0.5, 1, 5, nan, nan, nan, nan}, {4096, -3.0, 9, 5, 0.5, 0.5, 0, 1}};
  // Only finite output is asked for, as no particular sound is defined for such settings.
  for (const Case& c : cases) {
    TSpectralFilter f;
    TFFTFilterSettings& s = f.ActiveSettings();
    s.Mode = c.Mode;
    s.BandCount = static_cast<int16_t>(c.Bands);
    for (double& l : s.BandLevels) l = 1.0;
    s.Position = c.Position;
    s.Width = c.Width;
    s.LowEdge = c.Lo;
    s.HighEdge = c.Hi;
    s.Depth = 0.5;
    Enable(f, c.N, c.Overlap);
    std::vector<double> x(7000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.05 * static_cast<double>(i));
    f.AddSamples(x.data(), 7000);  // longer than one piece
    f.AddSamples(x.data(), 1);
    for (double v : x) ASSERT_TRUE(std::isfinite(v)) << c.N;
  }
}

// AddSamples never allocates, also right after Invalidate(true) on the audio thread.
TEST(FFTBlock, NoAllocationOnTheAudioPath) {
  TSpectralFilter f;
  TFFTFilterSettings& s = f.ActiveSettings();
  s.HighEdge = 1.0;
  s.Position = 0.5;
  // Done before the realtime scope opens, so the setup for 512 samples is not counted.
  Enable(f, 512, 0.5);
  std::vector<double> x(1000, 0.25);
  {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    f.AddSamples(x.data(), 1000);
    s.FrameSize = 1024;
    f.Invalidate(true);
    // The first call overwrote the buffer, so it is refilled to give the pass-through check below
    // a known value.
    std::fill(x.begin(), x.end(), 0.25);
    f.AddSamples(x.data(), 1000);  // waits for the GUI side: passes through
    EXPECT_EQ(ThreadAllocationCount(), before);
  }
  EXPECT_EQ(x[999], 0.25);
  // Repeated outside the realtime scope, where the buffers for the new frame size may be
  // allocated.
  f.Invalidate(true);  // GUI side
  f.AddSamples(x.data(), 1000);
  EXPECT_TRUE(f.HasBuffers());
}

// Octave bands of 2, 4, 8, 16 and 32 bins for five bands over a span of 64.
TEST(FFTBlock, OctaveBandWidths) {
  const int n = 128;
  TSpectralFilter f;
  TFFTFilterSettings& s = f.ActiveSettings();
  s.Mode = 4;
  s.BandCount = 5;
  s.LowEdge = 0.0;
  s.HighEdge = 1.0;
  s.Depth = 0.0;
  const double levels[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
  for (int v = 0; v < 5; ++v) s.BandLevels[v] = levels[v];
  // This filter never processes a sample; it only holds the finished settings that each probe
  // copies.
  Enable(f, n, 0.0);
  // Bin k of a cosine at k cycles per frame: its level tells the band.
  auto gainAt = [&](int bin) {
    // A new filter for each bin, so no earlier tone remains in its frames.
    TSpectralFilter g;
    g.ActiveSettings() = s;
    g.Invalidate(true);
    std::vector<double> x(4 * n);
    for (int i = 0; i < 4 * n; ++i) x[static_cast<size_t>(i)] = std::cos(2 * M_PI * bin * i / n);
    std::vector<double> y = x;
    g.AddSamples(y.data(), 4 * n);
    // At a multiple of n the cosine is at its peak of 1, so the division is well defined. Output
    // at 3n belongs to input at 2n because of the one-frame delay. Bin 3 gives 0.1 here, which
    // doubles to its band level of 0.2.
    return y[static_cast<size_t>(3 * n)] / x[static_cast<size_t>(2 * n)] * 2.0;  // real part: half
  };
  // The bands cover bins 0-1, 2-5, 6-13, 14-29 and 30-61, so each probe lies inside a different
  // band.
  EXPECT_NEAR(gainAt(1), 0.1, 1e-9);
  EXPECT_NEAR(gainAt(3), 0.2, 1e-9);
  EXPECT_NEAR(gainAt(10), 0.3, 1e-9);
  EXPECT_NEAR(gainAt(20), 0.4, 1e-9);
  EXPECT_NEAR(gainAt(40), 0.5, 1e-9);
  EXPECT_NEAR(gainAt(63), 1.0, 1e-9);  // above the last band (62 bins covered)
}
