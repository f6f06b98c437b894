/*
 * Checks a plucked string's pitch, damping, length limits, state copying and placement of the
 * fundamental against values worked out in the tests. A rig owns the rate context and a string
 * with seeded generators. The usual path is to request a length, set a pitch, pluck to fill the
 * delay line and then render in slices of one millisecond. Between those steps the tests read the
 * string's public positions, increments and line, so the order of the calls matters as much as the
 * sound.
 */
#include "synthesis/DSPPluckedString.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "dsp/oscillators/NoiseOscillators.h"
#include "synthesis/SynthesisTestSupport.h"

namespace {

constexpr int32_t kDSPPluckedStringRate = 44100;

// The string is given the address of Ctx, so Ctx is declared first: members are destroyed in
// reverse order, and the context outlives the string.
struct TStringRig {
  TDSPRateContext Ctx;
  std::unique_ptr<TDSPPluckedString> S = std::make_unique<TDSPPluckedString>();
  explicit TStringRig(int32_t length = 256, int32_t rate = kDSPPluckedStringRate) {
    // The integer division drops the fraction: 44100 / 1000 gives slices of 44 samples, so 1000
    // slices are 44000 samples, a little less than a second.
    UpdateRateContext(Ctx, rate, rate / 1000);
    S->SetRateContext(&Ctx);
    // Noise: the two taps read the line in opposite directions, so an odd
    // wave (a saw, a sine) would largely cancel itself.
    S->Exciter.SetWave(kWaveNoise);
    // Seeding makes the burst repeatable. The cast yields null when the inner oscillator is of
    // another type, and the seed is then skipped.
    if (auto* noise = dynamic_cast<TNoiseOsc1*>(S->Exciter.InnerOscillator())) noise->Rng.Seed(77);
    S->StringGain = 0.5;
    S->RequestedLength = length;
    S->SeedRandom(1234);
  }
  // ProcessBuffer takes a bare pointer and fills one slice, so the buffer must hold SamplesPerMs
  // values. Successive calls continue the same note.
  std::vector<double> Render(int slices) {
    std::vector<double> out, slice(static_cast<size_t>(Ctx.SamplesPerMs));
    for (int i = 0; i < slices; ++i) {
      S->ProcessBuffer(slice.data());
      out.insert(out.end(), slice.begin(), slice.end());
    }
    return out;
  }
};

}  // namespace

TEST(PluckedString, Note57SoundsAt220HzAndDecays) {
  TStringRig rig;
  rig.S->SetPitch(57.0, 0.0);
  rig.S->Pluck();
  const std::vector<double> y = rig.Render(2000);
  ASSERT_TRUE(synthtest::AllFinite(y));
  // Skips the first 10 ms (441 samples) and takes 8192 samples, about 41 periods of 220 Hz.
  const std::vector<double> head(y.begin() + 441, y.begin() + 441 + 8192);
  // The search starts at 150 Hz so that 110 Hz, which also repeats at two periods, cannot be
  // picked. The tolerance of 2.2 Hz is 1 percent.
  EXPECT_NEAR(synthtest::PitchByAutocorrelation(head, kDSPPluckedStringRate, 150.0, 500.0), 220.0, 2.2);
  // The damping leaves the lowest partials: the tail is well below the attack.
  const double early = synthtest::Rms(y, 0, 2205), late = synthtest::Rms(y, y.size() - 11025, y.size());
  EXPECT_GT(early, 0.1);
  EXPECT_LT(late, 0.5 * early);
}

