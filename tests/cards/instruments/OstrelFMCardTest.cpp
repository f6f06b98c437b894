// The routable six-oscillator FM card: where its blocks sit, a cleared matrix
// playing oscillator 1 alone, the sidebands of one modulator against the
// Bessel functions, the FM modes and outputs, feedback, block lengths, random
// patches, old programs, the program round trip and random walks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <random>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "cards/support/XSPCardRig.h"
#include "cards/instruments/OstrelFM6.h"
#include "plugin/ParamRandomizers.h"

namespace {

using namespace xsp;
using OstrelFM6::TOstrelFM6;

// Exercises the card through a rig that builds it at a chosen rate, sets parameters, plays notes
// and renders samples. Most sound tests follow one path: Spread detunes oscillators 2 to 6 and
// holds the envelopes, matrix cells and FM settings are written, Held plays key 69, and LineAt or
// a sample-by-sample distance judges the result. Comparisons build a new rig for each render, so
// no earlier note or setting can colour the next one. The remaining tests read parameters instead
// of sound: layout, random patches, group resets and version conversion.
constexpr const char* kOstrelUnit = "OstrelFM6";

// The cast is unchecked, so the rig must have been built with kOstrelUnit. The random patch tests
// need the concrete type to reach PatchRandom and GeneratePreset.
TOstrelFM6& Fm(xsptest::TRig& r) { return static_cast<TOstrelFM6&>(*r.Made); }

TEST(OstrelFM, BlocksSitWhereTheLayoutSays) {
  xsptest::TRig r(kOstrelUnit);
  auto& k = *r.Card;
  EXPECT_EQ(k.ParamCount(), 1831);
  // The two corners pin the whole oscillator block: 25 to 60 is 36 indices, six fields for each of
  // six oscillators. In the same way 233 to 244 holds six scales and six roots, and 245 follows
  // directly.
  EXPECT_EQ(k.OscField(1, 0), 25);
  EXPECT_EQ(k.OscField(6, 5), 60);
  EXPECT_EQ(k.XspParam(kPmMethod), 97);
  EXPECT_EQ(k.XspParam(kAmpEnv2), 189);
  EXPECT_EQ(k.XspParam(kEnv1DB), 226);
  EXPECT_EQ(k.XspParam(kEnv2Delay), 230);
  EXPECT_EQ(k.XspParam(kEnv2ScaleTo), 232);
  EXPECT_EQ(k.ScaleParam(1), 233);
  EXPECT_EQ(k.RootParam(6), 244);
  EXPECT_EQ(k.XspParam(kLfoExtras), 245);
  EXPECT_EQ(k.XspParam(kMatrixRowsOn), 284);
  EXPECT_EQ(k.ChainParam(0), 489);
  EXPECT_EQ(k.XspParam(kEnv1Speed), 781);
  EXPECT_EQ(k.XspParam(kKeyVol), 826);
  EXPECT_EQ(k.XspParam(kXFade), 829);
  EXPECT_EQ(k.BankParam(1), 830);
  EXPECT_EQ(k.XspParam(kSoftPedal), 836);
  EXPECT_EQ(k.ChainParam(315), 837);
  EXPECT_EQ(k.XspParam(kHold2), 843);
  EXPECT_EQ(k.VModXParam(1), 850);
  // -1 marks a slot that has no parameter.
  EXPECT_EQ(k.OscEnvParam(0), -1);
  EXPECT_EQ(k.OscEnvParam(2), 883);
  EXPECT_EQ(k.VModParam(1, 0), 885);
  EXPECT_EQ(k.KindParam(0), 975);
  // KindParam(0) to KindParam(487) spans 488 indices, 975 to 1462.
  EXPECT_EQ(k.KindParam(487), 1462);
  EXPECT_EQ(k.Descriptor(TOstrelFM6::Cell(2, 1)).ShortName, "OSC2->OSC1");
  EXPECT_EQ(k.Descriptor(196).Flags, 1);
  EXPECT_EQ(k.Descriptor(224).Flags, 1);
  EXPECT_EQ(k.Descriptor(190).Flags, 0);
  EXPECT_EQ(k.Descriptor(25).Flags, 0);  // no inherited flag survives
  EXPECT_EQ(k.Descriptor(TOstrelFM6::kFMOuts).ShortName, "FMOuts");
  EXPECT_EQ(k.GetParamInt(TOstrelFM6::kKeyToFM), -250);
  EXPECT_EQ(k.ParamValueText(TOstrelFM6::kFMMode, 2), "M2");
  // Mode 4 has no label; the mode test below shows that it renders like mode 0.
  EXPECT_EQ(k.ParamValueText(TOstrelFM6::kFMMode, 4), "");
  EXPECT_EQ(k.ParamValueText(TOstrelFM6::kFMOuts, 0), "1");
  EXPECT_EQ(k.WaveformText(40, 6), k.WaveformText(37, 6));
  EXPECT_EQ(k.WaveformText(43, 6), "Undefined!");
  // Stops the test here on an empty list, since back() on an empty vector is undefined.
  ASSERT_FALSE(k.VMod.empty());
  EXPECT_EQ(k.VMod.back().Name, "FM-Amt");
  EXPECT_EQ(k.VMod.back().Index, 840);
}

// The amplitude of s at hz (Hann window over n samples from `from`), relative units.
double LineAt(const std::vector<double>& s, size_t from, size_t n, double hz, double rate) {
  // Correlates the windowed signal with a rotating phasor, a single Fourier line at any hz. The
  // caller must keep from + n within s. The sum is not normalised: a sine of amplitude A gives
  // about A * n / 4, so results are useful as ratios between calls with the same n.
  std::complex<double> sum;
  const double w = 2.0 * std::numbers::pi * hz / rate;
  for (size_t i = 0; i < n; ++i) {
    // The Hann window keeps a strong carrier from leaking into its neighbours. Its main lobe
    // reaches two bins of rate / n each way, 2 Hz for one second of samples and 10 Hz for 8820
    // samples at 44100.
    const double hann = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n));
    sum += hann * s[from + i] * std::polar(1.0, -w * static_cast<double>(i));
  }
  return std::abs(sum);
}

