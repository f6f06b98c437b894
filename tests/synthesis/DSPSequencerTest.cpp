#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/RealTimeBlock.h"
#include "synthesis/DSPSequencer.h"
#include "ui/xsMusic.h"

namespace {

// A song clock that runs at a tempo: each slice moves it one millisecond.
struct TTestSong {
  TSongClock Clock;
  explicit TTestSong(double bpm, bool running = true) {
    SetSongClockTempo(Clock, bpm);
    Clock.Running = running ? 1 : 0;
    Bpm = bpm;
  }
  void Tick() {
    if (Clock.Running) Clock.SongPosition += Bpm / 60000.0;
  }
  double Bpm;
};

// Plain gain path: the buffer is the gate target (gate amount 1, level amount 0).
template <class TSeq>
void PlainGate(TSeq& s, TTestSong& song) {
  s.SetSongClock(&song.Clock);
  s.SeedRandom(7);
  s.SetGateAmount(1.0);
  s.SetLevelAmount(0.0);
}

// Runs slices and lists the slice after which the current step changed.
template <class TSeq>
std::vector<int> StepChanges(TSeq& s, TTestSong& song, int slices) {
  std::vector<int> at;
  for (int k = 0; k < slices; ++k) {
    const int before = s.CurrentStep;
    s.ProcessSample();
    song.Tick();
    if (s.CurrentStep != before) at.push_back(s.Clock.Ticks);
  }
  return at;
}

}  // namespace

TEST(DSPSequencer, StepBoundariesFollowTheSongAtSwing50And66) {
  TTestSong song(120.0);
  TDSPSequencer64 s;
  PlainGate(s, song);
  s.SetSteps(4);
  s.Restart();
  // 120 BPM: 0.24 ticks a millisecond; a step of 30 ticks is a sixteenth (125 ms).
  EXPECT_EQ(StepChanges(s, song, 1000), (std::vector<int>{30, 60, 90, 120, 150, 180, 210, 240}));

  TTestSong song2(120.0);
  TDSPSequencer64 w;
  PlainGate(w, song2);
  w.SetSteps(4);
  w.SetSwing(0.66);
  w.Restart();
  // Even steps last 1.32 x 30 = 39.6 ticks, the odd one ends at the pair boundary.
  EXPECT_EQ(StepChanges(w, song2, 1000), (std::vector<int>{40, 60, 100, 120, 160, 180, 220, 240}));
}

TEST(DSPSequencer, LengthCodesSetTheGate) {
  struct TCase {
    int Code;
  };
  // Len 30, LenF 0.75: the gate lasts 22.5 ticks; code 9 is the factor 0
  // (0.001 tick); 1000 holds the whole step; 0 is the step-off level.
  for (TCase c : {TCase{4}, TCase{9}, TCase{1000}, TCase{0}}) {
    TTestSong song(120.0);
    TDSPSequencer64 s;
    PlainGate(s, song);
    s.SetSteps(2);
    s.SetStepOffGate(0.25);
    s.SetStepLengthCode(0, c.Code);
    s.Restart();
    int on = 0, offLevel = 0;
    for (int k = 0; k < 124; ++k) {  // the first step: 125 ms
      s.ProcessSample();
      song.Tick();
      if (s.Buffer[43] == 1.0) ++on;
      if (std::fabs(s.Buffer[43] - 0.25) < 1e-12) ++offLevel;
    }
    switch (c.Code) {
      case 4: EXPECT_NEAR(on, 22.5 / 0.24, 3); break;
      case 9: EXPECT_LE(on, 5); break;
      case 1000: EXPECT_EQ(on, 123); break;  // the first slice ramps from 0
      default: EXPECT_EQ(offLevel, 123); break;
    }
  }
}

TEST(DSPSequencer, TieOnTheStepKeepsTheLevelAcrossTheStep) {
  TTestSong song(120.0);
  TDSPSequencer64 s;
  PlainGate(s, song);
  s.SetSteps(2);
  s.SetGateOffLevel(0.0);
  s.SetStepLengthCode(0, 1000);
  s.Restart();
  s.ProcessSample();
  EXPECT_EQ(s.Steps[0].GateOffLevel, s.Steps[0].GateOnLevel);
  EXPECT_EQ(s.Steps[0].GateLength, s.Steps[0].StepLength);
  EXPECT_TRUE(s.Steps[1].TiedFromPrevious);
}

