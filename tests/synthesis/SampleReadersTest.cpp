// Sample readers: loop modes, interpolation kernels, bounds clamping and the
// single-sample read kernels. Data is a ramp (value = 100 x frame) where the
// tests read positions back from linear output.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "synthesis/SampleReaders.h"

namespace {

// Full-scale noise over `frames` frames, then the readers' guard frames of silence.
std::vector<int16_t> FullScaleNoise(int32_t frames, uint32_t seed) {
  std::vector<int16_t> d(static_cast<size_t>(frames + kReaderGuardFrames), 0);
  for (int32_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    d[static_cast<size_t>(i)] = static_cast<int16_t>(seed >> 16);
  }
  return d;
}

// Exactly frames + guard values: any read past them is caught by the sanitizer build.
std::vector<int16_t> Ramp(int32_t frames, int channels = 1) {
  std::vector<int16_t> d(static_cast<size_t>((frames + kReaderGuardFrames) * channels), 0);
  for (int32_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) d[static_cast<size_t>(i * channels + c)] = static_cast<int16_t>(100 * i + c);
  return d;
}

std::vector<double> Read(const std::vector<int16_t>& d, TSampleBounds b, double step, TReaderState& s, int32_t count,
                         TInterpolation kind = TInterpolation::Linear) {
  std::vector<double> out(static_cast<size_t>(count), -1.0);
  SelectMonoReader(kind, b.LoopMode)(d.data(), b, step, s, out.data(), count, 1.0);
  return out;
}

}  // namespace

TEST(SampleReaders, EffectiveQualityFallsBackToLinearAndForcesBest) {
  struct Case {
    int32_t Quality, Default, Force, Expected;
  };
  const Case cases[] = {{4, 2, 0, 4}, {0, 5, 0, 5}, {7, 2, 0, 2}, {-1, 2, 0, 2}, {0, 7, 0, 2}, {1, 2, 1, 6}};
  for (const Case& c : cases) {
    DefaultQuality = c.Default;
    ForceBestQuality = c.Force;
    EXPECT_EQ(EffectiveQuality(c.Quality), c.Expected) << c.Quality << " " << c.Default << " " << c.Force;
  }
  DefaultQuality = 2;
  ForceBestQuality = 0;
}

TEST(SampleReaders, SixPointRoundingStaysFarBelowASampleStep) {
  // Full-scale 16-bit windows against the polynomial in long double: the
  // single-precision steps must stay well inside one step of the samples.
  uint32_t r = 7;
  auto next = [&] { return r = r * 1664525u + 1013904223u; };
  double worst = 0.0;
  for (int n = 0; n < 20000; ++n) {
    double x[6];
    long double xl[6];
    for (int j = 0; j < 6; ++j) xl[j] = x[j] = static_cast<int16_t>(next() >> 16);
    const double t = (next() >> 8) / 16777216.0;
    const long double a = xl[0], b = xl[1], c = xl[2], e = xl[3], f = xl[4], g = xl[5], tl = t;
    const long double want =
        c + (tl / 24) * (2 * (a - f) + 16 * (e - b) +
                         tl * ((16 * (e + b) - a - 30 * c - f) +
                               tl * ((66 * e - 70 * c - 33 * f + 39 * b + 7 * g - 9 * a) +
                                     tl * ((126 * c - 124 * e + 61 * f - 64 * b - 12 * g + 13 * a) +
                                           tl * (50 * (e - c) + 25 * (b - f) + 5 * (g - a))))));
    worst = std::max(worst, static_cast<double>(std::fabs(Osculating6(x, t) - want)));
  }
  EXPECT_LT(worst, 0.05);
}

