/*
 * Pins the MIDI helpers to worked values: splitting and joining 14-bit numbers, building RPN
 * messages, song positions, name lookups, curves, and the defaults written into the MIDI-in state
 * and voice parameters. The lookups and curves are checked between InitMidiHelpers and
 * DoneMidiHelpers, while the splitting and message checks call neither.
 */
#include <gtest/gtest.h>

#include "song/EventRecord.h"
#include "song/MidiHelpers.h"

TEST(MidiHelpersTest, SplitsAndMessages) {
  struct Case {
    // The signed bend is shifted by 8192 and cut into 7-bit halves: 0 becomes 8192 = 64 * 128 + 0,
    // and 8191 becomes 16383 = 127 * 128 + 127.
    int16_t v;
    int msb, lsb;
  } cases[] = {{0, 64, 0}, {-8192, 0, 0}, {8191, 127, 127}};
  for (const auto& c : cases) {
    uint8_t lsb, msb;
    SplitPitchBend(c.v, lsb, msb);
    EXPECT_EQ(msb, c.msb);
    EXPECT_EQ(lsb, c.lsb);
  }
  TEventRecord e;
  e.EventType = 20;
  e.Data1 = 0;
  e.Data2 = 2 * 128;
  uint32_t m1, m2, m3, m4;
  MakeRpnMessages(e, 2, m1, m2, m3, m4);
  EXPECT_EQ(m1, 0x000065B2u);
  EXPECT_EQ(m2, 0x000064B2u);
  EXPECT_EQ(m3, 0x000206B2u);
  EXPECT_EQ(m4, 0x000026B2u);
  MakeNrpnMessages(e, 0, m1, m2, m3, m4);
  EXPECT_EQ(m1 & 0xFF00, 0x6300u);
  // The low half comes first: 5 + 2 * 128 = 261.
  EXPECT_EQ(JoinMsbLsb(5, 2), 261);
}

TEST(MidiHelpersTest, SongPositionNamesAndCurves) {
  InitMidiHelpers();
  EXPECT_EQ(SongPosToTicks(4, 120), 120);
  // One song position is a quarter of the division: 120 / 4 = 30 ticks, and 480 / 30 = 16.
  EXPECT_EQ(TicksToSongPos(480, 120), 16);
  EXPECT_EQ(ControllerName(7), "Volume Coarse");
  EXPECT_EQ(ControllerName(133), "RPN Coarse Tune");
  EXPECT_EQ(ControllerName(3), "");
  EXPECT_EQ(ControllerName(134), "");
  EXPECT_EQ(MetaEventName(true, 6), "Unknown");
  EXPECT_EQ(MetaEventName(false, 6), "Unknown");
  EXPECT_EQ(MetaEventName(false, 9), "MiscText");
  EXPECT_EQ(MetaEventName(true, 81), "Tempo Change");
  const double tri[] = {0, 2.0 / 3, 4.0 / 3, 1, 1.0 / 3, -1.0 / 3};
  for (int j = 0; j < 6; ++j) EXPECT_NEAR(TriangleLfo(j, 3), tri[j], 1e-12);
  EXPECT_EQ(CurveValue(0.5f, 0), 1.0f);
  EXPECT_FLOAT_EQ(CurveValue(1, 12), 0.5f);
  EXPECT_FLOAT_EQ(CurveValue(1, -12), 2.0f);
  EXPECT_DOUBLE_EQ(MidiValueTable(14)[0], -5 / 11.0);
  EXPECT_DOUBLE_EQ(MidiValueTable(8)[3], 1.0);
  DoneMidiHelpers();
}

TEST(MidiHelpersTest, ParameterBlockDefaults) {
  TMidiInState s;
  // A dirty value beforehand shows that InitMidiInState really overwrites the array.
  s.ControllerValues[1] = 0.7;
  InitMidiInState(s);
  EXPECT_EQ(s.ControllerValues[1], 0.0);
  EXPECT_EQ(s.ControllerValues[7], 1.0);
  EXPECT_EQ(s.ControllerValues[131], 0.015625);
  EXPECT_EQ(s.ControllerKinds[72], 2);
  EXPECT_EQ(s.ControllerFactors[72], 1.0f);
  EXPECT_EQ(s.ControllerFactors[70], 0.0f);
  TVoiceParams v;
  InitVoiceParams(v);
  EXPECT_EQ(v.FilterEnvAmount, 1.0f);
  EXPECT_EQ(v.Reserved, 0.0f);
  EXPECT_EQ(v.PitchFactor, 1.0f);
}