// Oscillators 2-6 tuned apart from oscillator 1 (key 69: 440 Hz), envelopes held at full sustain.
void Spread(xsptest::TRig& r, std::initializer_list<int> tunes) {
  auto& k = *r.Card;
  // Tunes are in semitones and go to oscillators 2, 3 and so on in list order, so the list may
  // hold at most five. Oscillators past its end keep their tuning.
  int n = 2;
  for (int t : tunes) r.Set(k.OscField(n++, 3), t);
  // Full sustain on both envelopes keeps carrier and modulation index steady, without which a
  // spectrum taken over a long window would smear.
  r.Set(k.XspParam(kEnv1Sustain), k.Descriptor(k.XspParam(kEnv1Sustain)).MaxValue);
  r.Set(k.XspParam(kEnv2Sustain), k.Descriptor(k.XspParam(kEnv2Sustain)).MaxValue);
}

std::vector<double> Held(xsptest::TRig& r, double seconds) {
  // The note is never released, so a rig should pass through here once; a second call would add
  // another note to the first. The samples returned are the left channel.
  r.Note(69);
  std::vector<double> l;
  r.Render(static_cast<size_t>(seconds * r.Context.SampleRate), l);
  return l;
}

TEST(OstrelFM, AClearedMatrixPlaysOscillatorOneAlone) {
  for (int32_t rate : {44100, 96000}) {
    xsptest::TRig plain(kOstrelUnit, rate);
    // 0.2 % is about 3.5 cents, and the same bound at both rates shows that pitch does not depend
    // on the sample rate.
    EXPECT_NEAR(plain.HeldHz(), 440.0, 440.0 * 0.002) << rate;
  }
  // Whatever oscillators 2-6 do, a cleared matrix with FM outputs 0 sounds the same.
  xsptest::TRig a(kOstrelUnit), b(kOstrelUnit);
  for (int n = 2; n <= 6; ++n) {
    b.Set(b.Card->OscField(n, 2), 0);
    // Tunes -6, 1, 8, 15 and 22 for oscillators 2 to 6, all different from oscillator 1.
    b.Set(b.Card->OscField(n, 3), 7 * n - 20);
  }
  const std::vector<double> x = Held(a, 0.2), y = Held(b, 0.2);
  ASSERT_EQ(x.size(), y.size());
  // Exact equality is intended: even a contribution at rounding level from another oscillator must
  // fail.
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(x[i], y[i]) << i;
  // Pan law: left 1 - p, right p.
  xsptest::TRig right(kOstrelUnit);
  right.Set(right.Card->OscField(1, 1), 127);
  right.Note(69);
  std::vector<double> l, rr;
  right.Render(4410, l, &rr);
  EXPECT_LT(monotest::Rms(l), 1e-9);
  EXPECT_GT(monotest::Rms(rr), 0.01);
}

