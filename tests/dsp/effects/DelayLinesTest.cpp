// Delay-line, comb, all-pass and waveguide kernels: exact delays at three
// rates, echo levels, all-pass level, waveguide pitch, and the bounds that
// keep every position inside its line.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "EffectTestSupport.h"
#include "dsp/effects/DelayLines.h"

namespace {

// Drives single kernels one sample at a time and checks when and how strongly the impulse or sine
// comes out again. The helper here sets Input, calls ProcessSample and then reads Output, so index
// i of the result belongs to input sample i and the index of an echo is its delay. The kernels
// come from MakeKernel, which gives them a rate and a line before a test sets times and feedback.
// Tests then look at the samples, at window energies or at the kernel's own positions.
std::vector<double> Feed(TDSPDelay& k, size_t n, double impulse = 1.0) {
  std::vector<double> out(n);
  for (size_t i = 0; i < n; ++i) {
    k.Input = i == 0 ? impulse : 0.0;
    k.ProcessSample();
    out[i] = k.Output;
  }
  return out;
}

// 100 ms moves an impulse 4,400 / 4,800 / 9,600 samples through every
// integer kernel with feedback 0.
TEST(DelayLines, HundredMillisecondsAtThreeRates) {
  const std::pair<const char*, std::function<std::unique_ptr<TDSPDelay>(TFxRate&)>> kinds[] = {
      {"delay", [](TFxRate& r) { return std::unique_ptr<TDSPDelay>(MakeKernel<TDSPDelay>(r)); }},
      {"integer", [](TFxRate& r) { return std::unique_ptr<TDSPDelay>(MakeKernel<TDSPIntegerDelay>(r)); }},
      {"comb", [](TFxRate& r) { return std::unique_ptr<TDSPDelay>(MakeKernel<TDSPCombFilter>(r)); }},
      {"comb2", [](TFxRate& r) {
         // Damping 1 makes this kernel act as the plain comb, so the impulse comes back whole and
         // passes the 0.5 threshold.
         auto k = MakeKernel<TDSPCombFilter2>(r);
         k->SetDamping(1.0);
         return std::unique_ptr<TDSPDelay>(std::move(k));
       }},
      {"all-pass", [](TFxRate& r) { return std::unique_ptr<TDSPDelay>(MakeKernel<TDSPAllPassFilter>(r)); }},
      {"loop", [](TFxRate& r) { return std::unique_ptr<TDSPDelay>(MakeKernel<TDSPLoopDelay>(r)); }},
  };
  // The rate context holds whole samples per millisecond: 44100 / 1000 is cut to 44, so 100 ms is
  // 4400 samples and not 4410.
  const std::pair<int, int64_t> rates[] = {{44100, 4400}, {48000, 4800}, {96000, 9600}};
  for (auto [hz, expected] : rates) {
    TFxRate rate(hz);
    for (const auto& [name, make] : kinds) {
      SCOPED_TRACE(testing::Message() << name << " " << hz);
      auto k = make(rate);
      k->SetDelayTime(100.0);
      const auto out = Feed(*k, static_cast<size_t>(expected) + 10);
      EXPECT_EQ(FirstAbove(out, 0.5), expected);
    }
  }
}

TEST(DelayLines, CombEchoesHalveWithFeedbackHalf) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    auto comb = MakeKernel<TDSPCombFilter>(rate);
    comb->SetDelayTime(10.0);
    comb->SetFeedback(0.5);
    const size_t d = static_cast<size_t>(10 * rate.Slice());
    const auto out = Feed(*comb, 20 * d);
    ASSERT_TRUE(AllFinite(out));
    for (int echo = 1; echo < 12; ++echo) EXPECT_NEAR(out[echo * d], std::pow(0.5, echo - 1), 1e-12) << echo;
    const auto e = WindowEnergies(out, d);
    // Window k starts on echo k, so window 0 is silent and the fall can be checked only from
    // window 2 on.
    for (size_t i = 2; i < e.size(); ++i) EXPECT_LT(e[i], e[i - 1]);
    EXPECT_LT(e[11], 1e-6 * e[1]);  // 60 dB after ten echoes
  }
}

TEST(DelayLines, DampedCombWithDampingOneIsThePlainComb) {
  TFxRate rate(48000);
  auto a = MakeKernel<TDSPCombFilter>(rate);
  auto b = MakeKernel<TDSPCombFilter2>(rate);
  for (TDSPDelay* k : {static_cast<TDSPDelay*>(a.get()), static_cast<TDSPDelay*>(b.get())}) {
    k->SetDelayTime(3.0);
    k->SetFeedback(0.9);
  }
  b->SetDamping(1.0);
  const auto x = Feed(*a, 3000), y = Feed(*b, 3000);
  // 3 ms is 144 samples, so the run holds 20 echoes; the last, 0.9^19 or about 0.135, is still far
  // above the 1e-6 that selects samples to compare.
  for (size_t i = 0; i < x.size(); ++i)
    if (std::fabs(x[i]) > 1e-6) {
      ASSERT_DOUBLE_EQ(x[i], y[i]) << i;
    }
}

