/*
 * Plays a percussion voice sample by sample and checks its envelope, pitch sweep, second
 * oscillator and release. Most checks start from one kick record: a table entry changes a few
 * fields, the rig plays the note to its end, and the entry then inspects the state left in the
 * drum and the samples collected. That works because the release fades the gain and leaves the
 * envelope level where it stood. The remaining tests drive the oscillator or the release directly.
 */
#include "synthesis/INSTRTAMDORDrumClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "base/NumberHelpers.h"
#include "base/RealTime.h"
#include "synthesis/SynthesisTestSupport.h"

namespace {

// This is 2 pi rounded to single precision, about 1.7e-7 above the double value. The increments
// are compared to within a few units in the last place, so a more exact constant would fail them.
constexpr double kTwoPi = 6.2831854820251465;

// A kick with a click: oscillator 2 sounds for the first 400 samples and the
// card leaves its rate unset (0), as the percussion card does.
DrumNoteRecord Kick() {
  DrumNoteRecord r;
  r.BaseFactor = kTwoPi / 44100.0;
  r.SweepFactor = -1e-7;
  r.SweepMode = 1;
  r.SweepTime = 2000;
  r.InitialLevel = 1.0;
  r.AttackEnd = 20;
  r.Decay1End = 500;
  r.AttackStep = 0.05;
  r.Decay1Step = 0.001;
  r.Decay2Step = 0.0001;
  r.ReleaseTime = 4000;
  r.Osc2Time = 400;
  r.Osc2Level = 0.5;
  r.Osc2Decrement = 0.001;
  r.Osc2Factor = 8.0;
  r.Gain = 0.8;
  r.Osc2Rate = 0;
  return r;
}

struct TDrumRig {
  TDSPRateContext Ctx;
  TDrum Drum;
  TDrumRig() {
    // The engine runs at 48000 while the record's BaseFactor is made for 44100, so a check can
    // tell which of the two rates an oscillator used.
    UpdateRateContext(Ctx, 48000, 48);
    Drum.SetRateContext(&Ctx);
  }
  // Stops as soon as the drum goes idle, so the size of the result is the length of the note when
  // that is below the requested count.
  std::vector<double> Play(int16_t key, const DrumNoteRecord& r, int samples) {
    Drum.NoteOn(key, r);
    std::vector<double> out;
    for (int i = 0; i < samples && Drum.State > 0; ++i) out.push_back(Drum.NextSample());
    return out;
  }
};

struct TDrumCase {
  // Also serves as the test's name suffix, so it must be unique and made of letters and digits.
  std::string Name;
  // Runs on the kick before NoteOn; Check runs after the last sample and sees final values.
  std::function<void(DrumNoteRecord&)> Adjust;
  std::function<void(const TDrumRig&, const std::vector<double>&)> Check;
};

void PrintTo(const TDrumCase& c, std::ostream* os) { *os << c.Name; }

class DrumCases : public ::testing::TestWithParam<TDrumCase> {};

}  // namespace