TEST(SampleReaders, PolynomialsPassThroughTheirPoints) {
  // At t = 0 every kernel gives y1 and at t = 1 y2; a straight line stays straight.
  const double x[6] = {-3, 5, 7, 2, 9, 4};
  for (double t : {0.0, 1.0}) {
    const double want = t == 0.0 ? 7 : 2;
    EXPECT_NEAR(CatmullRom(5, 7, 2, 9, t), want, 1e-12);
    EXPECT_NEAR(Hermite4(5, 7, 2, 9, t), want, 1e-12);
    EXPECT_NEAR(Osculating4(5, 7, 2, 9, t), want, 1e-12);
    EXPECT_NEAR(Osculating6(x, t), want, 1e-6);  // its steps run in single precision
  }
  const double line[6] = {0, 1, 2, 3, 4, 5};
  for (double t : {0.25, 0.5, 0.8}) {
    EXPECT_NEAR(CatmullRom(1, 2, 3, 4, t), 2 + t, 1e-12);
    EXPECT_NEAR(Hermite4(1, 2, 3, 4, t), 2 + t, 1e-12);
    EXPECT_NEAR(Osculating4(1, 2, 3, 4, t), 2 + t, 1e-12);
    EXPECT_NEAR(Osculating6(line, t), 2 + t, 1e-6);
    // Hermite and Catmull-Rom are one curve.
    EXPECT_NEAR(Hermite4(5, 7, 2, 9, t), CatmullRom(5, 7, 2, 9, t), 1e-12);
  }
}