TEST(DSPSequencer, PeakBelowTheFloorHoldsAndCyclesStop) {
  TTestSong song(120.0);
  TDSPSequencer64 hold;
  PlainGate(hold, song);
  hold.SetGateEnvAmount(1.0);
  hold.SetGateEnvBase(0.0);
  hold.SetLengthFactor(1.0f);
  hold.SetAttack(10.0);
  hold.SetPeak(0.004);
  hold.SetRelease(10.0);
  hold.Restart();
  for (int k = 0; k < 3000; ++k) {
    hold.ProcessSample();
    song.Tick();
  }
  EXPECT_EQ(hold.CyclesDone, 0);
  for (int i = 0; i < 44; ++i) EXPECT_EQ(hold.Buffer[static_cast<size_t>(i)], 1.0);

  TTestSong song2(120.0);
  TDSPSequencer64 two;
  PlainGate(two, song2);
  two.SetAttack(10.0);
  two.SetPeak(10.0);
  two.SetRelease(10.0);
  two.SetCycles(2);
  two.Restart();
  int ranSlices = 0;
  for (int k = 0; k < 3000; ++k) {
    if (two.IsRunning()) ++ranSlices;
    two.ProcessSample();
    song2.Tick();
  }
  EXPECT_EQ(two.CyclesDone, 2);
  EXPECT_FALSE(two.IsRunning());
  EXPECT_NEAR(ranSlices, 2 * 30 / 0.24, 4);  // two cycles of 30 ticks
}

TEST(DSPSequencer, UnitZeroCountsMillisecondsAndUnitNineIsSixteenTimesUnitOne) {
  TTestSong stopped(120.0, false);
  TDSPSequencer64 ms;
  PlainGate(ms, stopped);
  ms.SetUnit(0);
  ms.SetSteps(64);
  ms.Restart();
  EXPECT_EQ(StepChanges(ms, stopped, 95).size(), 3u);  // a step of 30 ms
  auto steps = [&](int unit) {
    TDSPSequencer64 s;
    PlainGate(s, stopped);
    s.SetSteps(64);
    s.SetUnit(unit);
    s.Restart();
    int changes = 0;
    for (int k = 0; k < 2000; ++k) {
      const int before = s.CurrentStep;
      s.ProcessSample();
      if (s.CurrentStep != before) ++changes;
    }
    return changes;
  };
  const int one = steps(1), nine = steps(9);
  EXPECT_NEAR(one, 2000 * 0.24 / 30, 1);
  EXPECT_NEAR(nine, 16 * one, 16);
}

TEST(DSPSequencer, KeyMinusEightFollowsTheHostKey) {
  BuildChordTable();
  TTestSong song(120.0);
  auto pitch = [&](int host) {
    TDSPSequencer64 s;
    PlainGate(s, song);
    s.SetDiatonic(true);
    s.SetDiatChance(1.0);
    s.SetKeySig(-8);
    s.SetHostKey(static_cast<int16_t>(host));
    s.SetStepPitch(0, 1);  // C sharp over C
    s.Restart();
    s.ProcessSample();
    return s.PitchModeValue;
  };
  EXPECT_EQ(pitch(0), 2);  // C major: up to D
  EXPECT_EQ(pitch(2), 1);  // D major holds C sharp
  TDSPSequencer64 octave;
  PlainGate(octave, song);
  octave.SetDiatonic(true);
  octave.SetKeySig(5);  // B major: no C
  octave.SetStepPitch(0, 12);
  octave.Restart();
  EXPECT_EQ(octave.PitchModeValue, 12);  // a whole octave is never snapped
}

TEST(DSPSequencer, StepEnvelopeCurveAtHalfIsAStraightLine) {
  for (int i = 0; i <= 1000; ++i) {
    const double x = i / 1000.0;
    EXPECT_NEAR(StepEnvelopeCurve(x, 0.5), x, 1e-12);
  }
  for (double h : {0.0, 0.1, 0.9, 1.0})
    for (int i = 0; i <= 100; ++i) {
      const double y = StepEnvelopeCurve(i / 100.0, h);
      EXPECT_GE(y, 0.0);
      EXPECT_LE(y, 1.0);
    }
}

