// The phase-distortion card: where its blocks sit, its own values, the phase
// wrap (bounded whatever the modulation), pitch, blocks of several
// milliseconds, programs, random patches and robustness.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "cards/support/XSPCardRig.h"
#include "cards/instruments/OwnVoiceCardRig.h"
#include "cards/instruments/KeltridA.h"
#include "cards/registry/CardAudition.h"
#include "base/RealTime.h"
#include "plugin/ParamRandomizers.h"

namespace {

using namespace xsp;
using KeltridA::TKeltridVoice;
using TKeltrid = KeltridA::TKeltridA;

constexpr const char* kKeltridUnit = "KeltridA";

// Precondition: the rig was made with kKeltridUnit, since the result of the cast is dereferenced
// unchecked. The card belongs to the rig, so the reference must not outlive it.
TKeltrid& Keltrid(xsptest::TRig& r) { return *dynamic_cast<TKeltrid*>(r.Made.get()); }

// Returns the first voice in Voices order that is not free, or nullptr when all are free, so
// callers test the result before they read phases from it.
TKeltridVoice* SoundingVoice(TKeltrid& k) {
  for (auto& p : k.Voices)
    if (p->State != kVoiceFree) return static_cast<TKeltridVoice*>(p.get());
  return nullptr;
}

// Looks a modulation target up by name and returns its position in VMod, not its parameter index.
// Matrix rows store this position as their target, while the parameter it drives is
// VMod[position].Index. An absent name gives -1, and of two equal names the first wins.
int32_t KeltridTarget(const TSynthCardXSPSynth& card, const std::string& name) {
  for (size_t i = 0; i < card.VMod.size(); ++i)
    if (card.VMod[i].Name == name) return static_cast<int32_t>(i);
  return -1;
}

// ---- layout ----------------------------------------------------------------------------------

TEST(Keltrid, BlocksSitWhereTheLayoutSays) {
  xsptest::TRig r(kKeltridUnit);
  auto& k = Keltrid(r);
  EXPECT_EQ(k.ParamCount(), 1665);
  EXPECT_EQ(k.DisplayName, "Keltrid V 1.02");
  struct TKindAt {
    int32_t Kind, Index;
  };
  // Entries with an offset pin the far end of a block. For example kLfoExtras at 147 and
  // kLfoExtras + 14 at 161 together show a run of fifteen with no gap or overlap. XspParam maps a
  // kind to the card's own index, so moving a block changes the second number here and not the
  // first.
  for (const TKindAt& c : {TKindAt{kGain, 10}, {kBendRange, 16}, {kEnv1Attack, 17}, {kEnv2Release, 24},
                           {kFilter1, 37}, {kFilter2 + 9, 56}, {kLfo1, 57}, {kShapeOn, 69}, {kPmMethod, 73},
                           {kAmpEnv1, 104}, {kAmpEnv2, 105}, {kEnv1DB, 136}, {kEnv2DB, 137}, {kEnv1ScaleBy, 138},
                           {kEnv2ScaleBy, 139}, {kEnv2Delay, 140}, {kEnv1ScaleTo, 141}, {kEnv2ScaleTo, 142},
                           {kLfoExtras, 147}, {kLfoExtras + 14, 161}, {kFilter1Page2, 162}, {kFilter2Page2 + 9, 181},
                           {kRShapeAmount, 182}, {kShapeLink, 185}, {kMatrixRowsOn, 186}, {kMatrixReserved + 14, 252},
                           {kEnv1Speed, 683}, {kEnv2Speed, 684}, {kKeyVol, 728}, {kVelSpd, 730}, {kSoftPedal, 731},
                           {kXFade, 734}, {kHold2, 737}, {kPortaVel, 743}})
    EXPECT_EQ(k.XspParam(c.Kind), c.Index) << c.Kind;
  // Kinds the card does not place stay unmapped.
  for (int32_t kind = kStage1Kinds; kind < kKindCount; kind += 97) EXPECT_EQ(k.XspParam(kind), -1) << kind;
  // Here too -1 means that there is no such parameter: the first two slots have none, and the
  // third sits at 777.
  EXPECT_EQ(k.OscEnvParam(0), -1);
  EXPECT_EQ(k.OscEnvParam(1), -1);
  EXPECT_EQ(k.OscEnvParam(2), 777);
  EXPECT_EQ(k.VModParam(1, 0), 779);
  EXPECT_EQ(k.VModParam(2, 0), 794);
  // Chain slots do not sit at one fixed distance from their indices: slot 0 is 391 further on,
  // slot 292 is 413 and slot 315 is 417. Three points are therefore checked, where the kind
  // parameters below keep the distance 809 at both points tested (0 to 809, 487 to 1296).
  EXPECT_EQ(k.ChainParam(0), 391);
  EXPECT_EQ(k.ChainParam(292), 705);
  EXPECT_EQ(k.ChainParam(315), 732);
  EXPECT_EQ(k.KindParam(0), 809);
  EXPECT_EQ(k.KindParam(487), 1296);
  EXPECT_EQ(k.Descriptor(106).ShortName, "Mod1.1Amt");
  EXPECT_EQ(k.Descriptor(121).ShortName, "Mod2.1Env2");
  EXPECT_EQ(k.Descriptor(129).ShortName, "Mod2LFO3");
  EXPECT_EQ(k.Descriptor(735).ShortName, "KeyToFM");
  EXPECT_EQ(k.Descriptor(745).ShortName, "Osc2VModX");
  EXPECT_EQ(k.Descriptor(760).ShortName, "Reserved");
  // This default of -250 is what the KeyToFM test relies on for its expected factors.
  EXPECT_EQ(k.GetParamInt(735), -250);
}

TEST(Keltrid, TargetsNameTheirParameters) {
  xsptest::TRig r(kKeltridUnit);
  auto& k = Keltrid(r);
  // The size is asserted, not just expected, because back() at the end of this test needs a list
  // that is not empty. With the last name it also pins the list's extent: matrix rows refer to
  // targets by position, so an entry inserted in the middle would shift the meaning of those after
  // it.
  ASSERT_EQ(k.VMod.size(), 111u);
  struct TNamed {
    const char* Name;
    int32_t Index;
  };
  for (const TNamed& t : {TNamed{"Tune", 11}, {"Osc2Scale", 145}, {"RF1t1-B", 165}, {"RShapeA", 182},
                          {"M3ENV2", 117}, {"2MLFO3", 129}, {"MAXPHASE", 134}, {"PHASEDIFF", 135},
                          {"Seq2StepLevel", 341}, {"Env2Delay", 140}, {"XFade", 734}, {"FM-Amt", 736}}) {
    const int32_t entry = KeltridTarget(k, t.Name);
    // A missing name must stop the test here, because -1 cast to size_t would index far past the
    // end of VMod.
    ASSERT_GE(entry, 0) << t.Name;
    EXPECT_EQ(k.VMod[static_cast<size_t>(entry)].Index, t.Index) << t.Name;
  }
  EXPECT_EQ(k.VMod.back().Name, "FM-Amt");
}

// ---- the card's values -----------------------------------------------------------------------

TEST(Keltrid, PhaseLimitsAreStoredInCycles) {
  struct TCase {
    int32_t Index, Value;
    double Expected;
  };
  xsptest::TRig r(kKeltridUnit);
  auto& k = Keltrid(r);
  EXPECT_EQ(k.MaxPhase, 1.0);
  EXPECT_EQ(k.PhaseDiff, 1.0);
  // Values are hundredths of a cycle, so 100 gives 1.0 and 200 gives 2.0. The settings 320 and 640
  // are special: they yield pi and 2 pi, not 3.2 and 6.4. MaxPhase is set to 320 before it goes
  // back to 100, so the last cases also show that the stored value follows a change.
  for (const TCase& c : {TCase{TKeltrid::kMaxPhase, 320, 3.1415927},
                         {TKeltrid::kPhaseDiff, 640, 6.2831855},
                         {TKeltrid::kMaxPhase, 100, 1.0},
                         {TKeltrid::kPhaseDiff, 100, 1.0},
                         {TKeltrid::kPhaseDiff, 200, 2.0}}) {
    r.Set(c.Index, c.Value);
    EXPECT_NEAR(c.Index == TKeltrid::kMaxPhase ? k.MaxPhase : k.PhaseDiff, c.Expected, 1e-6) << c.Value;
  }
}

TEST(Keltrid, KeyToFMScalesTheIndexAroundNote60) {
  xsptest::TRig r(kKeltridUnit);
  auto& k = Keltrid(r);
  struct TCase {
    int32_t Key;
    double Factor;
  };
  // At the default of -250 the factors fit 1 + (key - 60) / 60 x -0.25: key 0 gives 1.25, key 60
  // leaves the index alone and key 120 gives 0.75.
  for (const TCase& c : {TCase{0, 1.25}, {60, 1.0}, {120, 0.75}}) EXPECT_NEAR(k.KeyFactor(c.Key), c.Factor, 1e-12);
}

// ---- the phase ---------------------------------------------------------------------------------

TEST(KeltridPhase, OneSubtractionWhereOneSuffices) {
  struct TCase {
    double Phase, Step, W, Q, Expected;
  };
  // W is the limit at which the phase wraps and Q the amount taken off. The first case stays below
  // W and is only advanced. In the third, 3.1 + 0.05 = 3.15 passes pi and loses 2.0, leaving 1.15.
  // In the last, 1.01 loses only 0.5, so a wrap with Q below W does not return to near zero.
  for (const TCase& c : {TCase{0.5, 0.01, 1.0, 1.0, 0.51}, {0.995, 0.01, 1.0, 1.0, 0.005},
                         {3.1, 0.05, 3.1415927, 2.0, 1.15}, {0.99, 0.02, 1.0, 0.5, 0.51}}) {
    EXPECT_NEAR(TKeltrid::AdvancePhase(c.Phase, c.Step, c.W, c.Q), c.Expected, 1e-12) << c.Phase;
  }
}

TEST(KeltridPhase, StepsLongerThanTheWrapStayBelowTheLimit) {
  // A step several times Q: the phase still ends below W and at or above W - Q.
  double p = 0.0;
  for (int i = 0; i < 100000; ++i) {
    // The step is 370 times Q, so one subtraction per call would let the phase grow by 0.369 each
    // time. The phase has to end in the last Q below W, here between 0.049 and 0.05. The 1e-12 in
    // the lower bound allows for rounding.
    p = TKeltrid::AdvancePhase(p, 0.37, 0.05, 0.001);
    ASSERT_LT(p, 0.05);
    ASSERT_GE(p, 0.05 - 0.001 - 1e-12);
  }
}

// Equal MaxPhase and PhaseDiff of 2: the step doubles (an octave through the
// wave) while the phase wraps once per note period.
TEST(KeltridPhase, PhaseDiffTwoRunsAnOctaveUpAndWrapsEveryPeriod) {
  // Plays A4 for 441 samples, which is 10 ms, with both limits at the same setting, and returns
  // the phase step that the first oscillator then uses. Each call makes its own rig, so the two
  // measurements share no state.
  const auto step = [](int32_t limit) {
    xsptest::TRig r(kKeltridUnit);
    auto& k = Keltrid(r);
    r.Set(TKeltrid::kMaxPhase, limit);
    r.Set(TKeltrid::kPhaseDiff, limit);
    r.Note(69);
    std::vector<double> l;
    r.Render(441, l);
    const TKeltridVoice* v = SoundingVoice(k);
    // An ASSERT returns void and cannot be used in a lambda that returns a double. The check
    // therefore only records the failure, and the next line keeps the null pointer from being
    // read.
    EXPECT_NE(v, nullptr);
    return v ? v->OscPhaseStep[0] : 0.0;
  };
  const double plain = step(100), up = step(200);
  // A factor of 0.002 either way is about 3.5 cents.
  EXPECT_NEAR(plain, 440.0 / 44100.0, 440.0 / 44100.0 * 0.002);
  EXPECT_NEAR(up / plain, 2.0, 0.004);
  double p = 0.0;
  int wraps = 0;
  for (int i = 0; i < 44100; ++i) {
    const double next = TKeltrid::AdvancePhase(p, up, 2.0, 2.0);
    // The phase only falls when it wraps, so falls count wraps. With a step of about 0.01995 and
    // 2.0 taken off each time, 44100 samples make 44100 x 0.01995 / 2, or about 440 wraps: the
    // note's own frequency although the step has doubled.
    if (next < p) ++wraps;
    p = next;
  }
  EXPECT_NEAR(wraps, 440, 1);
}

TEST(KeltridPhase, WithoutDepthsEachOscillatorReadsItsWaveAtPhaseZero) {
  xsptest::TRig r(kKeltridUnit);
  // All six depths must be 0, as one left at its default could still move the read point and turn
  // the constant into a wave.
  for (int32_t i = TKeltrid::kModAmt; i < TKeltrid::kModAmt + 6; ++i) r.Set(i, 0);
  r.Set(29, 5);  // square: +1 at phase 0
  r.Set(30, 5);
  r.Note(60);
  std::vector<double> l, right;
  r.Render(4410, l, &right);
  // A constant of one sign: the output never crosses zero.
  double lo = 1e9, hi = -1e9;
  // The first 10 ms are skipped because a single sample of exactly 0 at the note's start would
  // fail the check on lo.
  for (size_t i = 441; i < l.size(); ++i) {
    lo = std::min(lo, l[i]);
    hi = std::max(hi, l[i]);
  }
  EXPECT_GT(lo, 0.0);
  EXPECT_GT(hi, 0.01);
}

// ---- the ten minutes ----------------------------------------------------------------------------

// Energy in octave bands of one second (1024-point transforms, half
// overlapped, averaged over the second).
std::vector<double> BandEnergies(const std::vector<double>& x, size_t from, int32_t rate) {
  constexpr size_t kN = 1024;
  std::vector<double> power(kN / 2, 0.0);
  std::vector<std::complex<double>> a(kN);
  // Windows advance by 512 samples and only whole ones are used, 85 of them at 44100. The caller
  // must supply at least from + rate samples, since x is read without a bounds check.
  for (size_t start = from; start + kN <= from + static_cast<size_t>(rate); start += kN / 2) {
    for (size_t i = 0; i < kN; ++i) {
      // Hann window: it fades both ends of the slice to zero, so partials between bins leak less
      // into distant bands.
      const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / kN);
      a[i] = x[start + i] * w;
    }
    // Puts the samples in bit-reversed order, which the in-place passes below need. j counts
    // upwards with its bits mirrored, so i = 1 pairs with j = 512. Swapping only when i < j keeps
    // a pair from being swapped back.
    for (size_t i = 1, j = 0; i < kN; ++i) {
      size_t bit = kN >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(a[i], a[j]);
    }
    // Radix-2 passes join transforms of half the length into ones of length len. The factor w
    // starts again at 1 for each group, which also stops its rounding error from building up
    // across groups.
    for (size_t len = 2; len <= kN; len <<= 1) {
      const std::complex<double> wl = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
      for (size_t i = 0; i < kN; i += len) {
        std::complex<double> w = 1.0;
        for (size_t j = 0; j < len / 2; ++j, w *= wl) {
          const std::complex<double> u = a[i + j], t = a[i + j + len / 2] * w;
          a[i + j] = u + t;
          a[i + j + len / 2] = u - t;
        }
      }
    }
    // The input is real, so the upper half of the bins mirrors the lower and is left out.
    for (size_t b = 0; b < kN / 2; ++b) power[b] += std::norm(a[b]);
  }
  std::vector<double> bands;
  // Bands double from 100 Hz, which gives eight at 44100. The first covers bins 2 and 3, since 100
  // x 1024 / 44100 = 2.3 and 200 Hz gives 4.6. One band's hi is the next one's lo, so no bin
  // counts twice, and the last band, 297 up to 594, is cut off at bin 512.
  for (double f = 100.0; f < rate / 2.0; f *= 2.0) {
    const size_t lo = static_cast<size_t>(f * kN / rate), hi = static_cast<size_t>(2.0 * f * kN / rate);
    double e = 0.0;
    for (size_t b = lo; b < hi && b < power.size(); ++b) e += power[b];
    bands.push_back(e);
  }
  return bands;
}