TEST_P(DrumCases, StayFiniteWithOscillatorTwoSounding) {
  const TDrumCase& c = GetParam();
  DrumNoteRecord r = Kick();
  c.Adjust(r);
  TDrumRig rig;
  // 20000 samples are well past the release at 4000, so the note has ended before Check runs. Key
  // 72 sounds at NoteToFreq(72 - 60).
  const std::vector<double> y = rig.Play(72, r, 20000);
  ASSERT_FALSE(y.empty());
  EXPECT_TRUE(synthtest::AllFinite(y));
  if (r.Osc2Time > 0 && r.Osc2Level != 0.0) {
    // The same note without oscillator 2 differs within its time only.
    DrumNoteRecord quiet = r;
    quiet.Osc2Level = 0.0;
    quiet.Osc2Decrement = 0.0;
    TDrumRig other;
    const std::vector<double> q = other.Play(72, quiet, 20000);
    double diff = 0.0;
    // Absolute differences are summed so that deviations of opposite sign cannot cancel.
    for (size_t i = 0; i < std::min<size_t>(y.size(), 50); ++i) diff += std::fabs(y[i] - q[i]);
    EXPECT_GT(diff, 0.0) << "oscillator 2 is silent";
  }
  c.Check(rig, y);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DrumCases,
    ::testing::Values(
        TDrumCase{"Osc2RateUnsetRunsAtTheEngineRate", [](DrumNoteRecord&) {},
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    const double f = NoteToFreq(72 - 60);
                    // A rate of 0 in the record is replaced by the engine's 48000, and the
                    // increment is built with that rate and the factor 8.
                    EXPECT_EQ(rig.Drum.Osc2.Rate, 48000);
                    EXPECT_DOUBLE_EQ(rig.Drum.Osc2.Increment, f * 8.0 * kTwoPi / 48000);
                  }},
        TDrumCase{"Osc2RateGivenIsKept", [](DrumNoteRecord& r) { r.Osc2Rate = 44100; },
                  [](const TDrumRig& rig, const std::vector<double>&) { EXPECT_EQ(rig.Drum.Osc2.Rate, 44100); }},
        TDrumCase{"NoAttackStartsAtTheInitialLevel",
                  [](DrumNoteRecord& r) {
                    r.AttackEnd = 0;
                    r.InitialLevel = 0.9;
                  },
                  [](const TDrumRig& rig, const std::vector<double>& y) {
                    // Straight into the first decay, then the second at its end.
                    EXPECT_NEAR(rig.Drum.Level, 0.9 - 500 * 0.001 - (4000 - 500) * 0.0001, 1e-9);
                    EXPECT_GE(y.size(), 4000u);
                  }},
        TDrumCase{"FractionalSegmentEndsAreNeverMet",
                  [](DrumNoteRecord& r) {
                    // Segment ends are met at whole sample counts, so 10.5 is passed over and the
                    // level climbs to 4.0, with no ceiling at 1.
                    r.AttackEnd = 10.5;
                    r.AttackStep = 0.001;
                  },
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    // The attack step runs on until the release time (sample 4000).
                    EXPECT_NEAR(rig.Drum.Level, 4000 * 0.001, 1e-9);
                  }},
        TDrumCase{"DecayOneEndBeforeAttackEndGoesToDecayTwo", [](DrumNoteRecord& r) { r.Decay1End = 10; },
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    // The attack ends at sample 20, when the end of the first decay at 10 is
                    // already past. The level goes from 1.0 straight to the slower decay and ends
                    // at 0.602.
                    EXPECT_NEAR(rig.Drum.Level, 20 * 0.05 - (4000 - 20) * 0.0001, 1e-9);
                  }},
        TDrumCase{"SweepModeOutsideZeroToTwoLeavesThePitch", [](DrumNoteRecord& r) { r.SweepMode = 3; },
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    EXPECT_DOUBLE_EQ(rig.Drum.Osc1.Increment, NoteToFreq(12) * kTwoPi / 44100.0);
                  }},
        TDrumCase{"SweepModeMinusOneLeavesThePitch", [](DrumNoteRecord& r) { r.SweepMode = -1; },
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    EXPECT_DOUBLE_EQ(rig.Drum.Osc1.Increment, NoteToFreq(12) * kTwoPi / 44100.0);
                  }},
        TDrumCase{"ModeZeroRampsTheIncrement", [](DrumNoteRecord& r) { r.SweepMode = 0; },
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    const double f = NoteToFreq(12);
                    // The 2000 steps add up to -2e-4 per hertz against a base of about 1.42e-4, so
                    // the increment finishes below zero.
                    EXPECT_NEAR(rig.Drum.Osc1.Increment, f * kTwoPi / 44100.0 + 2000 * f * -1e-7, 1e-12);
                  }},
        TDrumCase{"ModeTwoAddsFromOneAndAHalfSteps", [](DrumNoteRecord& r) { r.SweepMode = 2; },
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    // Sum over n of (1.5 T - n) / T steps, n = 0..T-1.
                    const double f = NoteToFreq(12), T = 2000;
                    // The weight falls from 1.5 to just above 0.5. For T = 2000 the sum is
                    // (6000000 - 1999000) / 2000 = 2000.5 steps, nearly the same total as mode 0.
                    const double sum = (1.5 * T * T - T * (T - 1) / 2) / T;
                    EXPECT_NEAR(rig.Drum.Osc1.Increment, f * kTwoPi / 44100.0 + sum * f * -1e-7, 1e-12);
                  }},
        TDrumCase{"NegativeSweepRunsThePhaseBelowZero",
                  [](DrumNoteRecord& r) {
                    r.SweepMode = 0;
                    // One step of -1e-3 already outweighs the base of about 1.42e-4, so the phase
                    // runs backwards almost from the start.
                    r.SweepFactor = -1e-3;
                  },
                  [](const TDrumRig& rig, const std::vector<double>&) { EXPECT_LT(rig.Drum.Osc1.Phase, 0.0); }},
        TDrumCase{"ReleaseTimeZeroIdlesAfter257Samples", [](DrumNoteRecord& r) { r.ReleaseTime = 0; },
                  [](const TDrumRig& rig, const std::vector<double>& y) {
                    // The release spreads the gain over 256 steps, and one more sample is returned
                    // by the time the voice is idle.
                    EXPECT_EQ(y.size(), 257u);
                    EXPECT_EQ(rig.Drum.State, TDrum::dsIdle);
                  }},
        TDrumCase{"Osc2TimeZeroNeverAdvancesIt",
                  [](DrumNoteRecord& r) { r.Osc2Time = 0; },
                  [](const TDrumRig& rig, const std::vector<double>&) {
                    EXPECT_EQ(rig.Drum.Osc2.Phase, 0.0);
                    EXPECT_EQ(rig.Drum.Osc2Level, 0.5);
                  }}),
    [](const ::testing::TestParamInfo<TDrumCase>& info) { return info.param.Name; });