TEST(PluckedString, ShorterLengthMidNoteWrapsThePositions) {
  // A long line, played until the write position is far along, then a pitch
  // change that applies a much shorter length.
  TStringRig rig(1000);
  rig.S->SetPitch(45.0, 0.1);
  rig.S->Pluck();
  rig.Render(15);  // 660 samples
  // Guards the premise: the write position must lie beyond the new length of 200, or there would
  // be nothing to wrap.
  ASSERT_GT(rig.S->WritePos, 300);
  rig.S->RequestedLength = 200;
  rig.S->SetPitch(57.0, 0.1);
  // The new length is applied by SetPitch itself, without another pluck. The three positions must
  // be back inside the line at once, before a sample is read through them.
  EXPECT_EQ(rig.S->Length, 200);
  EXPECT_LT(rig.S->WritePos, 200);
  EXPECT_GE(rig.S->Tap1Pos, 0.0);
  EXPECT_LT(rig.S->Tap1Pos, 200.0);
  EXPECT_GE(rig.S->Tap2Pos, 0.0);
  EXPECT_LT(rig.S->Tap2Pos, 200.0);
  const std::vector<double> y = rig.Render(500);
  EXPECT_TRUE(synthtest::AllFinite(y));
  EXPECT_LT(rig.S->WritePos, 200);
}

struct TLengthCase {
  int32_t Requested;
  int32_t Applied;
};

class PluckedLengths : public ::testing::TestWithParam<TLengthCase> {};

// An out-of-range request is clamped, not refused: -7 and 1 become 4, and 100000 becomes 6000. The
// limits themselves pass unchanged.
TEST_P(PluckedLengths, AreHeldTo4Through6000) {
  TStringRig rig(GetParam().Requested);
  rig.S->SetPitch(60.0, 0.0);
  rig.S->Pluck();
  EXPECT_EQ(rig.S->Length, GetParam().Applied);
  EXPECT_TRUE(synthtest::AllFinite(rig.Render(50)));
}

INSTANTIATE_TEST_SUITE_P(Table, PluckedLengths,
                         ::testing::Values(TLengthCase{-7, 4}, TLengthCase{1, 4}, TLengthCase{4, 4},
                                           TLengthCase{300, 300}, TLengthCase{6000, 6000},
                                           TLengthCase{100000, 6000}));

struct TDetuneCase {
  double Note, Detune, Tap2Note;
};

class PluckedDetune : public ::testing::TestWithParam<TDetuneCase> {};

// The limit of 0 to 120 applies to the sum of note and detune: 100 + 30 = 130 reads at 120, and 5
// - 12 = -7 reads at 0. Tap 1 keeps the plain note.
TEST_P(PluckedDetune, Tap2ReadsAtTheClampedNote) {
  const TDetuneCase c = GetParam();
  TStringRig rig;
  rig.S->Pluck();
  rig.S->SetPitch(c.Note, c.Detune);
  EXPECT_DOUBLE_EQ(rig.S->Tap1Inc, NoteRatioForFreq(kDSPPluckedStringRate, c.Note, 256));
  // The minus sign is the direction: tap 2 runs backwards through the line. The 256 is the rig's
  // default length.
  EXPECT_DOUBLE_EQ(rig.S->Tap2Inc, -NoteRatioForFreq(kDSPPluckedStringRate, c.Tap2Note, 256));
}

INSTANTIATE_TEST_SUITE_P(Table, PluckedDetune,
                         ::testing::Values(TDetuneCase{60.0, 0.5, 60.5}, TDetuneCase{100.0, 30.0, 120.0},
                                           TDetuneCase{5.0, -12.0, 0.0}));

struct TDampingCase {
  double Damping;
  double Rate;  // averaging steps per sample
};

class PluckedDamping : public ::testing::TestWithParam<TDampingCase> {};

TEST_P(PluckedDamping, AveragesAtItsRatePlusOneInTenThousand) {
  // One sample per call, so every averaging step shows as a new last average.
  TDSPRateContext perSample;
  // At 1000 Hz a millisecond is one sample, which is why a single double is a large enough buffer
  // for ProcessBuffer below.
  UpdateRateContext(perSample, 1000, 1);
  TStringRig rig(300);
  // Replaces the rig's own context. perSample is declared before the rig and so is destroyed after
  // it.
  rig.S->SetRateContext(&perSample);
  rig.S->Damping = GetParam().Damping;
  rig.S->SetPitch(60.0, 0.0);
  rig.S->Pluck();
  const int samples = 400000;
  int steps = 0;
  double value = 0.0;
  double last = rig.S->LastAverage;
  for (int i = 0; i < samples; ++i) {
    rig.S->ProcessBuffer(&value);
    if (rig.S->LastAverage != last) ++steps, last = rig.S->LastAverage;
  }
  const double expected = GetParam().Rate * samples;
  // The steps are random draws, so the count may stray by five times the square root of its
  // expected value. Damping 0 expects 0.0001 x 400000 = 40 steps, give or take about 33; damping
  // 0.25 expects 100040, give or take about 1583.
  EXPECT_NEAR(steps, expected, 5.0 * std::sqrt(expected) + 1.0) << "damping " << GetParam().Damping;
}