// A wrap limit driven to -2 (the limit at -1 x its setting) through two
// matrix rows of velocity x -1; velocity 127 is 1.
xsptest::TRig& DriveLimit(xsptest::TRig& r, const char* target) {
  auto& k = Keltrid(r);
  r.Set(k.XspParam(kMatrixRowsOn), 1);
  for (int32_t row = 0; row < 2; ++row) {
    r.Set(k.XspParam(kMatrixSource + row), 6);
    r.Set(k.XspParam(kMatrixAmount + row), -1000);
    // The target is stored as a position in VMod. Both rows aim at the same one, so their two
    // contributions of -1 add up to -2.
    r.Set(k.XspParam(kMatrixTarget + row), KeltridTarget(k, target));
  }
  r.Set(TKeltrid::kMaxPhase, 250);
  r.Set(TKeltrid::kPhaseDiff, 180);
  r.Set(29, 0);  // saw
  // The note comes last, so it starts with both rows and both limits already in place.
  r.Note(57);
  return r;
}

// MaxPhase modulated to -2 for ten minutes: every step is at or above the
// limit; the phase stays within one PhaseDiff of it and the last second
// sounds as the first.
TEST(KeltridPhase, MaxPhaseDrivenToMinusTwoForTenMinutesKeepsTheSpectrum) {
  constexpr int32_t kRate = 44100;
  xsptest::TRig r(kKeltridUnit, kRate, 200);
  auto& k = Keltrid(DriveLimit(r, "MAXPHASE"));
  std::vector<double> first, last, scratch;
  r.Render(kRate / 5, scratch);  // past the envelope's attack
  r.Render(kRate, first);
  {
    TKeltridVoice* v = SoundingVoice(k);
    ASSERT_NE(v, nullptr);
    // M belongs to the card and not to a voice, so it is filled for this voice just before it is
    // read, under the audio lock. The enclosing braces release the lock before rendering goes on.
    TAudioLockGuard lock;
    k.VoiceModulate(*v, *v);
    EXPECT_NEAR(k.M[static_cast<size_t>(TKeltrid::kMaxPhase)], -2.0, 1e-6);
  }
  // These 598 seconds, with the fifth of a second before, the first second and the last one, make
  // 600.2 seconds in all.
  for (int s = 1; s < 599; ++s) {
    scratch.clear();
    r.Render(kRate, scratch);
  }
  r.Render(kRate, last);
  const TKeltridVoice* v = SoundingVoice(k);
  ASSERT_NE(v, nullptr);
  // The comparison is exact because the limit has to rest on its floor and not merely near it. The
  // phase may then be negative: it is only bound to stay within one WrapBy below WrapAt.
  EXPECT_EQ(v->WrapAt, TKeltrid::kMinWrap);
  for (double p : v->OscPhase) {
    EXPECT_LT(p, v->WrapAt);
    EXPECT_GE(p, v->WrapAt - v->WrapBy);
  }
  for (double x : last) ASSERT_TRUE(std::isfinite(x));
  const std::vector<double> a = BandEnergies(first, 0, kRate), b = BandEnergies(last, 0, kRate);
  double loudest = 0.0;
  for (double e : a) loudest = std::max(loudest, e);
  // Silence in the first second would leave nothing to compare, so the test stops here.
  ASSERT_GT(loudest, 0.0);
  for (size_t i = 0; i < a.size(); ++i) {
    // In bands this faint a ratio would compare little more than residue. The others may differ by
    // at most 1 dB.
    if (a[i] < loudest * 1e-6) continue;  // 60 dB below the loudest band
    EXPECT_NEAR(10.0 * std::log10(b[i] / a[i]), 0.0, 1.0) << "band " << i;
  }
}