TEST(OstrelFM, OneModulatorGivesBesselSidebands) {
  const double rate = 44100;
  for (int32_t fader : {700, 850}) {
    xsptest::TRig r(kOstrelUnit);
    Spread(r, {-36});  // oscillator 2 at 55 Hz
    r.Set(TOstrelFM6::Cell(2, 1), fader);
    // 1.3 s is 57330 samples, just enough for the window below, which skips 13000 samples of onset
    // and then takes 44100.
    const std::vector<double> s = Held(r, 1.3);
    // The carrier's phase offset counts cycles; key 69 takes KeyToFM's -0.25 x 9/60.
    const double beta = 2.0 * std::numbers::pi * FaderToGain(fader * 0.001) * (1.0 - 0.25 * 9.0 / 60.0);
    std::vector<double> got, want;
    for (int n = -3; n <= 3; ++n) {
      // Sidebands lie at the carrier plus multiples of the modulator, 275 to 605 Hz here. One
      // second of samples puts each on a whole 1 Hz bin.
      got.push_back(LineAt(s, 13000, 44100, 440.0 + 55.0 * n, rate));
      // Orders n and -n have the same magnitude, so the absolute order serves both sides.
      want.push_back(std::fabs(std::cyl_bessel_j(std::abs(n), beta)));
    }
    const double gotMax = *std::max_element(got.begin(), got.end());
    const double wantMax = *std::max_element(want.begin(), want.end());
    for (size_t i = 0; i < got.size(); ++i) {
      // Near a zero of the Bessel function the decibel ratio blows up on tiny errors, so weak
      // lines are left out.
      if (want[i] < 0.05) continue;
      // Each side is divided by its own maximum because LineAt has an arbitrary scale; only the
      // shape of the spectrum is compared.
      const double db = 20.0 * std::log10((got[i] / gotMax) / (want[i] / wantMax));
      EXPECT_LT(std::fabs(db), 0.5) << "fader " << fader << " sideband " << static_cast<int>(i) - 3;
    }
  }
}

TEST(OstrelFM, FMOutputsAddOscillatorsTwoToFour) {
  struct TCase {
    int32_t Outs;
    bool Heard[5];  // oscillators 2..6
  };
  // Values 1 to 3 add oscillators 2 up to Outs + 1, so 3 adds 2, 3 and 4. Values 4 and 16 add
  // none, and oscillators 5 and 6 stay unheard in every case.
  static const TCase kCases[] = {{0, {false, false, false, false, false}},
                                 {1, {true, false, false, false, false}},
                                 {2, {true, true, false, false, false}},
                                 {3, {true, true, true, false, false}},
                                 {4, {false, false, false, false, false}},
                                 {16, {false, false, false, false, false}}};
  // Same order as the tunes given to Spread below; the two lists must change together.
  static const double kHz[] = {880.0, 440.0 * std::pow(2.0, 19 / 12.0), 1760.0, 440.0 * std::pow(2.0, 28 / 12.0),
                               440.0 * std::pow(2.0, 31 / 12.0)};
  for (const TCase& c : kCases) {
    xsptest::TRig r(kOstrelUnit);
    Spread(r, {12, 19, 24, 28, 31});
    r.Set(TOstrelFM6::kFMOuts, c.Outs);
    const std::vector<double> s = Held(r, 0.5);
    const double carrier = LineAt(s, 4410, 8820, 440.0, 44100);
    // With a silent carrier every "not heard" row would pass, so the carrier must be present
    // first. A line of 1.0 over 8820 samples is an amplitude of about 0.00045.
    ASSERT_GT(carrier, 1.0);
    for (int n = 0; n < 5; ++n)
      EXPECT_EQ(LineAt(s, 4410, 8820, kHz[n], 44100) > 0.1 * carrier, c.Heard[n]) << c.Outs << " osc " << n + 2;
  }
}