INSTANTIATE_TEST_SUITE_P(Table, PluckedDamping,
                         ::testing::Values(TDampingCase{0.0, 0.0001}, TDampingCase{0.25, 0.2501},
                                           TDampingCase{1.0, 1.0}));

TEST(PluckedString, FullDampingAveragesEverySample) {
  // A line of 64 is longer than the slice of 44, so the slice does not come round to cell 0 again
  // and the cells can be checked after it.
  TStringRig rig(64);
  rig.S->Damping = 1.0;
  rig.S->SetPitch(60.0, 0.0);
  rig.S->Pluck();
  // Read before the slice overwrites cell 0. In the circular line, cell 63 is the one before cell
  // 0.
  const double last = rig.S->DelayLine[63], first = rig.S->DelayLine[0];
  std::vector<double> one(static_cast<size_t>(rig.Ctx.SamplesPerMs));
  rig.S->ProcessBuffer(one.data());
  EXPECT_DOUBLE_EQ(rig.S->DelayLine[0], (last + first) * 0.5);
  // Every written sample of the slice is the mean of itself and the one before.
  EXPECT_DOUBLE_EQ(rig.S->LastAverage, rig.S->DelayLine[rig.Ctx.SamplesPerMs - 1]);
}

TEST(PluckedString, CopiedStateContinuesIdentically) {
  TStringRig a, b;
  a.S->SetPitch(62.0, 0.2);
  b.S->SetPitch(62.0, 0.2);
  a.S->Pluck();
  a.Render(10);
  b.S->CopyStateFrom(a.S.get());
  b.S->CopyStateFrom(b.S.get());  // itself: nothing
  // Damping draws random numbers, so both strings get the same seed after the copy. The renders
  // are then compared for exact equality.
  a.S->SeedRandom(99);
  b.S->SeedRandom(99);
  EXPECT_EQ(a.Render(200), b.Render(200));
}

// The second SetPitch repeats the same note, so an unchanged pitch must not keep the old
// increment. The increment scales with 44100 / 96000, about 0.459.
TEST(PluckedString, NewRateRecomputesTheIncrementsAtTheSamePitch) {
  TStringRig rig;
  rig.S->SetPitch(57.0, 0.0);
  const double before = rig.S->Tap1Inc;
  TDSPRateContext fast;
  UpdateRateContext(fast, 96000, 96);
  rig.S->SetRateContext(&fast);
  rig.S->SetPitch(57.0, 0.0);
  EXPECT_NEAR(rig.S->Tap1Inc / (before * 44100.0 / 96000.0), 1.0, 1e-5);
}

// A bad note and a bad detune are tried separately, and each must leave the increment from the
// last good call. The string must still play afterwards.
TEST(PluckedString, NonFinitePitchIsIgnored) {
  TStringRig rig;
  rig.S->SetPitch(57.0, 0.0);
  const double inc = rig.S->Tap1Inc;
  rig.S->SetPitch(std::nan(""), 0.0);
  rig.S->SetPitch(57.0, INFINITY);
  EXPECT_EQ(rig.S->Tap1Inc, inc);
  rig.S->Pluck();
  EXPECT_TRUE(synthtest::AllFinite(rig.Render(20)));
}