// PhaseDiff modulated to -2: the wrap by 0.001 keeps the phase just under the limit.
TEST(KeltridPhase, PhaseDiffDrivenToMinusTwoKeepsThePhaseUnderTheLimit) {
  xsptest::TRig r(kKeltridUnit, 44100, 100);
  auto& k = Keltrid(DriveLimit(r, "PHASEDIFF"));
  std::vector<double> l;
  r.Render(10 * 44100, l);
  for (double x : l) ASSERT_TRUE(std::isfinite(x));
  const TKeltridVoice* v = SoundingVoice(k);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->WrapBy, TKeltrid::kMinWrap);
  for (double p : v->OscPhase) {
    EXPECT_LT(p, v->WrapAt);
    // The phase climbs to the limit once and then stays in a window only 0.001 wide below it. Many
    // small subtractions add rounding, hence the extra 1e-12.
    EXPECT_GE(p, v->WrapAt - TKeltrid::kMinWrap - 1e-12);
  }
}

// ---- blocks, programs, robustness -------------------------------------------------------------------

std::vector<double> KeltridChord(int32_t blockMs) {
  xsptest::TRig r(kKeltridUnit, 44100, blockMs);
  r.Set(TKeltrid::kMaxPhase, 250);
  r.Set(TKeltrid::kPhaseDiff, 150);
  r.Set(TKeltrid::kAbs2, 0);
  r.Set(TKeltrid::kModLfo, 700);
  for (int key : {48, 64, 71}) r.Note(key, 110);
  std::vector<double> l, right;
  // 7040 samples are 160 blocks of 44 or 40 blocks of 176, so both block lengths end on a block
  // boundary and give results of equal size. The right channel is appended to the left, so one
  // comparison covers both.
  r.Render(160 * 44, l, &right);
  l.insert(l.end(), right.begin(), right.end());
  return l;
}