std::vector<double> ModeRender(int32_t mode, int32_t cell) {
  xsptest::TRig r(kOstrelUnit);
  // Oscillator 2 lands at 55 Hz and oscillator 3 a fifth above the carrier. Both cells take the
  // sign of the argument, so a negative value flips the whole modulation.
  Spread(r, {-36, 7});
  r.Set(TOstrelFM6::Cell(2, 1), cell);
  r.Set(TOstrelFM6::Cell(3, 1), cell / 2);
  r.Set(TOstrelFM6::kFMMode, mode);
  return Held(r, 0.3);
}

// The pitch of s from its autocorrelation: the peak for 300..1000 Hz, then
// the peak near eight periods, refined by a parabola.
double PeriodHz(const std::vector<double>& s, double rate) {
  // Summing over half the signal keeps i + lag in range for lags up to that half. At 44100 Hz the
  // longest lag used is 8 * 147 + 9 = 1185, so s needs at least 2370 samples.
  const size_t n = s.size() / 2;
  const auto corr = [&](size_t lag) {
    double c = 0.0;
    for (size_t i = 0; i < n; ++i) c += s[i] * s[i + lag];
    return c;
  };
  const auto peak = [&](size_t from, size_t to) {
    size_t best = from;
    for (size_t lag = from; lag <= to; ++lag)
      if (corr(lag) > corr(best)) best = lag;
    return best;
  };
  // At 44100 Hz this searches lags 44 to 147. A 440 Hz period is about 100.2 samples and two
  // periods fall outside, so the search cannot land an octave low.
  const size_t one = peak(static_cast<size_t>(rate / 1000), static_cast<size_t>(rate / 300));
  // Rounding one period to a whole lag errs by up to half a sample, four over eight periods, which
  // the margin of 8 covers. For 440 Hz it searches 792 to 808 and finds 802.
  const size_t eight = peak(8 * one - 8, 8 * one + 8);
  const double a = corr(eight - 1), b = corr(eight), c = corr(eight + 1);
  // The parabola's vertex gives a fraction of a lag. Measuring eight periods makes an error of one
  // lag about 0.12 % instead of 1 %.
  return 8.0 * rate / (static_cast<double>(eight) + 0.5 * (a - c) / (a - 2.0 * b + c));
}

TEST(OstrelFM, FMModesRectifyModulatorsCellsOrBoth) {
  const std::vector<double> plus0 = ModeRender(0, 800), minus0 = ModeRender(0, -800);
  // The sign of a cell must be audible in mode 0, or the matches below would prove nothing.
  EXPECT_GT(xsptest::Distance(plus0, minus0), 0.01);
  // (A stored -800 reads back as the negative of 800 within float precision.)
  EXPECT_LT(xsptest::Distance(ModeRender(2, -800), plus0), 1e-6);             // mode 2: the cells' magnitudes
  EXPECT_LT(xsptest::Distance(ModeRender(3, -800), ModeRender(1, 800)), 1e-6);  // mode 3: both
  EXPECT_LT(xsptest::Distance(ModeRender(4, 800), plus0), 1e-12);              // 4 and above: plain
  EXPECT_LT(xsptest::Distance(ModeRender(64, 800), plus0), 1e-12);
  // Mode 1: a rectified sine repeats twice per cycle, so the odd sidebands of 55 Hz vanish.
  xsptest::TRig r(kOstrelUnit);
  Spread(r, {-36});
  r.Set(TOstrelFM6::Cell(2, 1), 800);
  r.Set(TOstrelFM6::kFMMode, 1);
  const std::vector<double> s = Held(r, 1.3);
  // 550 Hz is the second sideband (440 + 2 * 55) and 495 Hz the first.
  const double even = LineAt(s, 13000, 44100, 550.0, 44100), odd = LineAt(s, 13000, 44100, 495.0, 44100);
  EXPECT_GT(even, 30.0 * odd);
}