TEST(Drum, UnsetOsc2RateNoLongerTurnsTheVoiceToNaN) {
  // Oscillator 2 used to take rate 0 and with it 2 pi / 0 as its factor.
  TDrumRig rig;
  DrumNoteRecord r = Kick();
  r.Osc2Rate = 0;
  const std::vector<double> y = rig.Play(60, r, 100);
  EXPECT_TRUE(synthtest::AllFinite(y));
  EXPECT_TRUE(std::isfinite(rig.Drum.Osc2.RadiansPerHertz));
  // A finite factor could still be zero; a positive increment shows that the oscillator really
  // advances.
  EXPECT_GT(rig.Drum.Osc2.Increment, 0.0);
}

TEST(Drum, SetRateIgnoresRatesOfZeroAndBelow) {
  TCoscillator osc;
  // One oscillator takes all three rates in turn: a refused rate must leave the default of 44100
  // and its factor untouched, and a valid rate must still be accepted afterwards.
  for (int32_t rate : {0, -1, -48000}) {
    osc.SetRate(rate);
    EXPECT_EQ(osc.Rate, 44100) << rate;
    EXPECT_DOUBLE_EQ(osc.RadiansPerHertz, kTwoPi / 44100);
  }
  osc.SetRate(96000);
  EXPECT_DOUBLE_EQ(osc.RadiansPerHertz, kTwoPi / 96000);
}

TEST(Drum, OscillatorPhaseWrapsOnceAboveTwoPi) {
  TCoscillator osc;
  osc.SetPhase(10.0);
  // SetPhase limits to 2 pi and does not wrap; wrapping 10.0 would give about 3.72.
  EXPECT_EQ(osc.Phase, kTwoPi);
  osc.SetIncrement(1.0);
  // NextPhase returns the phase from before the step. 2 pi itself is not yet wrapped; the step to
  // 2 pi + 1 is, which leaves 1.0.
  EXPECT_EQ(osc.NextPhase(), kTwoPi);
  EXPECT_NEAR(osc.Phase, 1.0, 1e-12);
  osc.SetPhase(0.0);
  osc.SetIncrement(-0.5);
  osc.NextPhase();
  EXPECT_EQ(osc.Phase, -0.5);  // no wrap at 0
}

TEST(Drum, ReleaseActsOnlyWhileRunning) {
  TDrumRig rig;
  rig.Drum.Release();
  EXPECT_EQ(rig.Drum.State, TDrum::dsIdle);
  rig.Drum.NoteOn(60, Kick());
  rig.Drum.Release();
  EXPECT_EQ(rig.Drum.State, TDrum::dsReleasing);
  const double step = rig.Drum.ReleaseStep;
  // The step is fixed from the gain at the moment of release: 0.8 / 256 = 0.003125.
  EXPECT_DOUBLE_EQ(step, 0.8 / 256);
  rig.Drum.NextSample();
  // A second release must not work out the step again. From the reduced gain of 0.796875 it would
  // be about 0.003113, and repeated calls would stretch the fade.
  rig.Drum.Release();
  EXPECT_EQ(rig.Drum.ReleaseStep, step);
  EXPECT_NEAR(rig.Drum.Gain, 0.8 - step, 1e-15);
}

TEST(Drum, NotesAllocateNothing) {
  TDrumRig rig;
  uint64_t allocated = 0;
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    const uint64_t before = ThreadAllocationCount();
    for (int note = 0; note < 4; ++note) {
      rig.Drum.NoteOn(static_cast<int16_t>(40 + note), Kick());
      // 1000 samples stay short of the release time of 4000, so Release finds a running voice, and
      // the next NoteOn restarts one that is still fading.
      for (int i = 0; i < 1000; ++i) rig.Drum.NextSample();
      rig.Drum.Release();
    }
    allocated = ThreadAllocationCount() - before;
  });
  audio.join();
  EXPECT_EQ(allocated, 0u);
}