TEST(KeltridSound, FourMillisecondBlocksEqualOneMillisecondBlocks) {
  const std::vector<double> one = KeltridChord(1), four = KeltridChord(4);
  ASSERT_EQ(one.size(), four.size());
  double worst = 0.0, peak = 0.0;
  for (size_t i = 0; i < one.size(); ++i) {
    worst = std::max(worst, std::fabs(one[i] - four[i]));
    peak = std::max(peak, std::fabs(one[i]));
  }
  // The limit allows for rounding only: an LFO value held for a whole four-millisecond block would
  // exceed it. The check on the peak keeps two silent renders from passing as equal.
  EXPECT_LT(worst, 1e-9);
  EXPECT_GT(peak, 0.01);
}

TEST(KeltridPrograms, SaveLoadSaveIsByteIdentical) {
  const auto [first, second] = xsptest::RoundTrip(kKeltridUnit);
  EXPECT_EQ(first, second);
}

class KeltridConversions : public ::testing::TestWithParam<int32_t> {};

TEST_P(KeltridConversions, OlderProgramsConvert) {
  const int32_t version = GetParam();
  xsptest::TRig r(kKeltridUnit);
  auto& k = Keltrid(r);
  const int32_t p = k.GetCurrentProgram();
  r.Set(737, 5);
  const int32_t tail = k.ParamCount() - 1;
  // The last index is 1664, so this sets 1624. Converting from version 18 has to bring the 1 to
  // 1664.
  r.Set(tail - 40, 1);  // moved up by 40 before version 19
  r.Set(TKeltrid::kRoot1, 2);
  r.Set(TKeltrid::kRoot2, 70);
  r.Set(TKeltrid::kKeyToFM, 400);
  r.Set(TKeltrid::kVModX1, 40);
  r.Set(TKeltrid::kModAmt, 300);
  // Converts the stored program as if it had been saved by the given version, so the settings
  // above must already be in place.
  k.UpdateDependentParams(p, version);
  // (Before version 12 the step layers reset that far region themselves.)
  if (version < 19 && version >= 12) {
    EXPECT_EQ(k.GetProgramParamInt(p, tail), 1);
  }
  if (version < 19) {
    EXPECT_EQ(k.GetProgramParamInt(p, 737), KindRow(kHold2).Default);
  } else {
    EXPECT_EQ(k.GetProgramParamInt(p, 737), 5);
  }
  EXPECT_EQ(k.GetProgramParamInt(p, TKeltrid::kRoot1), version < 5 ? 0 : 2);
  EXPECT_EQ(k.GetProgramParamInt(p, TKeltrid::kRoot2), version < 5 ? 66 : 70);
  EXPECT_EQ(k.GetProgramParamInt(p, TKeltrid::kKeyToFM), version < 12 ? 0 : 400);
  EXPECT_EQ(k.GetProgramParamInt(p, TKeltrid::kVModX1), version < 26 ? 100 : 40);
  // No conversion tested here touches this amount. It shows that values outside the converted ones
  // survive.
  EXPECT_EQ(k.GetProgramParamInt(p, TKeltrid::kModAmt), 300);
}

