// Measured behaviour of the delay-family cards: echo lags in ms and ticks
// after tempo and rate changes, the feedback clamp, old programs, and the
// render thread that never allocates while lengths and tempo move.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "cards/support/EffectCardHarness.h"
#include "cards/effects/FXEchoDelay1.h"

namespace {

// Each echo test sets up a card through SetEchoLength or rig.Set, has MeasureLag send a burst
// through it, and compares the lag in frames with a computed figure. MeasureLag leaves the source
// silent, so one rig can be measured again after a change. The later tests drive a rig directly:
// they track the output peak, reload a saved program under a patched version number, count
// allocations around each rendered block, and switch filter types while a second thread renders.
enum class TUnit { Ms = 0, Tick = 1 };

// Sets the card so that its first echo (wet only) lags `value` units.
void SetEchoLength(TFxRig& rig, TUnit unit, int32_t value) {
  const std::string unitName = rig.Info.Unit;
  // The enumerator's number is itself the setting written to parameter 12, so Ms must stay 0 and
  // Tick 1.
  const double u = static_cast<double>(unit);
  if (unitName == "FXShift1") {
    rig.Set(10, 100);  // Wet
    rig.Set(11, 0);    // Dry
    rig.Set(13, 100);  // Amt
    // Parameter 12 is centred on 64 and counts down for a left-channel lag: 20 ms is set as 44,
    // and 64 ms, the largest, as 0. The unit argument is not used here.
    rig.Set(12, 64 - value);
  } else if (unitName == "FXDelay4Tap1") {
    rig.Set(10, 0);
    rig.Set(12, u);
    // The line is made longer than the tap set at 15, so the two lags cannot be confused: a tap of
    // 9 gets a line of 28.
    rig.Set(13, 3 * value + 1);
    rig.Set(15, value);
    rig.Set(16, 127);
    for (int32_t g : {18, 20, 22}) rig.Set(g, 0);
  } else if (unitName == "FXMultiDelay1") {
    rig.Set(10, 0);
    rig.Set(12, u);
    // All four lengths are equal, so their echoes fall on one lag and give a single peak.
    for (int32_t k = 13; k <= 16; ++k) rig.Set(k, value);
  } else {  // Delay, UniversalDelay, EchoDelay
    rig.Set(10, 0);
    rig.Set(12, u);
    rig.Set(13, value);
  }
}

// The lag (frames) at which the output first correlates with a short noise
// burst at half the strongest correlation or more.
int64_t MeasureLag(TFxRig& rig, int channel, int64_t maxLag) {
  // Rendering on both sides of the delivery lets new settings settle before the burst goes in.
  rig.RunMs(5);
  DeliverPostsToGui();
  rig.RunMs(5);
  rig.Src->Mode = TFxTestSource::TMode::Impulse;
  rig.Src->ImpulseAt = rig.Src->Frame + 3;
  std::vector<double> in, out;
  // The division rounds down, and the two extra blocks make up for that and for the burst's late
  // start. With maxLag 800 and 48-frame blocks, 1056 / 48 + 2 gives 24 blocks, or 1152 frames.
  rig.Run(static_cast<int64_t>((maxLag + 256) / rig.Frames() + 2), &in, &out);
  rig.Src->Mode = TFxTestSource::TMode::Silence;
  std::vector<double> x, y;
  // Samples are interleaved left and right, so a step of 2 from the channel number picks out one
  // side.
  for (size_t i = static_cast<size_t>(channel); i < in.size(); i += 2) {
    x.push_back(in[i]);
    y.push_back(out[i]);
  }
  std::vector<double> corr(static_cast<size_t>(maxLag + 1), 0.0);
  double best = 0;
  for (int64_t lag = 0; lag <= maxLag; ++lag) {
    double c = 0;
    for (size_t t = 0; t + static_cast<size_t>(lag) < y.size(); ++t)
      if (x[t] != 0.0) c += x[t] * y[t + static_cast<size_t>(lag)];
    // The magnitude is kept so that an echo with inverted sign counts like any other.
    corr[static_cast<size_t>(lag)] = std::abs(c);
    best = std::max(best, std::abs(c));
  }
  // No correlation at any lag, as with silent output, gives -1, which no expected lag can equal.
  if (best <= 0) return -1;
  // Taking the first strong lag rather than the strongest keeps a louder repeat from hiding the
  // first echo: peaks of 0.6 at 440 and 1.0 at 880 give 440.
  for (int64_t lag = 0; lag <= maxLag; ++lag)
    if (corr[static_cast<size_t>(lag)] >= 0.5 * best) return lag;
  return -1;
}

// A beat has 120 ticks, so at tempo 120 a tick lasts 60000 / 120 / 120 = 4.17 ms. The rate is cut
// to whole frames per millisecond by integer division: 10 ms at 44100 Hz is 440 frames, not 441.
int64_t Expected(TUnit unit, int32_t value, double tempo, int32_t rate) {
  const double msPerUnit = unit == TUnit::Ms ? 1.0 : 60000.0 / tempo / 120.0;
  return std::llround(value * msPerUnit * (rate / 1000));
}

struct TLagCase {
  const char* Unit;
  TUnit LengthUnit;
  int32_t Value;
  int32_t Rate, RateAfter;   // RateAfter 0: no change
  double Tempo, TempoAfter;  // TempoAfter 0: no change
  int32_t BlockMs;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TLagCase; otherwise failures show the case as raw bytes.
void PrintTo(const TLagCase& c, std::ostream* os) {
  *os << c.Unit << (c.LengthUnit == TUnit::Ms ? " ms " : " ticks ") << c.Value << " at " << c.Rate << " Hz, tempo "
      << c.Tempo << " -> rate " << c.RateAfter << ", tempo " << c.TempoAfter << ", " << c.BlockMs << "-ms blocks";
}

class EchoLag : public ::testing::TestWithParam<TLagCase> {};

TEST_P(EchoLag, FirstEchoLandsOnTheComputedSample) {
  const TLagCase& c = GetParam();
  TFxRig rig(EffectInfo(c.Unit), c.Rate, c.BlockMs);
  rig.Set(0, 127);
  TFxTempo tempo;
  tempo.Tempo = c.Tempo;
  rig.FollowTempo(tempo);
  rig.RunMs(2);
  SetEchoLength(rig, c.LengthUnit, c.Value);
  int32_t rate = c.Rate;
  double t = c.Tempo;
  int64_t want = Expected(c.LengthUnit, c.Value, t, rate);
  // The search runs 400 frames past the expected lag, so an echo that is somewhat late is reported
  // with its real lag.
  EXPECT_EQ(MeasureLag(rig, 0, want + 400), want) << "before any change";
  if (c.TempoAfter > 0) {
    // The new tempo is written into the object already given to FollowTempo, and the 3 ms run lets
    // the card meet it while rendering.
    tempo.Tempo = t = c.TempoAfter;
    rig.RunMs(3);
  }
  if (c.RateAfter > 0) {
    rig.SetRate(rate = c.RateAfter);
  }
  want = Expected(c.LengthUnit, c.Value, t, rate);
  rig.RunMs(400);  // the old echoes die away
  // FXShift1 is set here to lag the left channel, so both measurements read that side. For the
  // other cards the second measurement reads the right channel, which covers both sides in one
  // case.
  const int channel = std::string(c.Unit) == "FXShift1" ? 0 : 1;
  EXPECT_EQ(MeasureLag(rig, channel, want + 400), want) << "after the change";
}

// Tempo cases go both ways, so lines must grow and shrink. 12 ticks at 48000 Hz go from 2400
// frames at tempo 120 to 3200 at 90, while 8 ticks go from 1920 at tempo 100 to 1280 at 150.
const TLagCase kLagCases[] = {
    {"FXDelay2", TUnit::Ms, 10, 44100, 96000, 100, 0, 1},
    {"FXDelay2", TUnit::Tick, 12, 48000, 0, 120, 90, 1},
    {"FXDelay2", TUnit::Tick, 8, 48000, 0, 100, 150, 4},
    {"FXDelay1", TUnit::Ms, 7, 48000, 44100, 100, 0, 1},
    {"FXDelay1", TUnit::Tick, 10, 44100, 0, 120, 60, 1},
    {"FXDelay4Tap1", TUnit::Ms, 9, 44100, 96000, 100, 0, 4},
    {"FXDelay4Tap1", TUnit::Tick, 6, 48000, 0, 120, 80, 1},
    {"FXMultiDelay1", TUnit::Ms, 11, 96000, 48000, 100, 0, 1},
    {"FXMultiDelay1", TUnit::Tick, 9, 48000, 0, 120, 100, 4},
    {"FXEchoDelay1", TUnit::Ms, 6, 44100, 96000, 100, 0, 1},
    {"FXEchoDelay1", TUnit::Tick, 7, 48000, 0, 140, 70, 1},
    {"FXShift1", TUnit::Ms, 20, 96000, 44100, 100, 0, 1},
    {"FXShift1", TUnit::Ms, 64, 48000, 96000, 100, 0, 4},
};

INSTANTIATE_TEST_SUITE_P(Cards, EchoLag, ::testing::ValuesIn(kLagCases),
                         [](const ::testing::TestParamInfo<TLagCase>& p) {
                           // Units occur more than once in the table and test names must be
                           // unique, hence the index, as in FXDelay2_0.
                           return std::string(p.param.Unit) + "_" + std::to_string(p.index);
                         });

TEST(DelayCards, FourTapDelayOfZeroReadsOneLineAgo) {
  TFxRig rig(EffectInfo("FXDelay4Tap1"), 48000, 1);
  rig.Set(0, 127);
  // This call is wanted for the other settings; its line of 16 and tap of 5 are replaced just
  // below.
  SetEchoLength(rig, TUnit::Ms, 5);
  rig.Set(13, 8);  // line 8 ms
  rig.Set(15, 0);  // tap 1 at 0
  EXPECT_EQ(MeasureLag(rig, 0, 800), 8 * 48);
}

TEST(DelayCards, ShiftRightSideLagsTheRightChannel) {
  TFxRig rig(EffectInfo("FXShift1"), 44100, 1);
  rig.Set(0, 127);
  rig.Set(10, 100);
  rig.Set(11, 0);
  rig.Set(13, 50);   // Amt: half
  rig.Set(12, 127);  // right channel, 63 ms × 0.5
  // 127 lies 63 above the centre of 64, and half of 63 ms at 44 frames per millisecond is 1386
  // frames.
  EXPECT_EQ(MeasureLag(rig, 1, 2000), std::llround(63 * 44 * 0.5));
  EXPECT_EQ(MeasureLag(rig, 0, 2000), 0);
}

// ---- feedback clamp -------------------------------------------------------------------------------

struct TClampCase {
  int32_t Fbk1, Fbk2, Fbk3;
};
void PrintTo(const TClampCase& c, std::ostream* os) { *os << c.Fbk1 << "/" << c.Fbk2 << "/" << c.Fbk3; }
class EchoDelayClamp : public ::testing::TestWithParam<TClampCase> {};

TEST_P(EchoDelayClamp, LinesStayWithinEightyEightTimesWet) {
  using TFXEchoDelay1Card = FXEchoDelay1::TFXEchoDelay1;
  TFxRig rig(EffectInfo("FXEchoDelay1"), 48000, 4);
  rig.Set(0, 127);
  rig.Set(TFXEchoDelay1Card::kUnit, 0);
  // With a 1 ms line the signal goes round the feedback path about 1000 times a second, so ten
  // seconds give a runaway ample time to build up.
  rig.Set(TFXEchoDelay1Card::kLength, 1);
  rig.Set(TFXEchoDelay1Card::kWet, 100);
  rig.Set(TFXEchoDelay1Card::kDry, 0);
  rig.Set(TFXEchoDelay1Card::kFeedback, GetParam().Fbk1);
  rig.Set(TFXEchoDelay1Card::kFbk2, GetParam().Fbk2);
  rig.Set(TFXEchoDelay1Card::kFbk3, GetParam().Fbk3);
  rig.Src->Level = 1.0;
  double peak = 0;
  for (int s = 0; s < 10; ++s) {
    std::vector<double> out;
    rig.RunMs(1000, nullptr, &out);
    // This must come before the peak: std::max(peak, NaN) returns peak, so a NaN would otherwise
    // pass unnoticed.
    ASSERT_TRUE(AllFinite(out));
    for (double v : out) peak = std::max(peak, std::abs(v));
  }
  // Three lines, each clamped to ±88, at wet 1.0.
  EXPECT_LE(peak, 3 * 88.0);
}

INSTANTIATE_TEST_SUITE_P(Cards, EchoDelayClamp,
                         ::testing::Values(TClampCase{127, 127, 127}, TClampCase{-127, -127, -127},
                                           TClampCase{127, -127, 127}));

// ---- old programs ---------------------------------------------------------------------------------

struct TConvertCase {
  const char* Unit;
  int16_t Version;
  int32_t LengthUnit;
  bool Rounded;
};
void PrintTo(const TConvertCase& c, std::ostream* os) {
  *os << c.Unit << " version " << c.Version << " unit " << c.LengthUnit;
}
class OldPrograms : public ::testing::TestWithParam<TConvertCase> {};

TEST_P(OldPrograms, TickLengthsOfOldChunksBecomeWholeNumbers) {
  const TConvertCase& c = GetParam();
  TFxRig a(EffectInfo(c.Unit), 44100, 1);
  TSynthcardFX& ca = *a.Fx;
  const int32_t unitParam = 12, lengthParam = 13;
  a.Set(unitParam, c.LengthUnit);
  // The fraction tells the two outcomes apart: a converted length loads as 90, an unconverted one
  // stays near 90.4.
  a.Set(lengthParam, 90.4);
  ca.SetProgramName(ca.GetCurrentProgram(), "Old");
  TMemoryStream saved;
  ca.SaveProgram(saved, true);
  std::vector<uint8_t> bytes = saved.Bytes();
  // The version bytes are patched by position, so the tag is checked first to confirm that the
  // chunk starts where expected.
  ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PgCn");
  // The version is stored low byte first: 28 becomes 1C 00.
  bytes[4] = static_cast<uint8_t>(c.Version & 0xFF);
  bytes[5] = static_cast<uint8_t>(c.Version >> 8);
  // A fresh card is used, so the length checked below comes from the loaded chunk and not from the
  // earlier Set.
  TFxRig b(EffectInfo(c.Unit), 44100, 1);
  TMemoryStream s(bytes);
  b.Fx->LoadProgram(s, true);
  EXPECT_NEAR(b.Fx->GetParamValue(lengthParam), c.Rounded ? 90.0 : 90.4, 2e-3);
}

// For FXDelay2 the cases fix both conditions: version 9 in ticks is rounded, while version 10 in
// ticks and version 9 in milliseconds are left alone.
INSTANTIATE_TEST_SUITE_P(
    Cards, OldPrograms,
    ::testing::Values(TConvertCase{"FXDelay2", 9, 1, true}, TConvertCase{"FXDelay2", 10, 1, false},
                      TConvertCase{"FXDelay2", 9, 0, false}, TConvertCase{"FXDelay1", 5, 1, true},
                      TConvertCase{"FXDelay4Tap1", 9, 1, true}, TConvertCase{"FXEchoDelay1", 9, 1, true},
                      TConvertCase{"FXEchoDelay1", 28, 1, false}, TConvertCase{"FXMultiDelay1", 9, 1, true},
                      TConvertCase{"FXMultiDelay1", 10, 1, false}, TConvertCase{"FXReverb3", 9, 1, true},
                      TConvertCase{"FXReverb4", 9, 1, true}, TConvertCase{"FXReverb4", 10, 1, false}));

// ---- real time ------------------------------------------------------------------------------------

class DelayRealTime : public ::testing::TestWithParam<size_t> {};

TEST_P(DelayRealTime, RenderThreadNeverAllocatesWhileLengthsAndTempoMove) {
  const TEffectCardInfo& info = EffectCardTable()[GetParam()];
  TFxRig rig(info, 48000, 1);
  TFxTempo tempo;
  rig.FollowTempo(tempo);
  rig.Set(12, 1);  // ticks where the card has a unit
  std::vector<float> slice(2 * 48);
  uint64_t allocations = 0;
  for (int block = 0; block < 1500; ++block) {
    if (block % 10 == 0) {
      // Lengths from the GUI side, tempo from the song (seen on the render thread).
      const int32_t step = block / 10;
      // For these two units only the tempo moves. For the rest, lengths run from 4 to 63, and the
      // ParamCount test skips parameters a shorter card lacks.
      if (std::string(info.Unit) != "FXShift1" && std::string(info.Unit) != "FXSurround1")
        for (int32_t k = 13; k <= 16 && k < rig.Card->ParamCount(); ++k) rig.Set(k, 4 + (step * 7) % 60);
      // Tempo falls from 240 to 42 over 100 steps and then jumps back, so a tick grows from about
      // 2.1 ms to 11.9 ms before it shrinks at once.
      tempo.Tempo = 240.0 - (step % 100) * 2.0;  // longer ticks: lines outgrow their buffers
      DeliverPostsToGui();
    }
    TAudioLockGuard lock;
    // The counter is per thread and rendering happens on this one, so it is read right around
    // RenderAudio to leave out allocations by Set, the posts and the lock.
    const uint64_t before = ThreadAllocationCount();
    rig.Rack->RenderAudio(slice.data(), static_cast<int32_t>(slice.size()));
    allocations += ThreadAllocationCount() - before;
  }
  EXPECT_EQ(allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cards, DelayRealTime, ::testing::Range<size_t>(0, EffectCardTable().size()),
                         [](const ::testing::TestParamInfo<size_t>& p) {
                           // The name carries no index, so each unit may appear only once in the
                           // card table.
                           return std::string(EffectCardTable()[p.param].Unit);
                         });

class FilterRealTime : public ::testing::TestWithParam<const char*> {};

TEST_P(FilterRealTime, FilterTypesChangeFromAnotherThreadWhileRendering) {
  TFxRig rig(EffectInfo(GetParam()), 48000, 1);
  int32_t typeParam = -1;
  // rfind with position 0 is a prefix test; the loop stops at the first match, and -1 remains if
  // there is none.
  for (int32_t i = kBaseParamCount; i < rig.Fx->ParamCount() && typeParam < 0; ++i)
    if (rig.Fx->Descriptor(i).ShortName.rfind("Filter Type", 0) == 0) typeParam = i;
  // A fatal assertion returns from the test, so it stands before the thread starts: destroying a
  // std::thread that is still joinable ends the process.
  ASSERT_GE(typeParam, 0);
  for (int32_t i = kBaseParamCount; i < rig.Fx->ParamCount(); ++i)
    if (rig.Fx->Descriptor(i).ShortName.rfind("Filter", 0) == 0 && rig.Fx->Descriptor(i).Kind == 11) rig.Set(i, 1);
  std::atomic<bool> stop{false};
  std::atomic<int> blocks{0};
  // The guard lives for one pass of the loop, so the audio lock is released between blocks.
  std::thread render([&] {
    std::vector<float> slice(2 * 48);
    while (!stop.load()) {
      TAudioLockGuard lock;
      rig.Rack->RenderAudio(slice.data(), static_cast<int32_t>(slice.size()));
      ++blocks;
    }
  });
  for (int n = 0; n < 200; ++n) {
    // The type cycles through 0, 17 and 34, so each pass after the first sets a different type
    // from the one before.
    rig.Set(typeParam, (n * 17) % 51);
    DeliverPostsToGui();
    const int seen = blocks.load();
    while (blocks.load() == seen) std::this_thread::yield();  // a block renders the change
  }
  stop = true;
  // After the join this thread alone renders, and the final run shows whether the switching left
  // non-finite values in the card's state.
  render.join();
  std::vector<double> out;
  rig.RunMs(50, nullptr, &out);
  EXPECT_TRUE(AllFinite(out));
}

INSTANTIATE_TEST_SUITE_P(Cards, FilterRealTime,
                         ::testing::Values("FXDelay1", "FXEchoDelay1", "FXMultiDelay1", "FXSurround1"),
                         [](const ::testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

}  // namespace
