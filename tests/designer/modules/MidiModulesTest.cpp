/*
 * Checks the note, controller and host value modules by sending events to the master and reading
 * each module's output block. No test here calls Run: an event pushes the new value into the block
 * at once, for the voice or voices it concerns. Compile has to come before the events, and the
 * voice index is looked up after NoteOn, because the design's voice set decides which voice takes
 * a note. The stream tests need no design; they create modules by code and compare own data under
 * different version texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/RealTime.h"
#include "base/Streams.h"
#include "designer/DesignVoices.h"
#include "designer/modules/MathAndControlHarness.h"
#include "designer/modules/MidiModules.h"
#include "song/xsStreamUtils.h"

using namespace modules_test;

namespace {

std::vector<uint8_t> MidiModulesSaved(const TSPBase& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return s.Bytes();
}

// Voice of the design's voice set that plays a note, or -1.
int VoiceOf(THarness& h, int16_t note) {
  TSPVoices* v = h.List().CurrentVoices();
  // The first match in index order wins. Tests look a note up while it is held and keep the index,
  // so reads after NoteOff use the same voice.
  for (int i = 0; i < v->VoiceCount(); ++i)
    if (v->Voice(i).Note == note) return i;
  return -1;
}

// Velocity 64 gives 64/127, about 0.504, while UseVelocity = 0 gives a plain 1. The release
// velocity of 10 must not show up: both gates drop to 0 on NoteOff.
TEST(NoteModules, GateFollowsVelocityOrOne) {
  THarness h(4);
  auto* gate = h.Add<TSPGate>(54);
  auto* plain = h.Add<TSPGate>(54);
  plain->UseVelocity = 0;
  h.Compile();
  h.Master->NoteOn(60, 64, 0);
  const int v = VoiceOf(h, 60);
  ASSERT_GE(v, 0);
  EXPECT_DOUBLE_EQ(h.Block(gate, 0, 0, v), 64.0 / 127.0);
  EXPECT_DOUBLE_EQ(h.Block(gate, 43, 0, v), 64.0 / 127.0);
  EXPECT_DOUBLE_EQ(h.Block(plain, 0, 0, v), 1.0);
  h.Master->NoteOff(60, 10);
  EXPECT_DOUBLE_EQ(h.Block(gate, 0, 0, v), 0.0);
  EXPECT_DOUBLE_EQ(h.Block(plain, 0, 0, v), 0.0);
}

// Two held notes sit on two voices, and each voice has a block of its own, so one module gives 60
// and 64 at the same time.
TEST(NoteModules, PitchPerVoiceWithinTheKeyRange) {
  THarness h(4);
  auto* pitch = h.Add<TSPNotePitch>(58);
  auto* high = h.Add<TSPNotePitch>(58);
  high->LowKey = 62;
  h.Compile();
  h.Master->NoteOn(60, 100, 0);
  h.Master->NoteOn(64, 100, 0);
  const int a = VoiceOf(h, 60), b = VoiceOf(h, 64);
  ASSERT_NE(a, b);
  EXPECT_DOUBLE_EQ(h.Block(pitch, 0, 0, a), 60.0);
  EXPECT_DOUBLE_EQ(h.Block(pitch, 0, 0, b), 64.0);
  EXPECT_DOUBLE_EQ(h.Block(high, 0, 0, b), 64.0);
  // Only says that the note was not taken; the value such a voice holds instead is left open.
  EXPECT_NE(h.Block(high, 0, 0, a), 60.0);  // note 60 is below its range
}

// -24 and -25 are not MIDI keys, so they are written straight into the voice set and pushed with
// PrecomputeNonCritical instead of NoteOn. The default range takes -24 itself and refuses the key
// just below it.
TEST(NoteModules, KeyRangeIncludesBothBounds) {
  THarness h(2);
  auto* pitch = h.Add<TSPNotePitch>(58);
  h.Compile();
  TSPVoices* voices = h.List().CurrentVoices();
  voices->Voice(0).Note = -24;
  voices->Voice(1).Note = -25;
  pitch->PrecomputeNonCritical();
  EXPECT_DOUBLE_EQ(h.Block(pitch, 0, 0, 0), -24.0);
  EXPECT_NE(h.Block(pitch, 0, 0, 1), -25.0);
}

// With default settings the output holds 100/127 after the note ends. With the two flags set as
// here it changes to the release velocity, 20/127.
TEST(NoteModules, VelocityKeepsOrReplacesOnNoteOff) {
  THarness h(2);
  auto* keep = h.Add<TSPNoteVelocity>(55);
  auto* release = h.Add<TSPNoteVelocity>(55);
  release->RespondToNoteOff = 1;
  release->UseOnVelocityForOff = 0;
  h.Compile();
  h.Master->NoteOn(60, 100, 0);
  const int v = VoiceOf(h, 60);
  EXPECT_DOUBLE_EQ(h.Block(keep, 0, 0, v), 100.0 / 127.0);
  h.Master->NoteOff(60, 20);
  EXPECT_DOUBLE_EQ(h.Block(keep, 0, 0, v), 100.0 / 127.0);
  EXPECT_DOUBLE_EQ(h.Block(release, 0, 0, v), 20.0 / 127.0);
}

// The 14-bit bend -8192..8191 is shifted to 0..16383 and spread over the default range -2..2. The
// centre falls on 8192/16383, slightly above one half, so a bend of 0 gives about 0.00012 and not
// 0. The two ends are exact.
TEST(ControllerModules, PitchBendMapsOntoItsRange) {
  THarness h;
  auto* bend = h.Add<TSPMidiControllerBase>(56);
  h.Compile();
  h.Master->SetPitchBend(0);
  EXPECT_NEAR(h.Block(bend), -2.0 + 4.0 * 8192.0 / 16383.0, 1e-12);
  h.Master->SetPitchBend(-8192);
  EXPECT_DOUBLE_EQ(h.Block(bend), -2.0);
  h.Master->SetPitchBend(8191);
  EXPECT_DOUBLE_EQ(h.Block(bend), 2.0);
  EXPECT_DOUBLE_EQ(bend->LastValue, 2.0);
}

// Controller 7 at 127 reaches the top of its 0..1 range. The RPN module keeps its default range,
// in which the highest 14-bit value reads back as 16383.
TEST(ControllerModules, ControllerAndRpnReadTheirNumber) {
  THarness h;
  auto* cc = h.Add<TSPMidiControllerBase>(57);
  cc->ControllerNumber = 7;
  cc->SetMinText("0");
  cc->SetMaxText("1");
  auto* rpn = h.Add<TSPMidiControllerBase>(59);
  rpn->ControllerNumber = 300;
  h.Compile();
  h.Master->ControllerChanged(7, 127);
  EXPECT_DOUBLE_EQ(h.Block(cc), 1.0);
  h.Master->ControllerChanged(8, 0);  // no module listens to 8
  EXPECT_DOUBLE_EQ(h.Block(cc), 1.0);
  h.Master->RpnChanged(300, 16383);
  EXPECT_DOUBLE_EQ(h.Block(rpn), 16383.0);
}

// Min and Max are the texts typed in, Number the controller number set; the expected fields are
// what ForwardRefresh leaves behind.
struct TMidiModulesRangeCase {
  int32_t Code;
  const char* Min;
  const char* Max;
  int32_t Number;
  float ExpectedMax;
  int32_t ExpectedNumber;
};

class RangeCheck : public ::testing::TestWithParam<TMidiModulesRangeCase> {};

// The maximum must lie far enough above the minimum: 5..5 becomes 5..6, and 1..1.0005 becomes
// 1..1.01. A number outside the kind's range turns into 0, as 128 does for code 57, while code 56
// keeps its 500.
TEST_P(RangeCheck, PropertyChangeWidensRangesAndResetsNumbers) {
  const TMidiModulesRangeCase& c = GetParam();
  THarness h;
  auto* m = h.Add<TSPMidiControllerBase>(c.Code);
  m->SetMinText(c.Min);
  m->SetMaxText(c.Max);
  m->ControllerNumber = c.Number;
  m->ForwardRefresh();
  EXPECT_FLOAT_EQ(m->MaxValue, c.ExpectedMax);
  EXPECT_EQ(m->ControllerNumber, c.ExpectedNumber);
  // The text has to follow the corrected value, because the current layout stores the texts and a
  // reload would otherwise bring the old range back.
  EXPECT_FLOAT_EQ(std::stof(m->MaxText), c.ExpectedMax);
}

INSTANTIATE_TEST_SUITE_P(Cases, RangeCheck,
                         ::testing::Values(TMidiModulesRangeCase{57, "5", "5", 3, 6.0f, 3}, TMidiModulesRangeCase{57, "1", "1.0005", 3, 1.01f, 3},
                                           TMidiModulesRangeCase{59, "0", "10", 20000, 10.0f, 0},
                                           TMidiModulesRangeCase{60, "0", "10", -1, 10.0f, 0},
                                           TMidiModulesRangeCase{57, "0", "10", 128, 10.0f, 0},
                                           TMidiModulesRangeCase{56, "0", "10", 500, 10.0f, 500}));

// Under "1.65" the own data is an int32 number and two raw floats, which come back as the texts
// "-3.5" and "7.25". Saving then writes the text layout that "1.72" reads. Under "1.60" the bytes
// are ignored and the default maximum "127" stays.
TEST(ControllerModules, OldFloatRangesComeBackAsTexts) {
  TMemoryStream old;
  WriteInt32(old, 12);
  const float lo = -3.5f, hi = 7.25f;
  old.WriteBuffer(&lo, 4);
  old.WriteBuffer(&hi, 4);
  old.SetPosition(0);
  auto m = CreateMidiModule(57);
  m->LoadFromStream(old, "1.65");
  auto* c = static_cast<TSPMidiControllerBase*>(m.get());
  EXPECT_EQ(c->ControllerNumber, 12);
  EXPECT_EQ(c->MinText, "-3.5");
  EXPECT_EQ(c->MaxText, "7.25");
  const auto bytes = MidiModulesSaved(*c);
  auto again = CreateMidiModule(57);
  TMemoryStream in(bytes);
  again->LoadFromStream(in, "1.72");
  auto* d = static_cast<TSPMidiControllerBase*>(again.get());
  EXPECT_FLOAT_EQ(d->MinValue, -3.5f);
  EXPECT_FLOAT_EQ(d->MaxValue, 7.25f);
  EXPECT_EQ(MidiModulesSaved(*d), bytes);
  auto fresh = CreateMidiModule(57);
  TMemoryStream none(bytes);
  fresh->LoadFromStream(none, "1.60");
  EXPECT_EQ(static_cast<TSPMidiControllerBase*>(fresh.get())->MaxText, "127");
}

// A stored number outside the kind's range listened to nothing; it reads as 0, as the dialog would leave it.
TEST(ControllerModules, StoredNumberOutsideItsRangeReadsAsZero) {
  for (int32_t code : {57, 59, 60}) {
    TMemoryStream s;
    // The first values past the end of each range: controllers stop at 127, the 14-bit numbers of
    // codes 59 and 60 at 16383.
    WriteInt32(s, code == 57 ? 128 : 16384);
    WriteByteStrToStream(s, "0");
    WriteByteStrToStream(s, "1");
    s.SetPosition(0);
    auto m = CreateMidiModule(code);
    m->LoadFromStream(s, "1.72");
    EXPECT_EQ(static_cast<TSPMidiControllerBase*>(m.get())->ControllerNumber, 0) << code;
    EXPECT_EQ(m->ListenedNumber(), 0) << code;
  }
}

// Before any setter is called, the tick module reads 5 and the rate module the harness's 48000. A
// tempo of 120 at 50 percent gives 60, or 120 when IncludeTempoPercent is 0.
TEST(HostValueModules, FollowTheHost) {
  THarness h(1, 48000);
  auto* tempo = h.Add(70);
  auto* plainTempo = h.Add<TSPHostValue>(70);
  plainTempo->IncludeTempoPercent = 0;
  auto* tick = h.Add(66);
  auto* bpm = h.Add(67);
  auto* beat = h.Add(68);
  auto* rate = h.Add(69);
  h.Compile();
  EXPECT_DOUBLE_EQ(h.Block(tick), 5.0);
  EXPECT_DOUBLE_EQ(h.Block(rate), 48000.0);
  h.Master->SetTempo(120);
  h.Master->SetTempoPercent(50);
  EXPECT_DOUBLE_EQ(h.Block(tempo), 60.0);
  EXPECT_DOUBLE_EQ(h.Block(plainTempo), 120.0);
  h.Master->SetTickLength(2.5);
  h.Master->SetBeatsPerMeasure(3);
  h.Master->SetBeatValue(8);
  EXPECT_DOUBLE_EQ(h.Block(tick), 2.5);
  EXPECT_DOUBLE_EQ(h.Block(bpm), 3.0);
  EXPECT_DOUBLE_EQ(h.Block(beat), 8.0);
}

// Events reach these modules on the audio thread: their refreshes allocate nothing.
TEST(MidiModules, RefreshesAllocateNothing) {
  THarness h(8);
  for (int32_t code : {54, 55, 58, 56, 57, 59, 60, 66, 67, 68, 69, 70}) h.Add(code);
  auto* add = h.Add(127);
  // The adder hangs on one of the event modules, so the count also covers a push that runs on into
  // a downstream module.
  add->ConnectInput(0, 0, h.List().Processor(2));
  h.Compile();
  // Taken after Compile, so that building the design does not count. The counter belongs to the
  // calling thread, so the events must be sent from this one.
  const uint64_t before = ThreadAllocationCount();
  h.Master->NoteOn(60, 100, 0);
  h.Master->NoteOff(60, 0);
  h.Master->AllNotesOff(false);
  h.Master->ControllerChanged(0, 90);
  h.Master->RpnChanged(0, 900);
  h.Master->NrpnChanged(0, 900);
  h.Master->SetPitchBend(1000);
  h.Master->SetTempo(133);
  h.Master->SetTickLength(3);
  h.Master->SetBeatsPerMeasure(7);
  h.Master->SetBeatValue(16);
  EXPECT_EQ(ThreadAllocationCount(), before);
}

// Each module gets values that differ from its defaults, so a field that is lost on saving or
// loading changes the second set of bytes.
TEST(MidiModules, OwnDataOfEveryKindRoundTrips) {
  auto gate = CreateMidiModule(54);
  static_cast<TSPGate*>(gate.get())->UseVelocity = 0;
  static_cast<TSPGate*>(gate.get())->LowKey = 3;
  auto vel = CreateMidiModule(55);
  static_cast<TSPNoteVelocity*>(vel.get())->RespondToNoteOff = 1;
  auto tempo = CreateMidiModule(70);
  static_cast<TSPHostValue*>(tempo.get())->IncludeTempoPercent = 0;
  for (TSPBase* p : {gate.get(), vel.get(), tempo.get()}) {
    const auto bytes = MidiModulesSaved(*p);
    auto copy = CreateMidiModule(p->TypeCode);
    TMemoryStream in(bytes);
    copy->LoadFromStream(in, "1.72");
    EXPECT_EQ(MidiModulesSaved(*copy), bytes) << p->TypeCode;
    // Loading must use up exactly what saving wrote; a reader that stops short or runs on would
    // misplace whatever follows in a design.
    EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(bytes.size()));
  }
  // Fixes the bytes themselves, so a layout change shows even when saving and loading still agree
  // with each other.
  EXPECT_EQ(MidiModulesSaved(*gate), (std::vector<uint8_t>{3, 0, 127, 0, 0}));
}

}  // namespace