// The Schroeder all-pass keeps a sine's level within 0.1 dB.
TEST(DelayLines, AllPassKeepsASinesLevel) {
  for (int hz : {44100, 48000, 96000}) {
    TFxRate rate(hz);
    for (double g : {0.5, -0.7}) {
      auto ap = MakeKernel<TDSPAllPassFilter>(rate);
      ap->SetDelayTime(1.3);
      ap->SetFeedback(g);
      double in2 = 0.0, out2 = 0.0;
      const int n = hz;
      for (int i = 0; i < n; ++i) {
        const double x = std::sin(2.0 * M_PI * 1000.0 * i / hz);
        ap->Input = x;
        ap->ProcessSample();
        // The first half second is left out, so the filter's settling does not enter the ratio.
        if (i > n / 2) {
          in2 += x * x;
          out2 += ap->Output * ap->Output;
        }
      }
      EXPECT_NEAR(10.0 * std::log10(out2 / in2), 0.0, 0.1) << hz << " g " << g;
    }
  }
}

TEST(DelayLines, DelayTimeEdges) {
  TFxRate rate(44100);
  auto k = MakeKernel<TDSPDelay>(rate);
  k->SetDelayTime(0.0);
  EXPECT_EQ(k->IntegerDelay, 0);
  k->Input = 0.75;
  k->ProcessSample();
  EXPECT_EQ(k->Output, 0.75);
  // A time beyond the line is cut to two samples less than the line's length.
  k->SetDelayTime(1e9);
  EXPECT_EQ(k->DelaySamples, k->LineLength - 2);
  // Time unit 1 counts in steps of 1000 ms here: 1.5 x 1000 x 44 = 66000 samples.
  k->SetTimeUnit(1);
  k->SetDelayTime(1.5);
  EXPECT_EQ(k->IntegerDelay, 66000);
  k->SetDelayTime(std::nan(""));  // ignored
  EXPECT_EQ(k->IntegerDelay, 66000);
  const double* line = k->LineData();
  k->SetMaxLength(2048);
  EXPECT_EQ(k->LineData(), line);  // same length: cleared, not reallocated
}

TEST(DelayLines, LoopDelayShortenedBelowTheWriteIndexWraps) {
  TFxRate rate(44100);
  auto k = MakeKernel<TDSPLoopDelay>(rate);
  // 10 ms is a loop of 440 samples, so 300 samples leave the index at 300. That lies outside the
  // 44-sample loop of 1 ms, and the setter must bring it back to 0.
  k->SetDelayTime(10.0);
  Feed(*k, 300);
  EXPECT_EQ(k->WriteIndex, 300);
  k->SetDelayTime(1.0);
  EXPECT_EQ(k->WriteIndex, 0);
}

// A line of 0, a negative or an overflowing length once left a write index
// that never wrapped.
TEST(DelayLines, MaxLengthIsHeldInRange) {
  TFxRate rate(96000);
  for (int32_t ms : {0, -5, 1, INT32_MAX, INT32_MIN}) {
    SCOPED_TRACE(ms);
    auto k = MakeKernel<TDSPDelay>(rate, ms);
    EXPECT_GE(k->LineLength, 2);
    EXPECT_LE(k->LineLength, TDSPDelay::kMaxLineLength);
    // 50 ms is 4800 samples at this rate, more than the shortest lines can hold, so the delay must
    // be limited as well as the index wrapped.
    k->SetDelayTime(50.0);
    Feed(*k, 1000);
    EXPECT_LT(k->WriteIndex, k->LineLength);
    auto f = MakeKernel<TDSPFractionalDelay>(rate, ms);
    EXPECT_TRUE(AllFinite(Feed(*f, 1000)));
  }
}