TEST(OstrelFM, KeyToFMScalesTheIndexWithTheKey) {
  // KeyToFM -1 at key 120 cancels the index: the carrier plays plainly.
  const auto render = [](int32_t keyToFm, int32_t cell) {
    // The index is scaled by 1 + KeyToFM * (key - 60) / 60. At key 120 a stored -1000 gives 0 and
    // the default -250 gives 0.75, so the last check shows that modulation survives there.
    xsptest::TRig r(kOstrelUnit);
    Spread(r, {-36});
    r.Set(TOstrelFM6::kKeyToFM, keyToFm);
    r.Set(TOstrelFM6::Cell(2, 1), cell);
    r.Note(120);
    std::vector<double> l;
    r.Render(8820, l);
    return l;
  };
  EXPECT_LT(xsptest::Distance(render(-1000, 900), render(-1000, 0)), 1e-12);
  EXPECT_GT(xsptest::Distance(render(-250, 900), render(-250, 0)), 0.01);
}

TEST(OstrelFM, FeedbackStaysFiniteAndInTune) {
  // Strong self-feedback of the carrier keeps its period.
  for (int32_t fader : {700, 800}) {
    xsptest::TRig r(kOstrelUnit);
    r.Set(TOstrelFM6::Cell(1, 1), fader);
    const std::vector<double> s = Held(r, 0.3);
    // Dropping 4410 samples removes the first 0.1 s and leaves about 8820, ample for PeriodHz.
    EXPECT_NEAR(PeriodHz(std::vector<double>(s.begin() + 4410, s.end()), 44100), 440.0, 440.0 * 0.002) << fader;
  }
  for (int32_t rate : {44100, 96000}) {
    xsptest::TRig r(kOstrelUnit, rate);
    for (int a = 1; a <= 6; ++a)
      for (int b = 1; b <= 6; ++b) r.Set(TOstrelFM6::Cell(a, b), 1502);
    r.Set(TOstrelFM6::kFMAmt, 1502);
    r.Set(TOstrelFM6::kFMOuts, 3);
    for (int key : {0, 60, 127}) r.Note(key);
    std::vector<double> l;
    r.Render(static_cast<size_t>(rate), l);
    for (double x : l) ASSERT_TRUE(std::isfinite(x));
    // 15.85 is +24 dB over full scale as a linear value.
    EXPECT_LT(*std::max_element(l.begin(), l.end()), 15.85);
  }
}

std::vector<double> FmChord(int32_t blockMs) {
  xsptest::TRig r(kOstrelUnit, 44100, blockMs);
  // The patch covers feedback (1 to 1), a chain (3 to 2 to 1) and a modulated oscillator outside
  // the carrier's path: 6 drives 4, which is heard because FM outputs 3 adds it.
  Spread(r, {-12, 7, 12, 19, 5});
  r.Set(TOstrelFM6::Cell(2, 1), 900);
  r.Set(TOstrelFM6::Cell(3, 2), 700);
  r.Set(TOstrelFM6::Cell(1, 1), 600);
  r.Set(TOstrelFM6::Cell(6, 4), 800);
  r.Set(TOstrelFM6::kFMOuts, 3);
  for (int key : {48, 60, 67}) r.Note(key);
  std::vector<double> l, right;
  // At 44 frames per millisecond, 200 ms and later 100 ms are whole numbers of both 1 ms and 4 ms
  // blocks, so the release falls on the same sample either way.
  r.Render(200 * 44, l, &right);
  r.Note(60, 0);
  r.Render(100 * 44, l, &right);
  // The right channel is appended to the left so that one distance covers both.
  l.insert(l.end(), right.begin(), right.end());
  return l;
}

TEST(OstrelFM, FourMillisecondBlocksEqualOneMillisecondBlocks) {
  const std::vector<double> one = FmChord(1), four = FmChord(4);
  ASSERT_EQ(one.size(), four.size());
  EXPECT_LT(xsptest::Distance(one, four), 1e-9);
  // Two silent renders would also be equal, so the chord must sound.
  EXPECT_GT(*std::max_element(one.begin(), one.end()), 0.01);
}

// ---- random patches ---------------------------------------------------------------------------