TEST(DSPSequencer, GateEnvelopePhasesAreSampleExactAndNeverAboveOne) {
  // 0.25 ticks a millisecond and 4 ms a tick keep every phase edge on a slice.
  TTestSong song(125.0, false);
  TDSPSequencer64 s;
  PlainGate(s, song);
  s.SetGateEnvAmount(1.0);
  s.SetGateEnvBase(0.0);
  s.SetLengthFactor(1.0f);
  s.SetStartDelay(12.0);  // 48 slices
  s.SetAttack(24.0);      // 96 slices
  s.SetPeak(12.0);        // 48 slices
  s.SetRelease(24.0);     // 96 slices
  s.SetSpace(12.0);       // 48 slices
  s.Restart();
  const int n = 44;
  const double tickSamples = 4.0 * n;  // samples of one tick
  std::vector<std::vector<double>> slices;
  for (int k = 0; k < 336; ++k) {
    s.ProcessSample();
    slices.emplace_back(s.Buffer.begin(), s.Buffer.begin() + n);
  }
  for (const auto& sl : slices)
    for (double v : sl) EXPECT_LE(v, 1.0);
  // Delay: the last gate (1) held over the first slice, ramped in from the
  // previous gate target of 0; then silence.
  for (int i = 0; i < n - 1; ++i) EXPECT_NEAR(slices[0][static_cast<size_t>(i)], i / 44.0, 1e-12);
  EXPECT_EQ(slices[0][n - 1], 0.0);
  for (int k = 1; k < 48; ++k) EXPECT_EQ(*std::max_element(slices[static_cast<size_t>(k)].begin(), slices[static_cast<size_t>(k)].end()), 0.0);
  // Attack: the counter holds the delay's samples too; kept within 0..1.
  for (int k = 48; k < 144; ++k)
    for (int i = 0; i < n; ++i) {
      const double counter = 48.0 * n + (k - 48) * n + i;
      EXPECT_NEAR(slices[static_cast<size_t>(k)][static_cast<size_t>(i)], std::min(1.0, counter / (24 * tickSamples)),
                  1e-12);
    }
  for (int k = 144; k < 192; ++k)
    for (int i = 0; i < n; ++i) EXPECT_EQ(slices[static_cast<size_t>(k)][static_cast<size_t>(i)], 1.0);
  for (int k = 192; k < 288; ++k)
    for (int i = 0; i < n; ++i) {
      const double since = (k - 192) * n + i;
      EXPECT_NEAR(slices[static_cast<size_t>(k)][static_cast<size_t>(i)], 1.0 - since / (24 * tickSamples), 1e-12);
    }
  // Space: one slice fades from the last gate (0) towards 1 by g, then silence.
  for (int i = 0; i < n; ++i) EXPECT_NEAR(slices[288][static_cast<size_t>(i)], i / 44.0, 1e-12);
  for (int k = 289; k < 336; ++k) EXPECT_EQ(*std::max_element(slices[static_cast<size_t>(k)].begin(), slices[static_cast<size_t>(k)].end()), 0.0);
  EXPECT_EQ(s.CyclesDone, 1);
}

TEST(DSPSequencer, AllOffPatternsRecalculateAndRun) {
  TTestSong song(120.0);
  TDSPSequencer s;
  PlainGate(s, song);
  s.SetSteps(32);
  for (int i = 0; i < 32; ++i) s.SetStepPitch(i, TDSPSequencer::kOff);
  s.Recalculate();  // walked forever over the Off steps once
  s.Restart();
  for (int k = 0; k < 200; ++k) s.ProcessSample();
  EXPECT_FALSE(s.GateActive);
}

TEST(DSPSequencer, ThirtyTwoStepTiesHoldTheGate) {
  TTestSong song(120.0);
  TDSPSequencer s;
  PlainGate(s, song);
  s.SetSteps(4);
  for (int i = 0; i < 4; ++i) s.SetStepPitch(i, 3);
  s.SetStepPitch(1, TDSPSequencer::kOff);
  s.SetStepPitch(2, TDSPSequencer::kTie);
  s.Recalculate();
  // Step 0 reaches the tie over the Off step: its gate lasts its whole step.
  EXPECT_TRUE(s.Steps[0].TiedOnward);
  EXPECT_EQ(s.Steps[0].GateLength, s.Steps[0].StepLength);
  EXPECT_EQ(s.Steps[0].GateOffLevel, s.Steps[0].GateOnLevel);
  EXPECT_FALSE(s.Steps[3].TiedOnward);
  // Indices and counts past the 32 records are refused or clamped.
  s.SetStepPitch(32, 5);
  s.SetStepPitch(-1, 5);
  s.SetSteps(64);
  EXPECT_EQ(s.StepCount, 32);
  EXPECT_EQ(s.StepCapacity(), 32);
}

