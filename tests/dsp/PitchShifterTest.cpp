#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "base/RealTime.h"
#include "dsp/DSPPitchBend.h"
#include "dsp/FourierTransform.h"

namespace {

struct TShifterRate {
  TShifterRate() { UpdateRateContext(Context, 44100, 44); }
  TDSPRateContext Context;
};

void PitchShifterReady(TDSPPitchBend1& p, TShifterRate& rate) {
  p.ShareRateContext();
  p.SetRateContext(&rate.Context);
}

// Frequency of the strongest line of x (Hann window, 2^15 points).
double StrongestHz(const std::vector<double>& x, double rate) {
  const int n = 1 << 15;
  std::vector<double> re(n), im(n, 0.0), outRe(n), outIm(n);
  for (int i = 0; i < n; ++i)
    re[static_cast<size_t>(i)] = x[static_cast<size_t>(i)] * (0.5 - 0.5 * std::cos(2 * M_PI * i / (n - 1)));
  ForwardFFT(n, re.data(), im.data(), outRe.data(), outIm.data());
  int best = 1;
  double bestMag = 0.0;
  for (int k = 1; k < n / 2; ++k) {
    const double m = std::hypot(outRe[static_cast<size_t>(k)], outIm[static_cast<size_t>(k)]);
    if (m > bestMag) {
      bestMag = m;
      best = k;
    }
  }
  return best * rate / n;
}

}  // namespace

// An octave up and down moves the strongest line of a 440 Hz sine to 880 and 220 Hz.
// The taps' jumps keep the output's lines on a grid of the crossfade rate
// around the input: 55 Hz puts both 880 and 220 on it.
TEST(PitchShifter, OctavesMoveTheStrongestLine) {
  for (double shift : {12.0, -12.0}) {
    TShifterRate rate;
    TDSPPitchBend1 p;
    PitchShifterReady(p, rate);
    p.SetWindow(55.0);
    p.SetShift(shift);
    std::vector<double> out;
    for (int i = 0; i < 8192 + (1 << 15); ++i) {
      p.Input = std::sin(2 * M_PI * 440.0 * i / 44100.0);
      p.ProcessSample();
      if (i >= 8192) out.push_back(p.Output);
    }
    EXPECT_NEAR(StrongestHz(out, 44100), shift > 0 ? 880.0 : 220.0, 3.0) << shift;
  }
}

TEST(PitchShifter, SettingsAndPassThrough) {
  TShifterRate rate;
  TDSPPitchBend1 p;
  PitchShifterReady(p, rate);
  for (int i = 0; i < 100; ++i) {
    p.Input = std::sin(0.01 * i);
    p.ProcessSample();
    ASSERT_NEAR(p.Output, p.Input, 1e-15);  // new shifter: unchanged
  }
  p.SetWindow(5);
  EXPECT_EQ(p.CrossfadeRate, 15);
  p.SetWindow(500);
  EXPECT_EQ(p.CrossfadeRate, 100);
  p.SetWindow(50);
  p.SetShift(12);
  EXPECT_NEAR(p.Ratio, 2.0, 1e-6);
  EXPECT_NEAR(p.Period, 882.0, 1e-9);
  p.SetShift(3);
  p.SetFineShift(-3);
  EXPECT_EQ(p.Ratio, 1.0);
  p.SetBend(60, 2);
  EXPECT_EQ(p.Shift, 48);
  EXPECT_NEAR(p.PhaseInc, 120.0 / 44100.0, 1e-15);
  p.SetBend(-60, -1);
  EXPECT_EQ(p.Shift, -48);
  EXPECT_NEAR(p.PhaseInc, 15.0 / 44100.0, 1e-15);
}

// Huge or non-finite shifts keep the taps inside the ring and the output finite.
TEST(PitchShifter, HugeShiftsStayInsideTheRing) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double shift : {1e6, 2000.0, -2000.0, inf, -inf, std::numeric_limits<double>::quiet_NaN()}) {
    TShifterRate rate;
    TDSPPitchBend1 p;
    PitchShifterReady(p, rate);
    p.SetWindow(100);
    p.SetShift(500.0);  // ratio ~ 3e12: a tap jump far beyond any index
    p.SetShift(shift);
    std::vector<double> slice(44, 0.5);
    {
      ZARVO_REALTIME_SCOPE();
      for (int i = 0; i < 200; ++i) p.ProcessBuffer(slice.data());
    }
    for (double v : slice) ASSERT_TRUE(std::isfinite(v)) << shift;
    EXPECT_TRUE(p.DelayA >= 0.0 && p.DelayA < TDSPPitchBend1::kBufferLength) << shift;
    EXPECT_TRUE(p.DelayB >= 0.0 && p.DelayB < TDSPPitchBend1::kBufferLength) << shift;
  }
}