// SetPitch gave an unbounded read step that one subtraction could not wrap,
// and the FM waveguides wrapped a huge offset one ring length at a time.
TEST(DelayLines, PitchAndOffsetKeepPositionsInTheRing) {
  TFxRate rate(44100);
  const double pitches[] = {1e9, 300.0, -1e9, std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
  for (double pitch : pitches) {
    SCOPED_TRACE(pitch);
    auto comb = MakeKernel<TDSPCombFilterFrac>(rate);
    comb->SetDelayTime(0.5);
    comb->SetPitch(pitch);
    // With position and step both below the ring length, their sum is below twice that length and
    // one subtraction wraps it. A NaN step fails this comparison too.
    EXPECT_LT(comb->ReadStep, comb->IntegerDelay);
    EXPECT_TRUE(AllFinite(Feed(*comb, 500)));
    EXPECT_LT(comb->RingPosition, comb->IntegerDelay);
    auto wg = MakeKernel<TDSPWaveGuideDelayFM2>(rate);
    wg->SetDelayTime(2.0);
    wg->SetPitch(pitch);
    // The ring has 88 samples, so the second offset is -220 and takes more than one wrap. At 1e300
    // subtracting 88 changes nothing, so a loop of subtractions would not end.
    for (double offset : {1e300, -2.5 * wg->IntegerDelay, std::nan(""), -1e18}) {
      wg->SetOffset(offset);
      EXPECT_TRUE(AllFinite(Feed(*wg, 200)));
      EXPECT_GE(wg->WaveguidePosition, 0.0);
      EXPECT_LT(wg->WaveguidePosition, wg->IntegerDelay);
    }
  }
}

// A 100 ms waveguide after SetPitch(69) loops at 440 Hz.
TEST(DelayLines, WaveguideLoopsAtThePitch) {
  for (int hz : {44100, 48000, 96000}) {
    SCOPED_TRACE(hz);
    TFxRate rate(hz);
    auto wg = MakeKernel<TDSPWaveguideDelay>(rate);
    wg->SetDelayTime(100.0);
    wg->SetFeedback(0.999);
    wg->SetPitch(69.0);
    const int32_t n = wg->IntegerDelay;
    // One cycle of a sine fills the ring; then the ring plays on its own.
    int crossings = 0;
    int64_t first = -1, last = -1;
    double previous = 0.0;
    const int64_t total = n + static_cast<int64_t>(hz);
    // For n = 4400 at 44100 Hz the ring holds one cycle, so 440 Hz needs a read step of about 4400
    // x 440 / 44100 = 43.9 samples.
    for (int64_t i = 0; i < total; ++i) {
      wg->Input = i < n ? std::sin(2.0 * M_PI * static_cast<double>(i) / n) : 0.0;
      wg->ProcessSample();
      if (i > 2 * n && previous < 0.0 && wg->Output >= 0.0) {
        if (first < 0) first = i;
        last = i;
        ++crossings;
      }
      previous = wg->Output;
    }
    ASSERT_GT(crossings, 100);
    // Counting only upward crossings gives one per cycle, and N crossings enclose N - 1 cycles.
    // The assertion above also keeps the divisor from being zero.
    const double f = (crossings - 1) * static_cast<double>(hz) / static_cast<double>(last - first);
    EXPECT_NEAR(f, 440.0, 0.44);
  }
}

TEST(DelayLines, WaveguideWithoutProbabilityKeepsItsRing) {
  TFxRate rate(44100);
  auto wg = MakeKernel<TDSPWaveGuideDelay2>(rate);
  wg->SetDelayTime(1.0);
  wg->SetProbability(0.0);
  EXPECT_EQ(Peak(Feed(*wg, 500, 1.0)), 0.0);  // the input is never written
}

TEST(DelayLines, FractionalDelayInterpolates) {
  TFxRate rate(44100);
  auto k = MakeKernel<TDSPFractionalDelay>(rate);
  k->SetDelayTime(10.5 / 44.0);  // 10.5 samples: lag 9.5 in the plain routine
  const auto out = Feed(*k, 20);
  EXPECT_NEAR(out[9], 0.5, 1e-12);
  EXPECT_NEAR(out[10], 0.5, 1e-12);
}

TEST(DelayLines, PortRoutinesReadTheirPorts) {
  TFxRate rate(44100);
  auto k = MakeKernel<TDSPCombFilter>(rate);
  k->SetUseBuffers(true);
  // MakeKernel applied the context before buffers were switched on, so it is applied again before
  // a block runs.
  k->SetRateContext(&rate.Context);
  std::vector<double> in(256, 0.0), delay(256, 1.0), feedback(256, 0.25);
  in[0] = 1.0;
  k->Inputs[0] = in.data();
  k->Inputs[1] = delay.data();
  k->Inputs[2] = feedback.data();
  k->UsePortRoutines(TDelayPorts::DelayFeedback);
  k->RunBlock();
  EXPECT_EQ(k->IntegerDelay, 44);
  EXPECT_EQ(k->Feedback, 0.25);
  EXPECT_EQ(k->OutputBuffer[0], 0.0);
  // The delay of 1 ms equals one block of 44 samples, so each echo falls on sample 0 of the next
  // block: 0, then 1, then 0.25. Clearing the input keeps a second impulse out.
  in[0] = 0.0;
  k->RunBlock();
  EXPECT_EQ(k->OutputBuffer[0], 1.0);
  k->RunBlock();
  EXPECT_EQ(k->OutputBuffer[0], 0.25);
}

}  // namespace