// 4, 11, 18 and 25 are the last versions before the changes at 5, 12, 19 and 26. 26 is the first
// with all of them, and 27 lies beyond.
INSTANTIATE_TEST_SUITE_P(Versions, KeltridConversions, ::testing::Values(4, 11, 18, 25, 26, 27));

TEST(KeltridPrograms, GroupResetsRestoreTheirParameters) {
  xsptest::TRig r(kKeltridUnit);
  auto& k = Keltrid(r);
  const std::vector<int32_t> oscillators = {25, 30, 36, 74, 103, 143, 146, 734};
  const std::vector<int32_t> modulators = {106, 118, 129, 130, 134, 135};
  // One above the minimum has to differ from the default for each index listed, or the EXPECT_NE
  // below would fail. Keep that in mind when adding an index.
  for (int32_t i : oscillators) r.Set(i, k.Descriptor(i).MinValue + 1);
  for (int32_t i : modulators) r.Set(i, k.Descriptor(i).MinValue + 1);
  xsptest::TRig fresh(kKeltridUnit);
  // Group 4 is reset first, while the oscillator values are still changed, so the checks show both
  // that it restores its own parameters and that it leaves the other group alone.
  k.ResetParamGroup(4);
  for (int32_t i : modulators) EXPECT_EQ(k.GetParamInt(i), fresh.Made->GetParamInt(i)) << i;
  for (int32_t i : oscillators) EXPECT_NE(k.GetParamInt(i), fresh.Made->GetParamInt(i)) << i;
  k.ResetParamGroup(0);
  for (int32_t i : oscillators) EXPECT_EQ(k.GetParamInt(i), fresh.Made->GetParamInt(i)) << i;
  // MaxPhase is derived from its parameter, so this shows that a reset refreshes the derived value
  // as well as the stored one.
  EXPECT_EQ(k.MaxPhase, 1.0);
}

