/*
 * Checks the envelope and the waveform function of the FM synthesis header. The envelope tests set
 * stage counts and sustain, call Trigger, then take one level per call of Next and look at the
 * public State, Level and Step between calls. The waveform tests compare WaveformValue with fixed
 * values at given phases, or reseed its shared generator to compare runs of noise. The last test
 * runs both on a separate thread and counts the allocations made there.
 */
#include "synthesis/InstrFMEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

#include "base/RealTime.h"
#include "dsp/DSPMathUtils.h"

namespace {

// Advances the envelope it is given, so a second call goes on where the first stopped; some tests
// call it only to move ahead and drop the levels.
std::vector<double> Steps(TEnvelope& e, int n) {
  std::vector<double> out;
  for (int i = 0; i < n; ++i) out.push_back(e.Next());
  return out;
}

}  // namespace

// A setter turns n into n + 1 steps, held within 1..32767: 5 gives 6, while 32767 and 70000 both
// give 32767. Given has 32 bits so that 70000 fits.
struct TCountCase {
  int32_t Given;
  int16_t Count;
};

class EnvelopeCounts : public ::testing::TestWithParam<TCountCase> {};

TEST_P(EnvelopeCounts, StayAtLeastOne) {
  // A count is a divisor: 0 (from -1), negatives and 32767 + 1 used to give
  // a division by zero or a wrapped negative count.
  const TCountCase c = GetParam();
  TEnvelope e;
  e.SetAttack(c.Given);
  e.SetDecay(c.Given);
  e.SetHold(c.Given);
  e.SetRelease(c.Given);
  EXPECT_EQ(e.AttackSteps, c.Count);
  EXPECT_EQ(e.DecaySteps, c.Count);
  EXPECT_EQ(e.HoldSteps, c.Count);
  EXPECT_EQ(e.ReleaseSteps, c.Count);
  e.SetSustain(0.5);
  e.Trigger();
  double peak = 0.0;
  // The cap stops an envelope that fails to reach idle from hanging the test. The longest rows
  // have four stages of 32767 steps, 131068 together, well below 200000.
  for (int i = 0; i < 200000 && e.State != TEnvelope::esIdle; ++i) {
    const double v = e.Next();
    ASSERT_TRUE(std::isfinite(v)) << "step " << i;
    peak = std::max(peak, v);
  }
  EXPECT_NEAR(peak, 1.0, 1e-9);
  EXPECT_EQ(e.State, TEnvelope::esIdle);
}

INSTANTIATE_TEST_SUITE_P(Table, EnvelopeCounts,
                         ::testing::Values(TCountCase{0, 1}, TCountCase{-1, 1}, TCountCase{-32768, 1},
                                           TCountCase{5, 6}, TCountCase{32766, 32767}, TCountCase{32767, 32767},
                                           TCountCase{70000, 32767}));

TEST(FMEnvelope, CountsNeverSetAreOne) {
  TEnvelope e;
  e.Trigger();
  // With a count of one the attack covers 0 to 1 in a single step.
  EXPECT_EQ(e.Step, 1.0);
  EXPECT_EQ(e.Next(), 1.0);
  EXPECT_TRUE(std::isfinite(e.Next()));
}

struct TCourseCase {
  const char* Name;
  int16_t Attack, Decay, Hold, Release;
  double Sustain;
  std::vector<double> Levels;
};

class EnvelopeCourses : public ::testing::TestWithParam<TCourseCase> {};

TEST_P(EnvelopeCourses, StepByStep) {
  const TCourseCase& c = GetParam();
  TEnvelope e;
  e.SetAttack(c.Attack);
  e.SetDecay(c.Decay);
  e.SetHold(c.Hold);
  e.SetRelease(c.Release);
  e.SetSustain(c.Sustain);
  e.Trigger();
  const std::vector<double> got = Steps(e, static_cast<int>(c.Levels.size()));
  ASSERT_EQ(got.size(), c.Levels.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.Levels[i], 1e-12) << c.Name << " step " << i;
}

// A stage ends on the step that would pass its target, not on the one that lands on it. In
// FullCourse the decay lands on .5 and two hold steps follow, hence three times .5. In
// SustainAboveOne the decay's first step already counts as a hold step, hence 1.5 twice, then
// release steps of 1.5 / 4 = .375.
INSTANTIATE_TEST_SUITE_P(
    Table, EnvelopeCourses,
    ::testing::Values(
        // Counts 4, 2, 2, 2: the step past 1 enters the decay at once; the
        // hold times out by itself.
        TCourseCase{"FullCourse", 3, 1, 1, 1, 0.5, {.25, .5, .75, 1, .75, .5, .5, .5, .25, 0, 0}},
        // The crossing step is followed by the first decay step.
        TCourseCase{"AttackOvershoot", 1, 3, 0, 0, 0.0, {.5, 1, .75, .5, .25, 0, 0, 0}},
        // A sustain above 1 ends the decay on its first step.
        TCourseCase{"SustainAboveOne", 0, 9, 1, 3, 1.5, {1, 1.5, 1.5, 1.125, .75, .375, 0, 0}}),
    [](const ::testing::TestParamInfo<TCourseCase>& info) { return std::string(info.param.Name); });

TEST(FMEnvelope, IdleNextAndReleaseChangeNothing) {
  TEnvelope e;
  e.Release();
  EXPECT_EQ(e.State, TEnvelope::esIdle);
  EXPECT_EQ(e.Next(), 0.0);
  EXPECT_EQ(e.Level, 0.0);
  EXPECT_EQ(e.Step, 0.0);
}