TEST(SampleReaders, LoopModesFollowTheirPositionRules) {
  const auto d = Ramp(20);
  struct Case {
    const char* Name;
    TSampleBounds Bounds;
    double Step, Start;
    std::vector<double> Positions;
  };
  const std::vector<Case> cases = {
      // Loop start = loop end - 1 at step 0.5 alternates between the two frames.
      {"loop tight", {0, 20, 9, 10, lmLoop}, 0.5, 8.0, {8, 8.5, 9, 9.5, 9, 9.5, 9, 9.5}},
      {"loop", {0, 20, 4, 8, lmLoop}, 1.0, 5.0, {5, 6, 7, 4, 5, 6, 7, 4}},
      // Forward once to the loop end, then backward from the end again and again.
      {"forward backward", {0, 20, 4, 8, lmForwardBackward}, 1.0, 5.0, {5, 6, 7, 8, 7, 6, 5, 8, 7, 6, 5, 8}},
      // Ping-pong bounces without sounding the turning frame twice.
      {"ping-pong", {0, 20, 4, 8, lmPingPong}, 1.0, 5.0, {5, 6, 7, 6, 5, 6, 7, 6, 5}},
      {"none", {0, 6, 0, 6, lmNone}, 1.0, 3.0, {3, 4, 5, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    TReaderState s{c.Start, 1, false};
    const auto out = Read(d, PrepareBounds(c.Bounds, 20), c.Step, s, static_cast<int32_t>(c.Positions.size()));
    for (size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i] / 100.0, c.Positions[i], 1e-9) << c.Name << " " << i;
  }
}

TEST(SampleReaders, NoLoopEndsWithinTheBlockAndZeroFillsTheRest) {
  const auto d = Ramp(10);
  TReaderState s{7.0, 1, false};
  std::vector<double> out(8, -1.0);
  const int32_t written =
      SelectMonoReader(TInterpolation::CatmullRom, lmNone)(d.data(), PrepareBounds({0, 10, 0, 10, 0}, 10), 2.5, s,
                                                          out.data(), 8, 1.0);
  EXPECT_EQ(written, 2);  // positions 7 and 9.5
  EXPECT_TRUE(s.Ended);
  for (size_t i = 2; i < out.size(); ++i) EXPECT_EQ(out[i], 0.0);
}

TEST(SampleReaders, PrepareBoundsClampsDamagedPoints) {
  struct Case {
    TSampleBounds In;
    int32_t Frames;
    TSampleBounds Want;
  };
  const Case cases[] = {
      {{0, 100, 20, 60, 1}, 100, {0, 100, 20, 60, 1}},
      {{-50, 100, 20, 60, 1}, 100, {0, 100, 20, 60, 1}},    // start before the data
      {{500, 100, 20, 60, 1}, 100, {99, 100, 99, 100, 0}},  // start past the end: a collapsed loop
      {{0, 900, 20, 600, 1}, 100, {0, 100, 20, 100, 1}},    // end and loop end past the data
      {{0, 100, 60, 60, 1}, 100, {0, 100, 0, 100, 0}},      // loop start = end: plays unlooped
      {{0, 100, 70, 20, 3}, 100, {0, 100, 0, 100, 0}},      // loop start after its end
      {{0, 100, -5, 30, 2}, 100, {0, 100, 0, 30, 2}},
      {{0, 100, 20, 60, 9}, 100, {0, 100, 0, 100, 0}},      // unknown mode
      {{0, 100, 20, 60, 1}, 0, {0, 0, 0, 0, 0}},            // no data
  };
  for (const Case& c : cases) {
    const TSampleBounds b = PrepareBounds(c.In, c.Frames);
    EXPECT_EQ(b.Start, c.Want.Start);
    EXPECT_EQ(b.End, c.Want.End);
    EXPECT_EQ(b.LoopStart, c.Want.LoopStart);
    EXPECT_EQ(b.LoopEnd, c.Want.LoopEnd);
    EXPECT_EQ(b.LoopMode, c.Want.LoopMode);
  }
}

TEST(SampleReaders, DamagedLoopsAndHugeStepsStayInsideTheData) {
  // Every kernel, every mode, stereo and mono, over loops a SoundFont may carry;
  // the sanitizer build fails on any read past the guard.
  const int32_t frames = 32;
  const auto mono = Ramp(frames, 1);
  const auto stereo = Ramp(frames, 2);
  const TSampleBounds damaged[] = {{0, 32, 31, 31, 1}, {0, 32, 30, 2, 1}, {40, 32, 0, 32, 2},
                                   {-9, 99, 31, 32, 3}, {0, 32, 31, 32, 1}, {0, 32, 0, 1, 2}};
  for (int k = 0; k < kInterpolationCount; ++k) {
    for (const TSampleBounds& raw : damaged) {
      for (double step : {0.3, 1.0, 7.0, 24.0, 1e9}) {
        for (double start : {-100.0, 0.0, 31.9, 1e6, std::nan("")}) {
          const TSampleBounds b = PrepareBounds(raw, frames);
          const auto kind = static_cast<TInterpolation>(k);
          std::vector<double> l(64), r(64);
          TReaderState s{start, 1, false};
          SelectMonoReader(kind, b.LoopMode)(mono.data(), b, step, s, l.data(), 64, 1.0);
          for (double v : l) ASSERT_TRUE(std::isfinite(v));
          TReaderState t{start, -1, false};
          SelectStereoReader(kind, b.LoopMode)(stereo.data(), b, step, t, l.data(), r.data(), 64, 1.0);
          for (double v : r) ASSERT_TRUE(std::isfinite(v));
          ASSERT_GE(s.Position, 0.0);
        }
      }
    }
  }
}

TEST(SampleReaders, SampleKernelsReadByQuality) {
  const auto mono = Ramp(16, 1);
  const auto stereo = Ramp(16, 2);
  double l, r;
  // Quality 1: mono reads the sample nearest x, stereo the frame nearest x - 0.5.
  SelectSampleReadKernel(1, 1)(mono.data(), 16, 4.6, l, r);
  EXPECT_EQ(l, 500.0);
  SelectSampleReadKernel(1, 2)(stereo.data(), 16, 4.6, l, r);
  EXPECT_EQ(l, 400.0);
  EXPECT_EQ(r, 401.0);
  // Quality 2 and 3..6 on a straight line give the position itself.
  for (int q : {2, 3, 6, 7, 0}) {
    SelectSampleReadKernel(q, 1)(mono.data(), 16, 4.25, l, r);
    EXPECT_NEAR(l, 425.0, 1e-9) << q;
    SelectSampleReadKernel(q, 2)(stereo.data(), 16, 4.25, l, r);
    EXPECT_NEAR(r, 426.0, 1e-9) << q;
  }
}

// The block readers' vector paths (four or eight outputs at a time, in single
// precision) against the polynomial evaluated per output in double, with the
// positions a plain per-sample walk gives: full-scale noise, steps below and
// above 1, loop wraps within the blocks, odd block lengths, reads up to the
// end of the data.
TEST(SampleReaders, BlockReadersMatchAPerSampleReference) {
  const int32_t frames = 4000;
  const std::vector<int16_t> d = FullScaleNoise(frames, 12345);
  const double gain = 1.0 / 32768.0;
  struct Case {
    TInterpolation Kind;
    TSampleBounds Bounds;
    double Step, Start;
    int32_t Block;
  };
  const Case cases[] = {
      {TInterpolation::CatmullRom, {0, frames, 1000, 1237, lmLoop}, 0.7310023, 1.0, 64},
      {TInterpolation::CatmullRom, {0, frames, 1500, 1600, lmLoop}, 1.9876543, 3.25, 37},
      {TInterpolation::Hermite4, {0, frames, 200, 3999, lmLoop}, 1.0000917, 0.0, 48},
      {TInterpolation::CatmullRom, {0, frames, 0, frames, lmNone}, 0.2503, 5.5, 53},
      // The widest step one window of frames serves, and runs to the last frame of the data.
      {TInterpolation::CatmullRom, {0, frames, 2000, 2500, lmLoop}, 1.7, 1990.5, 48},
      {TInterpolation::CatmullRom, {0, frames, 0, frames, lmNone}, 1.6999, 3700.25, 48},
      {TInterpolation::CatmullRom, {0, frames, 0, frames, lmNone}, 0.9, 3800.0, 64},
      // Linear reads in double precision.
      {TInterpolation::Linear, {0, frames, 1000, 1237, lmLoop}, 0.7310023, 1.0, 64},
      {TInterpolation::Linear, {0, frames, 0, frames, lmNone}, 1.4142135, 2.5, 37},
      // The frame window of linear reads: its widest step, to the last frame and across a loop end.
      {TInterpolation::Linear, {0, frames, 0, frames, lmNone}, 1.7, 3700.25, 48},
      {TInterpolation::Linear, {0, frames, 2000, 2500, lmLoop}, 1.0, 1990.5, 64},
      // A millisecond at 44.1 kHz: eights, then a four, up to the last frame.
      {TInterpolation::Linear, {0, frames, 0, frames, lmNone}, 1.7, 3800.75, 44},
      {TInterpolation::Linear, {0, frames, 100, 3990, lmLoop}, 1.2345, 3700.0, 44},
      // Six points: the window's widest step, wider ones, starts below 2, loop wraps and the data's end.
      {TInterpolation::Osculating6, {0, frames, 1000, 1237, lmLoop}, 0.7310023, 0.0, 64},
      {TInterpolation::Osculating6, {0, frames, 2000, 2500, lmLoop}, 3.5, 1990.5, 48},
      {TInterpolation::Osculating6, {0, frames, 0, frames, lmNone}, 3.4999, 3700.25, 44},
      {TInterpolation::Osculating6, {0, frames, 0, frames, lmNone}, 4.25, 10.0, 37},
      {TInterpolation::Osculating6, {0, frames, 100, 3990, lmLoop}, 1.0, 3900.0, 44},
  };
  for (const Case& c : cases) {
    const TSampleBounds b = PrepareBounds(c.Bounds, frames);
    const TMonoReader read = SelectMonoReader(c.Kind, b.LoopMode);
    TReaderState s{c.Start, 1, false}, ref{c.Start, 1, false};
    std::vector<double> out(static_cast<size_t>(c.Block));
    double worst = 0.0;
    for (int block = 0; block < 60 && !ref.Ended; ++block) {
      read(d.data(), b, c.Step, s, out.data(), c.Block, gain);
      for (int32_t n = 0; n < c.Block && !ref.Ended; ++n) {
        const int32_t i = static_cast<int32_t>(ref.Position);
        const int16_t* w = d.data() + (i >= 1 ? i - 1 : 0);
        const double t = ref.Position - i;
        const double a = d[static_cast<size_t>(i)];
        double x[6];
        for (int k = 0; k < 6; ++k) x[k] = d[static_cast<size_t>((i >= 2 ? i - 2 : 0) + k)];
        const double want = c.Kind == TInterpolation::Linear        ? gain * (a + t * (d[static_cast<size_t>(i) + 1] - a))
                            : c.Kind == TInterpolation::Osculating6 ? gain * Osculating6(x, t)
                                                                    : gain * CatmullRom(w[0], w[1], w[2], w[3], t);
        worst = std::max(worst, std::fabs(out[static_cast<size_t>(n)] - want));
        AdvancePosition(b, c.Step, ref);
      }
    }
    EXPECT_LT(worst, 1e-6) << c.Step;
    EXPECT_NEAR(s.Position, ref.Position, 1e-6) << c.Step;
  }
}

// Whatever kernel the processor gets, a linear or six-point block is the
// same to the bit: positions move four steps at a time (pos + k step within
// a four), the rest of a block one step at a time, each value gain times the
// polynomial of the per-sample reader; a stereo sample's two channels each
// as a mono sample's.
TEST(SampleReaders, LinearAndSixPointBlocksAreTheSameToTheBitOnEveryKernel) {
  const int32_t frames = 6000;
  const std::vector<int16_t> d = FullScaleNoise(frames, 777);
  // Interleaved, with the guard frames of both channels.
  const std::vector<int16_t> d2 = FullScaleNoise(2 * frames + kReaderGuardFrames, 778);
  const double gain = 0.3183098861837907;
  const TSampleBounds b = PrepareBounds({0, frames, 0, frames, lmNone}, frames);
  struct Case {
    TInterpolation Kind;
    double Step, Start;
    int32_t Block, Channels;
  };
  // Window steps (linear up to 1.7, six points up to 3.5), wider ones read
  // otherwise, starts below the six-point window's first frame, and blocks
  // that end in fours and singles.
  const Case cases[] = {{TInterpolation::Linear, 0.4999, 0.25, 44, 1},     {TInterpolation::Linear, 1.0, 3.0, 64, 1},
                        {TInterpolation::Linear, 1.2345678, 10.5, 44, 1},  {TInterpolation::Linear, 1.7, 100.125, 48, 1},
                        {TInterpolation::Linear, 2.75, 7.0, 44, 1},        {TInterpolation::Linear, 0.999, 1.0, 47, 1},
                        {TInterpolation::Osculating6, 0.4999, 0.25, 44, 1}, {TInterpolation::Osculating6, 1.0, 3.0, 64, 1},
                        {TInterpolation::Osculating6, 2.2, 10.5, 47, 1},   {TInterpolation::Osculating6, 3.5, 100.125, 48, 1},
                        {TInterpolation::Osculating6, 3.6, 7.0, 44, 1},    {TInterpolation::Osculating6, 0.4999, 0.25, 44, 2},
                        {TInterpolation::Osculating6, 1.037, 3.0, 47, 2},  {TInterpolation::Osculating6, 3.6, 7.0, 44, 2},
                        // Twenty blocks that end three frames before the sample does: the
                        // groups give way to the fours and singles at the last frames.
                        {TInterpolation::Osculating6, 1.037, 5022.0, 47, 1}, {TInterpolation::Osculating6, 1.037, 5022.0, 47, 2}};
  for (const Case& c : cases) {
    TReaderState s{c.Start, 1, false};
    double pos = c.Start;
    std::vector<double> out(static_cast<size_t>(c.Block)), right(static_cast<size_t>(c.Block));
    const TMonoReader read = SelectMonoReader(c.Kind, lmNone);
    const TStereoReader readStereo = SelectStereoReader(c.Kind, lmNone);
    // Frame f of channel ch of the block's data.
    const auto at = [&](int32_t f, int ch) {
      return c.Channels == 1 ? d[static_cast<size_t>(f)] : d2[static_cast<size_t>(2 * f + ch)];
    };
    for (int block = 0; block < 20; ++block) {
      if (c.Channels == 1)
        read(d.data(), b, c.Step, s, out.data(), c.Block, gain);
      else
        readStereo(d2.data(), b, c.Step, s, out.data(), right.data(), c.Block, gain);
      const double off[4] = {0.0, c.Step, 2 * c.Step, 3 * c.Step};
      for (int32_t n = 0; n < c.Block; ++n) {
        const bool four = n < c.Block / 4 * 4;
        const double p = four ? pos + off[n % 4] : pos;
        const int32_t i = static_cast<int32_t>(p);
        const double t = p - i;
        for (int ch = 0; ch < c.Channels; ++ch) {
          double want;
          if (c.Kind == TInterpolation::Linear) {
            const double a = at(i, ch), e = at(i + 1, ch);
            want = gain * (a + t * (e - a));
          } else {
            double x[6];
            for (int k = 0; k < 6; ++k) x[k] = at((i >= 2 ? i - 2 : 0) + k, ch);
            want = gain * Osculating6(x, t);
          }
          const std::vector<double>& got = ch == 0 ? out : right;
          ASSERT_EQ(got[static_cast<size_t>(n)], want)
              << c.Step << " channels " << c.Channels << " block " << block << " value " << n << " channel " << ch;
        }
        if (!four)
          pos += c.Step;
        else if (n % 4 == 3)
          pos += 4 * c.Step;
      }
      ASSERT_EQ(s.Position, pos) << c.Step;
    }
  }
}