// Every parameter changed on the audio thread while a chord plays: the
// checking build aborts on any allocation there.
TEST(KeltridRealTime, EveryParameterAsAutomationAllocatesNothing) {
  for (double x : xsptest::AutomateEveryParameter(kKeltridUnit, 5)) ASSERT_TRUE(std::isfinite(x));
}

TEST(KeltridRobustness, RandomParameterWalksStayFiniteAndBelow24dBFS) {
  for (int32_t rate : {44100, 48000, 96000}) {
    xsptest::TRig r(kKeltridUnit, rate);
    auto& k = Keltrid(r);
    std::vector<int32_t> params;
    for (int32_t i = 11; i < 253; ++i)
      if (i != k.XspParam(kVoices)) params.push_back(i);
    for (int32_t i = 728; i < 809; ++i)
      if (k.ChainParam(315) != i && k.ChainParam(316) != i) params.push_back(i);
    for (int key : {48, 60, 67, 72}) r.Note(key);
    // Ten seconds.
    const double peak = xsptest::RandomWalkPeak(r, params, static_cast<uint32_t>(rate) + 3u, 500);
    // 24 dB above full scale is 10^(24/20), or about 15.85.
    EXPECT_LT(peak, 15.85) << rate;
  }
}

// ---- random patches ---------------------------------------------------------------------------------

