/*
 * Measures how much of a rendered saw's energy falls away from its harmonics, and compares the
 * band-limited wave with the plain one. A wave is rendered past its start-up, windowed and
 * transformed, then its spectrum is split into bins near a multiple of the pitch and the rest. The
 * result is the rest's share of the total in dB, so lower means less aliasing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "OscillatorTestSupport.h"
#include "dsp/FourierTransform.h"

using namespace osctest;

namespace {

constexpr int kFftSize = 1 << 16;

// Share of the energy of a 2^16-point Blackman-Harris spectrum lying outside
// the bins of the harmonics of f0 (main lobe +-6 bins each), in dB.
double FoldedEnergyDb(const std::vector<double>& x, double rate, double f0) {
  // x must hold at least kFftSize samples, since the loop below reads that many.
  std::vector<double> re(kFftSize), im(kFftSize, 0.0), outRe(kFftSize), outIm(kFftSize);
  for (int i = 0; i < kFftSize; ++i) {
    // The window tapers both ends almost to zero, so a pitch that does not fit a whole number of
    // cycles leaks little energy into distant bins.
    const double t = 2.0 * M_PI * i / (kFftSize - 1);
    const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
    re[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] * w;
  }
  // 2^16 points: one more radix-2 stage over two transforms of 2^15.
  const int m = kFftSize / 2;
  std::vector<double> er(m), ei(m, 0.0), orr(m), oi(m, 0.0), zr(m), zi(m, 0.0), ar(m), ai(m), br(m), bi(m);
  for (int i = 0; i < m; ++i) {
    er[static_cast<size_t>(i)] = re[static_cast<size_t>(2 * i)];
    orr[static_cast<size_t>(i)] = re[static_cast<size_t>(2 * i + 1)];
  }
  EXPECT_TRUE(ForwardFFT(m, er.data(), zi.data(), ar.data(), ai.data()));
  EXPECT_TRUE(ForwardFFT(m, orr.data(), zi.data(), br.data(), bi.data()));
  for (int k = 0; k < m; ++k) {
    const double a = 2.0 * M_PI * k / kFftSize;
    // The positive sine fits a transform with a positive exponent; the sign here must match
    // ForwardFFT's or the halves combine wrongly.
    const double wr = std::cos(a), wi = std::sin(a);
    const double tr = wr * br[static_cast<size_t>(k)] - wi * bi[static_cast<size_t>(k)];
    const double ti = wr * bi[static_cast<size_t>(k)] + wi * br[static_cast<size_t>(k)];
    outRe[static_cast<size_t>(k)] = ar[static_cast<size_t>(k)] + tr;
    outIm[static_cast<size_t>(k)] = ai[static_cast<size_t>(k)] + ti;
    // The twiddle factor half a turn on is the same number negated, hence the subtraction.
    outRe[static_cast<size_t>(k + m)] = ar[static_cast<size_t>(k)] - tr;
    outIm[static_cast<size_t>(k + m)] = ai[static_cast<size_t>(k)] - ti;
  }
  const int half = kFftSize / 2;
  std::vector<bool> harmonic(static_cast<size_t>(half) + 1, false);
  const double binHz = rate / kFftSize;
  // Starting at h = 0 keeps a DC offset out of the folded sum. With f0 440 at 44100 Hz, h = 1
  // centres on bin 654 and marks 648 to 660.
  for (int h = 0; h * f0 <= rate / 2 + 6 * binHz; ++h) {
    const long centre = std::lround(h * f0 / binHz);
    for (long b = centre - 6; b <= centre + 6; ++b)
      if (b >= 0 && b <= half) harmonic[static_cast<size_t>(b)] = true;
  }
  double total = 0.0, folded = 0.0;
  for (int b = 0; b <= half; ++b) {
    const double e = outRe[static_cast<size_t>(b)] * outRe[static_cast<size_t>(b)] +
                     outIm[static_cast<size_t>(b)] * outIm[static_cast<size_t>(b)];
    total += e;
    if (!harmonic[static_cast<size_t>(b)]) folded += e;
  }
  // The tiny term keeps the logarithm finite when nothing is folded. Silence gives 0/0, a NaN that
  // fails both comparisons in the test.
  return 10.0 * std::log10(folded / total + 1e-300);
}

double WaveFoldedDb(int wave, int rateHz, double note) {
  TRate rate(rateHz);
  TDSPOscillator osc;
  Prepare(osc, rate, wave, note, TPath::Slice);
  // Skip the settling of the band-limited saw's integrator.
  Render(osc, rate, TPath::Slice, 1 << 14);
  const std::vector<double> x = Render(osc, rate, TPath::Slice, kFftSize);
  return FoldedEnergyDb(x, rateHz, OscNoteToHz(note));
}

}  // namespace

// "Saw AA" keeps its folded (aliased) energy 60 dB below the total up to note
// 100; the plain "Saw" is measured alongside for comparison.
TEST(OscillatorAliasing, BandLimitedSawStaysClean) {
  for (int rate : {44100, 48000, 96000}) {
    for (double note : {60.0, 84.0, 100.0}) {
      const double aa = WaveFoldedDb(kWaveSawAA, rate, note);
      const double plain = WaveFoldedDb(kWaveSaw, rate, note);
      std::printf("aliasing rate %d note %.0f: Saw AA %.1f dB, Saw %.1f dB\n", rate, note, aa, plain);
      // -60 dB is one millionth of the total energy.
      EXPECT_LE(aa, -60.0) << "rate " << rate << " note " << note;
      EXPECT_LT(aa, plain) << "rate " << rate << " note " << note;
    }
  }
}