TEST(DSPSequencer, SlicesAndRestartsAllocateNothing) {
  BuildChordTable();
  TTestSong song(120.0);
  TDSPSequencer64 s;
  PlainGate(s, song);
  s.SetArpChord(1);
  s.SetArpMode(5);
  s.SetOctaveRange(2);
  s.SetOctaveMode(2);
  s.SetEnvType(1);
  s.SetGateEnvAmount(0.5);
  s.SetLevelEnvAmount(0.5);
  {
    TRealTimeBlock block;
    s.Restart();
    for (int k = 0; k < 500; ++k) {
      s.ProcessSample();
      song.Tick();
    }
  }
  for (int i = 0; i < 44; ++i) EXPECT_TRUE(std::isfinite(s.Buffer[static_cast<size_t>(i)]));
}

TEST(DSPSequencer, ArpeggioWalksTheChordOrderStepByStep) {
  BuildChordTable();
  TTestSong song(120.0);
  TDSPSequencer64 s;
  PlainGate(s, song);
  s.SetSteps(8);
  s.SetPitchMode(1);  // octave + chord offsets
  s.SetArpChord(1);
  s.SetArpMode(1);
  s.SetOctaveRange(0);
  s.Restart();
  std::vector<int> seen{s.PitchModeValue};
  for (int k = 0; k < 600; ++k) {
    const int before = s.CurrentStep;
    s.ProcessSample();
    song.Tick();
    if (s.CurrentStep != before) seen.push_back(s.PitchModeValue);
  }
  const auto& notes = ChordTable[1].Offsets;
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], notes[i % notes.size()]) << i;
}

TEST(DSPSequencer, SlicesWithoutEnvelopeAmountsKeepTheEnvelopeStateOfFullOnes) {
  // Without envelope amounts a slice skips the envelope's samples; its phase
  // state must advance as if they were written.
  TTestSong song(125.0, false);
  TDSPSequencer64 plain, shaped;
  for (TDSPSequencer64* s : {&plain, &shaped}) {
    PlainGate(*s, song);
    s->SetStartDelay(5.0);
    s->SetAttack(7.0);
    s->SetPeak(3.0);
    s->SetRelease(9.0);
    s->SetSpace(4.0);
    s->SetEnvType(1);
  }
  shaped.SetGateEnvAmount(1e-200);
  plain.Restart();
  shaped.Restart();
  for (int k = 0; k < 700; ++k) {
    plain.ProcessSample();
    shaped.ProcessSample();
    ASSERT_EQ(plain.SampleCounter, shaped.SampleCounter) << k;
    ASSERT_EQ(plain.LastGate, shaped.LastGate) << k;
    ASSERT_EQ(plain.DelayCounter, shaped.DelayCounter) << k;
    ASSERT_EQ(plain.ReleaseMarker, shaped.ReleaseMarker) << k;
    ASSERT_EQ(plain.SpaceMarker, shaped.SpaceMarker) << k;
    for (int i = 0; i < 44; ++i) ASSERT_NEAR(plain.Buffer[static_cast<size_t>(i)], shaped.Buffer[static_cast<size_t>(i)], 1e-12);
  }
  EXPECT_GE(plain.CyclesDone, 2);
}

TEST(DSPSequencer, ASliceFollowsARateChangeOfItsContext) {
  TDSPRateContext context;
  UpdateRateContext(context, 44100, 44);
  TTestSong song(120.0);
  TDSPSequencer64 s;
  PlainGate(s, song);
  s.ShareRateContext();
  s.SetRateContext(&context);
  s.Restart();
  s.ProcessSample();
  EXPECT_EQ(s.SliceSamples, 44);
  UpdateRateContext(context, 192000, 192);  // the record rewritten in place
  s.ProcessSample();
  EXPECT_EQ(s.SliceSamples, 192);
  for (int i = 0; i < 192; ++i) EXPECT_TRUE(std::isfinite(s.Buffer[static_cast<size_t>(i)]));
}