std::vector<double> PatchAfter(const char* unit, uint32_t seed, int32_t callerValue) {
  xsptest::TRig r(unit);
  TSynthCardXSPSynth& k = *dynamic_cast<TSynthCardXSPSynth*>(r.Made.get());
  // The seed goes in before the patch is generated, so equal seeds can give equal patches. The
  // values are returned by parameter index and can be compared directly with those of a fresh
  // card.
  k.PatchRandom.Seed(seed);
  TRandomizerSettings s;
  s.SectionKind = 0;
  s.EnvelopeKindA = s.EnvelopeKindB = 0;
  s.EnvelopeTimeKind = 1;
  s.PFrequency = s.PAmount = s.POffset = s.PBalance = s.PSelectors = 1;
  s.CallerValue = callerValue;
  k.GeneratePreset(s);
  std::vector<double> values;
  for (int32_t i = 0; i < k.ParamCount(); ++i) values.push_back(k.GetParamValue(i));
  return values;
}

TEST(XspRandomPatches, TheCardsGeneratorAloneDecidesThePatch) {
  for (const char* unit : {kKeltridUnit, "Sorvane2", "InstrXDegreeSynth3"}) {
    // A copy of the generator's whole state. Comparing it afterwards reveals even a single draw,
    // which would make patches depend on whatever else used that generator.
    const std::mt19937 before = ProgramRandom();
    const std::vector<double> a = PatchAfter(unit, 17, 0), b = PatchAfter(unit, 17, 0), c = PatchAfter(unit, 18, 0);
    EXPECT_EQ(a, b) << unit;
    EXPECT_NE(a, c) << unit;
    EXPECT_TRUE(before == ProgramRandom()) << unit << ": the program-wide generator was drawn from";
    xsptest::TRig fresh(unit);
    int32_t changed = 0;
    for (int32_t i = 0; i < fresh.Made->ParamCount(); ++i) changed += a[static_cast<size_t>(i)] != fresh.Made->GetParamValue(i);
    EXPECT_GT(changed, 5) << unit;
  }
}

TEST(KeltridRandomPatch, BasicRequestsLeaveTheModulatorsAlone) {
  xsptest::TRig fresh(kKeltridUnit);
  for (uint32_t seed : {1u, 2u, 3u}) {
    const std::vector<double> basic = PatchAfter(kKeltridUnit, seed, -1), full = PatchAfter(kKeltridUnit, seed, 0);
    int32_t moved = 0;
    for (int32_t i = TKeltrid::kModAmt; i <= TKeltrid::kPhaseDiff; ++i) {
      EXPECT_EQ(basic[static_cast<size_t>(i)], fresh.Made->GetParamValue(i)) << i;
      moved += full[static_cast<size_t>(i)] != fresh.Made->GetParamValue(i);
    }
    EXPECT_GE(moved, 6) << seed;  // the six amounts always move
    // Indices 17 to 24 run from kEnv1Attack to kEnv2Release. They must all move, so a basic
    // request that changed nothing would not pass.
    for (int32_t i = 17; i <= 24; ++i) EXPECT_NE(basic[static_cast<size_t>(i)], fresh.Made->GetParamValue(i)) << i;
  }
}

}  // namespace