TEST(OstrelFMRandom, PatchesWriteOnlyDownwardCellsWithinTheirRange) {
  for (int32_t caller : {0, 1}) {
    const int32_t limit = caller == 1 ? 1100 : 1032;
    int32_t widest = 0;
    for (uint32_t seed = 1; seed <= 60; ++seed) {
      xsptest::TRig r(kOstrelUnit);
      auto& k = Fm(r);
      for (int a = 1; a <= 6; ++a) r.Set(TOstrelFM6::Cell(a, a), 500);  // cleared by the patch
      k.PatchRandom.Seed(seed);
      TRandomizerSettings s;
      s.CallerValue = caller;
      k.GeneratePreset(s);
      for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b) {
          const double v = k.GetParamValue(TOstrelFM6::Cell(a, b));
          // Covers the diagonal and the upward cells, so a patch has neither self-feedback nor
          // loops; the 15 cells with a > b remain.
          if (a <= b) {
            EXPECT_EQ(v, 0.0) << seed << " " << a << "->" << b;
          }
          const int32_t magnitude = static_cast<int32_t>(std::lround(std::fabs(v)));
          EXPECT_LE(magnitude, limit) << seed;
          widest = std::max(widest, magnitude);
        }
      EXPECT_NE(k.GetParamValue(TOstrelFM6::Cell(2, 1)), 0.0) << seed;  // every routing ends in 2->1
    }
    // The largest value over 60 seeds must come within 60 of the limit, above 972 or 1040, so a
    // range that is too narrow fails as well.
    EXPECT_GT(widest, limit - 60) << caller;
  }
}

TEST(OstrelFMRandom, SameSeedSamePatchAndMinusOneKeepsTheMatrix) {
  const auto patch = [](uint32_t seed, int32_t caller) {
    xsptest::TRig r(kOstrelUnit);
    auto& k = Fm(r);
    // An upward cell, which a normal patch would clear; its survival shows that -1 leaves the
    // matrix alone.
    r.Set(TOstrelFM6::Cell(3, 5), 321);
    k.PatchRandom.Seed(seed);
    TRandomizerSettings s;
    s.CallerValue = caller;
    k.GeneratePreset(s);
    std::vector<double> v;
    for (int32_t i = 10; i < k.ParamCount(); ++i) v.push_back(k.GetParamValue(i));
    return v;
  };
  EXPECT_EQ(patch(9, 0), patch(9, 0));
  const std::vector<double> kept = patch(9, -1);
  // The list starts at parameter 10, hence the offset.
  EXPECT_NEAR(kept[static_cast<size_t>(TOstrelFM6::Cell(3, 5) - 10)], 321.0, 1e-3);
  for (int a = 1; a <= 6; ++a)
    for (int b = 1; b <= 6; ++b)
      if (a != 3 || b != 5) {
        EXPECT_EQ(kept[static_cast<size_t>(TOstrelFM6::Cell(a, b) - 10)], 0.0);
      }
}

// ---- programs ---------------------------------------------------------------------------------

TEST(OstrelFMPrograms, SaveLoadSaveIsByteIdentical) {
  const auto [first, second] = xsptest::RoundTrip(kOstrelUnit);
  EXPECT_EQ(first, second);
}

TEST(OstrelFMPrograms, GroupResets) {
  xsptest::TRig r(kOstrelUnit), fresh(kOstrelUnit);
  auto& k = *r.Card;
  const std::vector<int32_t> osc = {k.ScaleParam(6), k.RootParam(1), k.BankParam(4), k.OscField(5, 2), 150,
                                    k.VModXParam(3), k.XspParam(kXFade)};
  for (int32_t i : osc) r.Set(i, k.Descriptor(i).MinValue + 1);
  r.Set(TOstrelFM6::Cell(4, 4), 900);
  // Group 4 clears the matrix but must leave oscillator settings as they are, which the scale
  // value confirms before group 0 restores them.
  k.ResetParamGroup(4);
  EXPECT_EQ(k.GetParamValue(TOstrelFM6::Cell(4, 4)), 0.0);
  EXPECT_EQ(k.GetParamInt(k.ScaleParam(6)), static_cast<int32_t>(k.Descriptor(k.ScaleParam(6)).MinValue + 1));
  k.ResetParamGroup(0);
  // Defaults come from an untouched rig, so this test needs no copy of them.
  for (int32_t i : osc) EXPECT_EQ(k.GetParamInt(i), fresh.Card->GetParamInt(i)) << i;
}