TEST(FMEnvelope, TriggerWhileSoundingFadesOver32StepsThenAttacks) {
  TEnvelope e;
  e.SetAttack(9);
  e.SetDecay(9);
  e.SetHold(100);
  e.SetRelease(99);
  e.SetSustain(0.5);
  e.Trigger();
  // Counts are 10, 10, 101 and 100, so 25 steps end inside the hold at .5. Ten release steps of .5
  // / 100 then leave about .45 to fade from.
  Steps(e, 25);
  e.Release();
  Steps(e, 10);
  const double from = e.Level;
  ASSERT_GT(from, 0.0);
  e.Trigger();
  EXPECT_EQ(e.State, TEnvelope::esFade);
  EXPECT_DOUBLE_EQ(e.Step, from / 32);
  // 32 steps bring the level down to zero, and the 33rd hands over to the attack while still
  // giving 0. The next step is the first attack step, 1 / 10.
  const std::vector<double> fade = Steps(e, 33);
  for (size_t i = 1; i < fade.size(); ++i) EXPECT_LE(fade[i], fade[i - 1]);
  EXPECT_EQ(e.State, TEnvelope::esAttack);
  EXPECT_EQ(e.Level, 0.0);
  EXPECT_NEAR(e.Next(), 0.1, 1e-12);
}

struct TWaveCase {
  uint8_t Kind;
  double Phase;
  double Value;
};

class WaveformValues : public ::testing::TestWithParam<TWaveCase> {};

TEST_P(WaveformValues, AtPhase) {
  const TWaveCase c = GetParam();
  EXPECT_NEAR(WaveformValue(c.Kind, c.Phase), c.Value, 1e-6) << "kind " << int(c.Kind) << " phase " << c.Phase;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WaveformValues,
    ::testing::Values(TWaveCase{0, 0.25, -0.5}, TWaveCase{0, 1.0, 1.0}, TWaveCase{0, 2.0, -1.0},
                      TWaveCase{5, 1.0, -1.0}, TWaveCase{5, 0.25, 1.0}, TWaveCase{0, -0.25, -1.5},
                      TWaveCase{1, 0.05, 0.9}, TWaveCase{1, 0.5, -1.0}, TWaveCase{2, 0.75, -0.5},
                      TWaveCase{3, 0.25, 0.0}, TWaveCase{3, 0.5, 1.0}, TWaveCase{4, 0.75, 0.5},
                      TWaveCase{6, 0.25, 1.0}, TWaveCase{7, 0.0625, 0.5}, TWaveCase{7, 0.125, 1.0},
                      TWaveCase{7, 0.5, 0.0}, TWaveCase{7, 0.875, -1.0}, TWaveCase{8, 0.25, 1.0},
                      TWaveCase{8, 0.75, -1.0}, TWaveCase{9, 0.125, 1.0}, TWaveCase{12, 0.25, 1.0},
                      TWaveCase{12, 0.75, -1.0}, TWaveCase{10, 0.0, 0.0}, TWaveCase{13, 0.0625, 0.05},
                      TWaveCase{14, 0.3125, 0.5}, TWaveCase{14, 0.5625, -0.5}, TWaveCase{20, 0.16, 0.1},
                      TWaveCase{23, 0.0, -0.6}, TWaveCase{25, 0.0, -0.032}, TWaveCase{30, 0.25, 1.0},
                      TWaveCase{32, 0.25, 1.0}, TWaveCase{255, 0.75, -1.0}));

TEST(Waveform, EveryKindIsFiniteOverItsDomain) {
  SeedWaveformRandom(7);
  for (int kind = 0; kind < 40; ++kind)
    for (double phase = -2.0; phase < 3.0; phase += 0.0137) {
      const double v = WaveformValue(static_cast<uint8_t>(kind), phase);
      ASSERT_TRUE(std::isfinite(v)) << "kind " << kind << " phase " << phase;
    }
}

TEST(Waveform, NoiseKindsDrawFromTheSeedableGenerator) {
  for (uint8_t kind : {28, 29, 31}) {
    SeedWaveformRandom(42);
    std::vector<double> a, b;
    // The phase stays at 0.3, so differences between the values can come only from the generator.
    for (int i = 0; i < 100; ++i) a.push_back(WaveformValue(kind, 0.3));
    SeedWaveformRandom(42);
    for (int i = 0; i < 100; ++i) b.push_back(WaveformValue(kind, 0.3));
    EXPECT_EQ(a, b);
    double lo = 1.0, hi = -1.0;
    for (double v : a) lo = std::min(lo, v), hi = std::max(hi, v);
    EXPECT_GE(lo, -1.0);
    EXPECT_LT(hi, 1.0);
    EXPECT_GT(hi - lo, 0.3) << int(kind);
  }
  TOscRandom own(5), same(5);
  EXPECT_EQ(WaveformValue(28, 0.0, own), WaveformValue(28, 0.0, same));
}

TEST(Waveform, EnvelopeAndWaveformsAllocateNothingOnTheAudioThread) {
  uint64_t allocated = 0;
  double sink = 0.0;
  std::thread audio([&] {
    ZARVO_REALTIME_SCOPE();
    // Read inside the thread, so that the cost of starting it is not counted. The checks wait
    // until after join, when allocated and sink can be read without a race and the test library's
    // own allocations cannot count.
    const uint64_t before = ThreadAllocationCount();
    TEnvelope e;
    e.SetAttack(3);
    e.Trigger();
    for (int kind = 0; kind < 40; ++kind) sink += WaveformValue(static_cast<uint8_t>(kind), 0.3) * e.Next();
    e.Release();
    sink += e.Next();
    allocated = ThreadAllocationCount() - before;
  });
  audio.join();
  EXPECT_EQ(allocated, 0u);
  EXPECT_TRUE(std::isfinite(sink));
}