// Two white-noise strings at one pitch, each with its fundamental placed at
// 250 ms: there their fundamentals add, whatever the bursts drew and whatever
// the sign of the second string's gain, and that is where the fundamental is
// at its strongest.
struct TPlacedPair {
  uint64_t Seed;
  double Gain2;
};
void PrintTo(const TPlacedPair& p, std::ostream* os) { *os << "seed " << p.Seed << ", gain " << p.Gain2; }
class PlacedFundamental : public ::testing::TestWithParam<TPlacedPair> {};

TEST_P(PlacedFundamental, TwoStringsAtOnePitchAddTheirs) {
  const auto play = [](uint64_t seed, double gain) {
    TStringRig rig;
    rig.S->SeedNoise(seed);
    rig.S->Damping = 0.99;
    rig.S->StringGain = gain;
    rig.S->SetPitch(57.0, 0.0);
    rig.S->Pluck();
    // Placing comes after SetPitch and Pluck because it works on the filled line at the current
    // pitch. The time is in seconds.
    rig.S->PlaceFundamental(0.25);
    return rig.Render(700);
  };
  // The seed offset of 1000 gives the second string a different burst, so the two agree in phase
  // through the placing and not by being the same noise.
  const std::vector<double> a = play(GetParam().Seed, 0.5), b = play(GetParam().Seed + 1000, GetParam().Gain2);
  std::vector<double> sum(a.size());
  for (size_t i = 0; i < a.size(); ++i) sum[i] = a[i] + b[i];
  const auto fundamental = [](const std::vector<double>& x, int fromMs) {
    // Counts a millisecond as one slice of 44 samples. The last window starts at 600 and ends
    // exactly at sample 30800, the end of the 700 slices.
    const auto from = x.begin() + fromMs * 44;
    return synthtest::AmplitudeAt(std::vector<double>(from, from + 100 * 44), kDSPPluckedStringRate, 220.0);
  };
  // The sum of the separate amplitudes is the most the mix can reach. With equal strings, 0.9 of
  // it allows a phase difference of about 52 degrees.
  const double alone = fundamental(a, 200) + fundamental(b, 200);
  ASSERT_GT(alone, 0.01);
  EXPECT_GT(fundamental(sum, 200), 0.9 * alone);
  // Starts of 150 and 250 are left out because their 100 ms windows overlap the one from 200 to
  // 300.
  for (int ms : {0, 50, 100, 300, 350, 400, 450, 500, 550, 600})
    EXPECT_LT(fundamental(sum, ms), fundamental(sum, 200)) << ms << " ms";
}
INSTANTIATE_TEST_SUITE_P(Seeds, PlacedFundamental,
                         ::testing::Values(TPlacedPair{1, 0.5}, TPlacedPair{2, 0.5}, TPlacedPair{3, 0.5},
                                           TPlacedPair{4, 0.5}, TPlacedPair{5, 0.5}, TPlacedPair{6, -0.5},
                                           TPlacedPair{7, -0.5}, TPlacedPair{8, -0.5}));

// A wave other than white noise fills the line as it is: its phase is the wave's.
TEST(PluckedString, PlacingLeavesAnyOtherWave) {
  TStringRig rig;
  // The wave is changed before the pluck, since the pluck fills the line from the exciter.
  rig.S->Exciter.SetWave(kWaveSaw);
  rig.S->Pluck();
  const auto line = rig.S->DelayLine;
  rig.S->PlaceFundamental(0.25);
  EXPECT_TRUE(rig.S->DelayLine == line);
}

TEST(PluckedString, PluckAndRenderAllocateNothing) {
  TStringRig rig;
  std::vector<double> slice(64);
  uint64_t allocated = 0;
  // The count is taken inside the thread, so starting it is not included, and the rig and slice
  // are built beforehand. Each note requests another length, from 140 to 175, so resizing is
  // covered too. The result is read after join.
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    for (int note = 40; note < 80; note += 7) {
      rig.S->RequestedLength = 100 + note;
      rig.S->SetPitch(note, 0.1);
      rig.S->Pluck();
      for (int i = 0; i < 20; ++i) rig.S->ProcessBuffer(slice.data());
    }
    allocated = ThreadAllocationCount() - before;
  });
  audio.join();
  EXPECT_EQ(allocated, 0u);
}
