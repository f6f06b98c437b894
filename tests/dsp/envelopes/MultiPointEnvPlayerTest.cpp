/*
 * Steps a multi-point envelope player through its envelope and checks level, position and segment
 * after each kind of event. Point and marker edits go through the envelope, which keeps the
 * derived Kind in the shared settings record; ValueAt then reads both, moves the player on and
 * leaves the level in Output. Trigger and release act on the player between such calls. Later
 * tests cover rendering beside running voices, random settings, allocation and extreme point
 * times.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <random>
#include <vector>

#include "base/RealTime.h"
#include "dsp/envelopes/MultiPointEnvelope.h"

namespace {

// An envelope on a settings record of its own, with a player on it.
struct TRig {
  TMultiPointEnvSettings Settings;
  TMultiPointEnvelopeData E;
  TMultiPointEnvPlayer P;
  TMultiPointEnvTempo Tempo;
  TRig() {
    InitMultiPointEnvelopeSettings(Settings);
    E.SetSettings(&Settings);
    E.SetLfoRate(E.LfoRate);
    InitMultiPointEnvPlayer(P);
    // The player points at members of this same rig, so pass a rig by reference: a copy's player
    // would still use the first rig's envelope and tempo.
    P.Envelope = &E;
    P.Tempo = &Tempo;
    MultiPointEnvResetPlayer(&E, &P);
  }
  // One call is one tick on average while Settings.Advance is on. Tests that set Advance to 0
  // place the player with Locate and read a fixed position instead.
  float Step() {
    E.ValueAt(P);
    return P.Output;
  }
};

}  // namespace

TEST(MultiPointEnvPlayer, WholeTickAccumulatorMovesZeroThenTwo) {
  TRig r;  // two points at 1.0, free running, one tick per call
  ASSERT_EQ(r.Settings.Kind, 4);
  std::vector<float> positions;
  for (int i = 0; i < 1000; ++i) {
    EXPECT_EQ(r.Step(), 1.0f);
    positions.push_back(r.P.Position);
  }
  EXPECT_EQ(positions[0], 0.0f);
  EXPECT_EQ(positions[1], 2.0f);
  EXPECT_EQ(positions[2], 2.0f);
  EXPECT_EQ(positions[3], 4.0f);
  // Odd indices land one tick ahead and even ones on their own index, so the last call, index 999,
  // reads 1000, the time of the second point.
  EXPECT_EQ(r.P.Position, 1000.0f);
  EXPECT_EQ(r.P.Segment, 1);
}

TEST(MultiPointEnvPlayer, SustainHoldsThenReleaseJumps) {
  TRig r;
  r.E.ResetPoints();
  // The end point moves to 100 before 300 is added, so the new point comes last: (0, 0) (100, 0.6)
  // (300, 0), with the sustain on index 1.
  r.E.GetPoint(1)->X = 100;
  r.E.GetPoint(1)->Y = 0.6f;
  r.E.AddPoint(300, 0.0f);
  r.E.GetPoint(0)->Y = 0.0f;
  r.E.SetCurveMode(1);  // straight segments
  r.E.ToggleSustainPoint(1);
  ASSERT_EQ(r.Settings.Kind, 2);
  for (int i = 0; i < 400; ++i) r.Step();
  EXPECT_FLOAT_EQ(r.P.Output, 0.6f);
  EXPECT_GT(r.P.Position, 300.0f);  // the position runs on while the level holds
  r.E.ReleaseMode = 1;
  MultiPointEnvRelease(&r.E, &r.P);
  // Release mode 1 goes back from the overrun position to the sustain point's time, so the release
  // segment is played from its start.
  EXPECT_EQ(r.P.Position, 100.0f);
  EXPECT_EQ(r.P.Segment, 1);
  EXPECT_EQ(r.P.ReleaseFlags & 2, 2);
  for (int i = 0; i < 101; ++i) r.Step();
  // About 100 ticks into the 200-tick fall from 0.6 to 0 gives 0.3. The tolerance covers the
  // uneven steps, as one tick changes the level by only 0.003.
  EXPECT_NEAR(r.P.Output, 0.3f, 0.02f);  // half-way down the release segment
}

TEST(MultiPointEnvPlayer, LoopRunsBetweenLoopStartAndLoopEnd) {
  TRig r;
  r.E.SetCurveMode(1);
  r.E.GetPoint(0)->Y = 0.0f;
  r.E.GetPoint(1)->X = 100;  // (0, 0) (100, 1) (200, 0) (300, 0.5)
  r.E.AddPoint(200, 0.0f);
  r.E.AddPoint(300, 0.5f);
  r.E.ToggleLoopStart(0);
  r.E.ToggleSustainPoint(2);
  ASSERT_EQ(r.Settings.Kind, 3);
  float highest = 0.0f;
  for (int i = 0; i < 1000; ++i) {
    r.Step();
    ASSERT_LE(r.P.Position, 200.0f);
    // The loop from point 0 to point 2 holds segments 0 and 1 only.
    ASSERT_LT(r.P.Segment, 2);
    highest = std::max(highest, r.P.Output);
  }
  // Proves that the loop really passes the peak at 100; a player stuck at the start would also
  // meet the bounds above.
  EXPECT_GT(highest, 0.95f);
  // Released, it leaves the loop and plays on to the end.
  MultiPointEnvRelease(&r.E, &r.P);
  // 400 ticks reach the last point at 300 from anywhere in the loop, even from position 0.
  for (int i = 0; i < 400; ++i) r.Step();
  EXPECT_EQ(r.P.Segment, 3);
  EXPECT_FLOAT_EQ(r.P.Output, 0.5f);
  // The stored reverse and back-and-forth styles stay inside the loop too.
  for (uint8_t style : {1, 2}) {
    TRig s;
    s.E.AddPoint(100, 0.2f);
    s.E.AddPoint(200, 0.8f);
    s.E.AddPoint(300, 0.4f);
    s.E.ToggleLoopStart(1);
    s.E.ToggleSustainPoint(3);
    s.E.LoopStyle = style;
    for (int i = 0; i < 2000; ++i) {
      s.Step();
      ASSERT_GE(s.P.Segment, 0);
      ASSERT_LT(s.P.Segment, 3);
      // The run from 0 up to the loop start at 100 lies outside the loop, so the lower bound
      // counts only after it is surely over.
      if (i > 400) {
        ASSERT_GE(s.P.Position, 100.0f) << int(style) << " " << i;
      }
    }
  }
}

TEST(MultiPointEnvPlayer, ReleaseModeThreeScalesEveryLevel) {
  TRig r;
  r.E.SetCurveMode(1);
  r.E.GetPoint(0)->Y = 0.8f;
  r.E.GetPoint(1)->X = 100;
  r.E.AddPoint(300, 0.8f);
  r.E.AddPoint(500, 0.4f);
  r.E.ToggleSustainPoint(2);
  r.E.ReleaseMode = 3;
  for (int i = 0; i < 50; ++i) r.Step();
  // The sustain level is 0.8, so an overwritten value of 0.4 gives the scale 0.4 / 0.8 = 0.5.
  r.P.EnvValue = 0.4f;  // released at half the sustain level
  MultiPointEnvRelease(&r.E, &r.P);
  EXPECT_FLOAT_EQ(r.P.ReleaseScale, 0.5f);
  r.Step();
  // This also shows the jump to the sustain point: 0.8 x 0.5 = 0.4, while staying near position 50
  // would give about 0.9 x 0.5 = 0.45.
  EXPECT_NEAR(r.P.Output, 0.4f, 1e-6);
  for (int i = 0; i < 300; ++i) r.Step();
  EXPECT_NEAR(r.P.Output, 0.2f, 1e-6);  // the last point's 0.4, halved
}

TEST(MultiPointEnvPlayer, AbsoluteLfoIsATriangleAtHalfWidth) {
  TRig r;
  r.E.SetEnvMode(2);
  r.E.SetLfoWidth(0.5f);
  r.E.SetLfoCentre(0.5f);
  r.E.SetLfoCurve(0.5f);
  r.E.SetLfoRate(1.0f);  // factor 0.1: one cycle per 10 ticks
  // With the advance off, ValueAt evaluates exactly the position Locate has set.
  r.Settings.Advance = 0;
  struct TCase {
    float Position;
    float Output;
  };
  // w runs -1 at phase 0 to +1 at the centre; the output is (1 + w) / 2 at level 1.
  for (TCase c : {TCase{0.0f, 0.0f}, {2.5f, 0.5f}, {5.0f, 1.0f}, {7.5f, 0.5f}}) {
    r.E.Locate(r.P, c.Position);
    r.E.ValueAt(r.P);
    EXPECT_NEAR(r.P.Output, c.Output, 1e-5) << c.Position;
  }
}

TEST(MultiPointEnvPlayer, RetriggerByModeAndTriggerMode) {
  // An ASSERT returns only from the function it stands in, here the lambda, so the calling test
  // goes on after a failed Kind check.
  auto looping = [](TRig& r, uint8_t mode) {
    r.E.AddPoint(500, 0.5f);
    r.E.ToggleLoopStart(0);
    r.E.ToggleSustainPoint(2);
    r.E.SetEnvMode(mode);
    ASSERT_EQ(r.Settings.Kind, 3);
  };
  TMultiPointEnvNote note;
  {
    TRig r;
    looping(r, 4);
    for (int i = 0; i < 200; ++i) r.Step();
    const float pos = r.P.Position;
    MultiPointEnvTrigger(&r.E, &r.P, note);
    EXPECT_EQ(r.P.Position, pos);  // continuous LFO keeps running
  }
  {
    TRig r;
    looping(r, 1);
    for (int i = 0; i < 200; ++i) r.Step();
    MultiPointEnvTrigger(&r.E, &r.P, note);
    EXPECT_EQ(r.P.Position, 0.0f);
  }
  {
    TRig r;
    r.E.AddPoint(500, 0.5f);
    r.E.ToggleSustainPoint(1);
    r.Settings.TriggerMode = 3;
    for (int i = 0; i < 10; ++i) r.Step();
    const TMultiPointEnvPlayer before = r.P;
    MultiPointEnvRelease(&r.E, &r.P);
    // With trigger mode 3 the release leaves the player as it was, although the envelope has a
    // sustain point.
    EXPECT_EQ(r.P.Released, before.Released);
    EXPECT_EQ(r.P.Position, before.Position);
  }
}

TEST(MultiPointEnvPlayer, ContinueSourcePicksTheFadeInStart) {
  for (uint16_t source : {0, 15}) {
    SCOPED_TRACE(source);
    TRig r;
    r.E.AddPoint(100, 0.5f);
    r.E.AddPoint(200, 1.0f);
    r.E.GetPoint(0)->Y = 0.0f;
    r.E.ToggleDecayPoint(2);
    r.E.SetContinueSource(source);
    for (int i = 0; i < 300; ++i) r.Step();
    const float old = r.P.EnvValue;
    // The first point is at 0, so a high old level makes a fade from it distinct from a plain
    // restart.
    ASSERT_GT(old, 0.5f);
    TMultiPointEnvNote note;
    MultiPointEnvTrigger(&r.E, &r.P, note);
    if (source == 0) {
      // Source 0 starts no fade-in, which the counter shows as -1.
      EXPECT_EQ(r.P.FadeInLeft, -1);
    } else {
      EXPECT_EQ(r.P.FadeInTotal, 80);  // attack sum 100 x 0.8
      EXPECT_FLOAT_EQ(r.P.StartLevel, old);  // factor 1.0
      r.Step();
      EXPECT_FLOAT_EQ(r.P.EnvValue, old);
    }
  }
}

// Rendering a wave and hovering over a segment evaluate with a copy of the
// settings: the record the voices read is never touched.
TEST(MultiPointEnvPlayer, RenderAndHoverLeaveTheVoicesSettingsAlone) {
  TRig r;
  r.E.AddPoint(500, 0.2f);
  r.Settings.Advance = 0;
  std::vector<double> out(64);
  r.E.RenderToArray(64, out.data());
  EXPECT_EQ(r.Settings.Advance, 0);
  EXPECT_EQ(out[0], 1.0);
  r.E.FindSegmentNear(250.0f, 0.6f, 50.0f);
  EXPECT_EQ(r.Settings.Advance, 0);
  // Both values of Advance are tried, since code that always left the same one behind would pass
  // with just one of them.
  r.Settings.Advance = 1;
  r.E.RenderToArray(64, out.data());
  r.E.FindSegmentNear(250.0f, 0.6f, 50.0f);
  EXPECT_EQ(r.Settings.Advance, 1);
  // The hover test finds the segment whose middle lies on the curve.
  EXPECT_EQ(r.E.FindSegmentNear(250.0f, 0.6f, 10.0f), r.E.GetPoint(0));
  EXPECT_EQ(r.E.FindSegmentNear(250.0f, 0.95f, 10.0f), nullptr);
}

TEST(MultiPointEnvPlayer, RandomSettingsStayFinite) {
  // The fixed seed repeats the same sequence of random numbers on each run, and a failure prints
  // its round and step.
  std::mt19937 g(2024);
  std::uniform_real_distribution<float> u(0.0f, 1.0f);
  for (int round = 0; round < 300; ++round) {
    TRig r;
    r.E.Randomize(static_cast<int32_t>(g() % 3), g());
    r.E.SetEnvMode(static_cast<uint8_t>(g() % 6));
    // Every third round forces a width of exactly 0, which the random draw would hardly ever give.
    r.E.SetLfoWidth(round % 3 == 0 ? 0.0f : u(g));
    r.E.SetLfoCentre(u(g));
    r.E.SetLfoCurve(u(g));
    r.E.SetLfoPhase(u(g) * 4 - 2);
    r.E.SetLfoRate(u(g));
    r.E.SetSmoothing(static_cast<uint8_t>(g() % 6));
    r.E.Signed = static_cast<uint8_t>(g() % 2);
    r.E.LoopStyle = static_cast<uint8_t>(g() % 3);
    // With four points the markers fall on 1 and 2, so more than three are needed to keep the loop
    // start before its end.
    if (r.E.Count() > 3) {
      r.E.ToggleLoopStart(1);
      r.E.ToggleSustainPoint(r.E.Count() - 2);
    }
    r.Settings.TimeScale = u(g) * 8;
    r.Settings.LfoWidthOffset = u(g) - 0.5f;
    r.Settings.LevelScale = u(g);
    r.P.TimeMod = u(g) * 2 - 1;
    TMultiPointEnvNote note{u(g), u(g), u(g), u(g), u(g), u(g)};
    for (int i = 0; i < 2000; ++i) {
      r.E.ValueAt(r.P);
      ASSERT_TRUE(std::isfinite(r.P.Output)) << round << " " << i;
      // The trigger after step 700 and the release after step 1200 split the run into free,
      // retriggered and released stretches.
      if (i == 700) MultiPointEnvTrigger(&r.E, &r.P, note);
      if (i == 1200) MultiPointEnvRelease(&r.E, &r.P);
    }
  }
  // Width 0 exactly at the centre phase.
  TRig r;
  r.E.SetEnvMode(1);
  r.E.SetLfoWidth(0.0f);
  r.E.SetLfoRate(1.0f);
  r.Settings.Advance = 0;
  // Rate 1.0 gives a cycle of 10 ticks, so position 5 is phase 0.5.
  r.E.Locate(r.P, 5.0f);
  r.E.ValueAt(r.P);
  EXPECT_TRUE(std::isfinite(r.P.Output));
}

TEST(MultiPointEnvPlayer, ValueAtAllocatesNothing) {
  TRig r;
  // The points are built before the count is taken, so only evaluation, trigger and release are
  // measured.
  r.E.Randomize(2, 7);
  TMultiPointEnvNote note;
  const uint64_t before = ThreadAllocationCount();
  {
    ZARVO_REALTIME_SCOPE();
    for (int i = 0; i < 5000; ++i) r.E.ValueAt(r.P);
    MultiPointEnvTrigger(&r.E, &r.P, note);
    MultiPointEnvRelease(&r.E, &r.P);
  }
  EXPECT_EQ(ThreadAllocationCount(), before);
}

// Fuzz finding: two stored points the whole 32-bit range apart.
TEST(MultiPointEnvPlayer, SegmentSpanningTheWholeIntegerRange) {
  TMultiPointEnvelopeData e;
  TMultiPointEnvSettings settings;
  InitMultiPointEnvelopeSettings(settings);
  e.SetSettings(&settings);
  ASSERT_TRUE(e.LoadFromFile(std::string(ZARVO_TEST_DATA) + "/fuzz/envelope-wide-segment.mnv"));
  std::vector<double> out(64);
  e.RenderToArray(64, out.data());
  for (double v : out) EXPECT_TRUE(std::isfinite(v));
  // The distance between these two times is 4294967295, which no signed 32-bit difference can
  // hold.
  e.GetPoint(0)->X = INT32_MIN;
  e.GetPoint(e.Count() - 1)->X = INT32_MAX;
  TMultiPointEnvPlayer p;
  InitMultiPointEnvPlayer(p);
  e.Locate(p, 0.0f);
  e.ValueAt(p);
  EXPECT_TRUE(std::isfinite(p.Output));
  // The attack sum of such points saturates instead of overflowing.
  TMultiPointEnvNote note;
  note.CrossfadeFactor = 1.0f;
  MultiPointEnvTrigger(&e, &p, note);
  e.ValueAt(p);
  EXPECT_TRUE(std::isfinite(p.Output));
}