namespace {

// The stages against the plain formula: w := w x sin(2 pi w) x k, |..| when absolute.
TEST(KeltridPhase, StagesFollowTheSineFormula) {
  const double k[3] = {1.7, -0.6, 2.4};
  for (bool absolute : {false, true})
    for (double w : {0.0, 0.013, 0.25, 0.61, 0.999, 1.37, 3.1, -0.4, 2.5}) {
      double expected = w;
      for (double d : k) {
        // The constant is 2 pi rounded to float, about 1.7e-7 too large. At w = 3.1 that shifts
        // the argument by about 5e-7, more than the tolerance, so an exact 2 pi is no drop-in
        // replacement. Example: w = 0.25 gives 0.25 x 1 x 1.7 = 0.425, then 0.425 x 0.454 x -0.6 =
        // -0.116, or +0.116 when absolute.
        const double s = std::sin(static_cast<double>(6.2831855f) * expected) * d;
        expected *= absolute ? std::fabs(s) : s;
      }
      EXPECT_NEAR(TKeltrid::DistortPhase(w, k, absolute), expected, 1e-8 * (1.0 + std::fabs(expected)))
          << w << " " << absolute;
    }
}

// At its defaults the bent phases leave no DC, and a chord at full velocity
// stays below full scale.
TEST(KeltridSound, DefaultsSoundAtSaneLevels) { ownvoice::ExpectSaneLevels("KeltridA"); }

}  // namespace

namespace {

// A moderate touch is heard on every key: the velocity is followed by the
// layer's mix, not a third time by the card's own gain (velocity 64 sounded
// 20 dB under 127, -50 dBFS at key 84).
TEST(KeltridSound, ModerateTouchIsHeardAndQuieterThanAFullOne) {
  xsptest::TRig r(kKeltridUnit);
  const auto halfSecondDb = [&](int key, int velocity) {
    std::vector<double> l, rest;
    r.Note(key, velocity);
    r.Render(22050, l);
    r.Note(key, 0);
    // Velocity 0 ends the note, and a further second is rendered so that its tail does not add to
    // the next measurement on the same card. The 1e-30 keeps the logarithm finite on silence.
    r.Render(44100, rest);
    return 20 * std::log10(monotest::Rms(l) + 1e-30);
  };
  for (int key : {36, 60, 84}) {
    const double soft = halfSecondDb(key, 64), loud = halfSecondDb(key, 127);
    EXPECT_GT(soft, -45.0) << "key " << key;
    EXPECT_GT(loud - soft, 1.0) << "key " << key;
  }
}

}  // namespace

namespace {

// The top of the range at the default program: the bent phases' partials past
// half the rate folded back between the harmonics (-45 dB above 16 kHz at
// C7), and the depth hold that kept the rest in band left a moderate touch
// at -47 dBFS over its first half second.
TEST(KeltridSound, TopKeysSpeakWithoutFoldedPartials) {
  struct TCase {
    int Key, Velocity;
  };
  for (const TCase c : {TCase{90, 64}, TCase{96, 64}, TCase{90, 100}, TCase{96, 100}}) {
    // Each case gets a new card, so no earlier note's tail enters the measurement.
    ownvoice::TRig r(kKeltridUnit);
    r.On(c.Key, c.Velocity);
    std::vector<double> l, right;
    l = r.Run(600, &right);
    for (size_t i = 0; i < l.size(); ++i) l[i] = 0.5 * (l[i] + right[i]);  // the mix of both sides
    const auto at = [&](double s) { return l.begin() + static_cast<std::ptrdiff_t>(s * 44100); };
    const double first = 20 * std::log10(monotest::Rms(std::vector<double>(l.begin(), at(0.5))) + 1e-30);
    const double f0 = 440.0 * std::pow(2.0, (c.Key - 69) / 12.0);
    // The slice starts after 150 ms, past the onset, whose own spread spectrum would count as
    // non-harmonic. It ends at sample 14807, well within the 600 ms rendered. For key 96, f0 is
    // 2093 Hz.
    const double hf = audition::NonHarmonicHfDb(std::vector<double>(at(0.15), at(0.15) + 8192), f0);
    EXPECT_GT(first, -45.0) << "key " << c.Key << " velocity " << c.Velocity;
    EXPECT_LT(hf, -50.0) << "key " << c.Key << " velocity " << c.Velocity;
  }
}

}  // namespace