class OstrelFMConversions : public ::testing::TestWithParam<int32_t> {};

TEST_P(OstrelFMConversions, OlderProgramsConvert) {
  const int32_t v = GetParam();
  xsptest::TRig r(kOstrelUnit);
  auto& k = *r.Card;
  const int32_t p = k.GetCurrentProgram();
  r.Set(843, 5);
  r.Set(k.RootParam(1), 2);
  r.Set(k.RootParam(6), 70);
  r.Set(k.BankParam(2), 3);
  r.Set(k.VModXParam(1), 40);
  r.Set(TOstrelFM6::kKeyToFM, 500);
  r.Set(TOstrelFM6::kFMOuts, 2);
  r.Set(TOstrelFM6::Cell(2, 1), 777);
  // For versions 12 to 18 this value must move to 1830, the last of the 1831 parameters.
  r.Set(1790, 1);
  const int32_t level = k.GetProgramParamInt(p, 0);
  // Converts the current program in place, as if it had been stored by version v.
  k.UpdateDependentParams(p, v);
  if (v < 19 && v >= 12) {
    EXPECT_EQ(k.GetProgramParamInt(p, 1830), 1);  // moved up by 40
  }
  EXPECT_EQ(k.GetProgramParamInt(p, 843), v < 19 ? KindRow(kHold2).Default : 5);
  // Before version 5 roots drop by 4 and stop at 0: 70 becomes 66, while 2 becomes 0.
  EXPECT_EQ(k.GetProgramParamInt(p, k.RootParam(1)), v < 5 ? 0 : 2);
  EXPECT_EQ(k.GetProgramParamInt(p, k.RootParam(6)), v < 5 ? 66 : 70);
  EXPECT_EQ(k.GetProgramParamInt(p, k.BankParam(2)), v < 12 ? 0 : 3);
  EXPECT_EQ(k.GetProgramParamInt(p, TOstrelFM6::kKeyToFM), v < 12 ? 0 : 500);
  EXPECT_EQ(k.GetProgramParamInt(p, TOstrelFM6::kFMOuts), v < 12 ? 0 : 2);
  EXPECT_EQ(k.GetProgramParamInt(p, k.VModXParam(1)), v < 26 ? 100 : 40);
  EXPECT_EQ(k.GetProgramParamInt(p, TOstrelFM6::Cell(2, 1)), 777);
  EXPECT_EQ(k.GetProgramParamInt(p, 0), level);  // nothing outside the card's rows
}

// 4, 11, 18 and 25 are the last versions before the steps at 5, 12, 19 and 26, and each also lies
// past the step before it. A new conversion step needs its own neighbours here.
INSTANTIATE_TEST_SUITE_P(Versions, OstrelFMConversions, ::testing::Values(4, 11, 18, 25, 26, 27));

// ---- real time and robustness -------------------------------------------------------------

TEST(OstrelFMRealTime, EveryParameterAsAutomationAllocatesNothing) {
  for (double x : xsptest::AutomateEveryParameter(kOstrelUnit, 11)) ASSERT_TRUE(std::isfinite(x));
}

TEST(OstrelFMRobustness, RandomParameterWalksStayFiniteAndBelow24dBFS) {
  for (int32_t rate : {44100, 48000, 96000}) {
    xsptest::TRig r(kOstrelUnit, rate);
    auto& k = *r.Card;
    std::vector<int32_t> params;
    // The voice count is left out of the walk, as are chain parameters 315 and 316 below.
    for (int32_t i = 11; i < k.L.Seq(); ++i)
      if (i != k.XspParam(kVoices)) params.push_back(i);
    for (int32_t i = k.L.KeyVel(); i < k.L.Marp(); ++i)
      if (k.ChainParam(315) != i && k.ChainParam(316) != i) params.push_back(i);
    // The seed depends on the rate, 44117 at 44100 Hz, so each rate walks its own path and a
    // failure can be repeated.
    const double peak = xsptest::RandomWalkPeak(r, params, static_cast<uint32_t>(rate) + 17u, 100);
    EXPECT_TRUE(std::isfinite(peak)) << rate;
    EXPECT_LT(peak, 15.85) << rate;
  }
}

}  // namespace
