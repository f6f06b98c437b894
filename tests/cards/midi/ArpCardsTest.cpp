// The Arpeggiator and MIDI Arp cards at 120 BPM with a sink on the output:
// timing and pitches of the pattern, the first note in the key's block, the
// release tail, velocity and envelope, the pass-through with the sequencer
// off, the beat presets and old programs.
#include <gtest/gtest.h>

#include "base/NumberHelpers.h"
#include "cards/midi/InstrArpeggiator.h"
#include "cards/midi/MidiCardTestSupport.h"
#include "cards/midi/instrMidiArpGen.h"

using namespace miditest;

namespace {

using TArp = InstrArpeggiator::TInstrArpeggiator;
using TArpGen = instrMidiArpGen::TinstrMidiArpGen;

// Rate must stay declared before Rig: Rig takes the address of Rate.Context when it is built, and
// it is destroyed first.
struct ArpeggiatorTest : ::testing::Test {
  TCardRate Rate{44100};  // 1-ms blocks
  TMidiRig Rig{"InstrArpeggiator", &Rate.Context};
  TArp& Card() { return static_cast<TArp&>(*Rig.Card); }
};

TEST_F(ArpeggiatorTest, AHeldKeyAlternatesTheFirstTwoStepsASixteenthApart) {
  Rig.Run(3);
  // The sink stamps an event with the block count before Run raises it. A note that leaves in the
  // first block after Send therefore carries exactly this number.
  const int32_t keyBlock = Rig.Blocks;
  Rig.Send(Ev(kOn, 60, 100));
  // At 120 BPM a sixteenth lasts 125 ms, so 1100 blocks hold the steps at 0, 125 and on to 1000,
  // and the offs of at least the first eight.
  Rig.Run(1100);
  const auto ons = Rig.Out().NoteOns();
  ASSERT_GE(ons.size(), 8u);
  EXPECT_EQ(ons[0].Block, keyBlock);  // the first note leaves in the block of the key
  for (size_t i = 0; i < ons.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ons[i].Event.Data1, i % 2 == 0 ? 60 : 63);
    EXPECT_EQ(ons[i].Event.Data2, 127);  // 100 x 1.27
    EXPECT_EQ(ons[i].Event.Channel, 0);
    // The tolerance stays at one block however high the step number is, so a rounding error that
    // adds up from step to step fails here.
    EXPECT_NEAR(ons[i].Block - keyBlock, 125.0 * static_cast<double>(i), 1.0);
  }
  // Each note's off 22.5 ticks (93.75 ms) after its on.
  std::vector<int32_t> offs;
  for (const auto& r : Rig.Out().Received)
    if (r.Event.Status == kOff) offs.push_back(r.Block);
  ASSERT_GE(offs.size(), 8u);
  // Pairing by position works because each off, about 94 ms after its on, leaves before the next
  // on at 125 ms.
  for (size_t i = 0; i < 8; ++i) EXPECT_NEAR(offs[i] - ons[i].Block, 93.75, 1.0);
}

TEST_F(ArpeggiatorTest, PitchesStayInsideOneTo127) {
  struct TCase {
    int32_t Key, Pitch, Sent;
  };
  // A pitch setting of 64 means no shift. Key 10 with 0 gives 10 - 64 = -54, held at 1, and key
  // 100 with 127 gives 163, held at 127.
  for (const TCase c : {TCase{10, 0, 1}, TCase{100, 127, 127}, TCase{60, 64, 60}}) {
    SCOPED_TRACE(c.Key);
    Rig.Set(TArp::PitchParam(0, 0), c.Pitch);
    Rig.Out().Clear();
    Rig.Send(Ev(kOn, c.Key, 100));
    // Two blocks are far less than a step, so only the step under test can play.
    Rig.Run(2);
    const auto ons = Rig.Out().NoteOns();
    ASSERT_EQ(ons.size(), 1u);
    EXPECT_EQ(ons[0].Event.Data1, c.Sent);
    Rig.Send(Ev(kOff, c.Key, 0));
    Rig.Run(200);
  }
}

TEST_F(ArpeggiatorTest, GainZeroSendsVelocityZeroAndControllersNeverLeave) {
  Rig.Set(TArp::kGain, 0);
  Rig.Send(Ev(midi::kControlChange, 1, 64));
  Rig.Send(Ev(midi::kPitchBend, 0, 500));
  Rig.Send(Ev(midi::kProgramChange, 0, 2));
  Rig.Send(Ev(kOn, 60, 100));
  // Five blocks end long before the first note's off is due, so only note ons may be in the sink.
  // The test reads Received directly because NoteOns leaves out velocity 0.
  Rig.Run(5);
  ASSERT_FALSE(Rig.Out().Received.empty());
  for (const auto& r : Rig.Out().Received) {
    EXPECT_EQ(r.Event.Status, kOn);
    EXPECT_EQ(r.Event.Data2, 0);
  }
}

TEST_F(ArpeggiatorTest, TheReleaseSetsTheTailThenTheLastOffsLeave) {
  Rig.Set(TArp::kRelease, 2000);
  Rig.Send(Ev(kOn, 60, 100));
  Rig.Run(500);
  Rig.Send(Ev(kOff, 60, 0));
  const int32_t released = Rig.Blocks;
  int32_t freed = -1;
  // Runs one block at a time to find the block in which the voice is freed. If that takes more
  // than 3000 blocks, freed stays -1 and the assertion below fails.
  for (int i = 0; i < 3000 && freed < 0; ++i) {
    Rig.Run();
    if (Card().ActiveVoices == 0) freed = Rig.Blocks;
  }
  ASSERT_GT(freed, 0);
  const auto ons = Rig.Out().NoteOns();
  const int32_t lastOn = ons.back().Block - released;
  // The last step can start anywhere in the final 125 ms of the tail, so the expected value is the
  // middle of that span, with half a step and 50 ms of slack on either side.
  EXPECT_NEAR(lastOn, 2000 - 62, 63 + 50);  // the last step that started inside the tail
  // The voice may outlive the tail by the length of its last note, about 94 ms.
  EXPECT_LE(freed - released, 2000 + 94 + 50);
  EXPECT_TRUE(Rig.Out().Hanging().empty());
}

TEST_F(ArpeggiatorTest, WithOneVoiceALegatoKeyContinuesThePattern) {
  Rig.Send(Ev(kOn, 60, 100));
  Rig.Run(130);  // step 1 (63) has played
  Rig.Send(Ev(kOn, 50, 100));
  Rig.Run(130);
  const auto ons = Rig.Out().NoteOns();
  ASSERT_GE(ons.size(), 3u);
  EXPECT_EQ(ons[2].Event.Data1, 50);  // step 2 on the new key: key + 0
  // The second key arrives at block 130, between two steps. A restarted pattern would play it at
  // once, while a continued one waits for the step at 250.
  EXPECT_NEAR(ons[2].Block - ons[0].Block, 250, 1);
}

TEST_F(ArpeggiatorTest, AllNotesOffSendsEveryPendingOffAtOnce) {
  Rig.Send(Ev(kOn, 60, 100));
  // After 10 blocks the first note still sounds, since its own off is due only at about 94 ms.
  Rig.Run(10);
  Rig.Send(Ev(midi::kControlChange, 123, 0));
  Rig.Run(1);
  EXPECT_TRUE(Rig.Out().Hanging().empty());
  EXPECT_EQ(Card().ActiveVoices, 0);
}

struct MidiArpTest : ::testing::Test {
  TCardRate Rate{44100};
  TMidiRig Rig{"instrMidiArpGen", &Rate.Context};
  TArpGen& Card() { return static_cast<TArpGen&>(*Rig.Card); }
};

TEST_F(MidiArpTest, SequencerOffPassesNotesWithTuneAndGain) {
  Rig.Set(TArpGen::kSeqOn, 0);
  struct TCase {
    int32_t Tune, Gain, Key, Velocity, SentKey, SentVelocity;
  };
  // The gain is a percentage and the tune is in semitones, each held at 127. In the last case key
  // 120 + 36 gives 156 and velocity 100 x 10 gives 1000, so both leave as 127.
  for (const TCase c : {TCase{0, 100, 60, 100, 60, 100}, TCase{12, 100, 60, 100, 72, 100},
                        TCase{0, 50, 60, 100, 60, 50}, TCase{36, 1000, 120, 100, 127, 127}}) {
    Rig.Set(TArpGen::kTune, c.Tune);
    Rig.Set(TArpGen::kGain, c.Gain);
    Rig.Out().Clear();
    Rig.Send(Ev(kOn, c.Key, c.Velocity, 3));
    Rig.Send(Ev(kOff, c.Key, 0, 3));
    Rig.Run();
    const auto& got = Rig.Out().Received;
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Event.Data1, c.SentKey);
    EXPECT_EQ(got[0].Event.Data2, c.SentVelocity);
    EXPECT_EQ(got[0].Event.Channel, 3);
    EXPECT_EQ(got[1].Event.Status, kOff);
    // The off must carry the tuned key as well, or the note that was sent would never end.
    EXPECT_EQ(got[1].Event.Data1, c.SentKey);
  }
}

TEST_F(MidiArpTest, SwitchingTheSequencerOffSendsEveryPendingOff) {
  Rig.Set(TArpGen::kVoices, 4);
  Rig.Run();
  DeliverPostsToGui();  // the pool is rebuilt on the GUI thread
  ASSERT_EQ(Card().Voices.size(), 4u);
  for (int k : {60, 64, 67}) Rig.Send(Ev(kOn, k, 100));
  Rig.Run(40);
  EXPECT_FALSE(Rig.Out().Hanging().empty());
  Rig.Set(TArpGen::kSeqOn, 0);
  // No block runs between the switch and this check, so the offs have to leave within Set itself.
  EXPECT_TRUE(Rig.Out().Hanging().empty());
  Rig.Run(200);
  EXPECT_TRUE(Rig.Out().NoteOns().size() <= 3u * 2);
}

TEST_F(MidiArpTest, TheEnvelopeMixSoftensTheFirstNotes) {
  Rig.Set(TArpGen::kEnvMix, 1000);
  Rig.Set(TArpGen::kEnvAttack, MsToTimecents(1000));
  Rig.Send(Ev(kOn, 60, 100));
  // The run goes on for 500 ms after the attack of one second, so the last note has the full
  // velocity of 100.
  Rig.Run(1500);
  const auto ons = Rig.Out().NoteOns();
  ASSERT_GE(ons.size(), 6u);
  EXPECT_LT(ons[0].Event.Data2, 20);
  EXPECT_LT(ons[1].Event.Data2, ons[3].Event.Data2);
  EXPECT_EQ(ons.back().Event.Data2, 100);
}

TEST_F(MidiArpTest, BeatPresetsSetTheUnitAndLength) {
  struct TCase {
    const char* Item;
    double Ticks;
  };
  // A whole note is 480 ticks. A sixteenth is 480 / 16 = 30, and a triplet takes two thirds of its
  // plain length, so an eighth triplet is 60 x 2 / 3 = 40.
  for (const TCase c : {TCase{"Sixteenth", 30}, TCase{"Eighth Triplet", 40}, TCase{"Whole", 480},
                        TCase{"Thirty Second Triplet", 10}}) {
    // Starts from a unit and a length that none of the presets give, so each preset has to write
    // both.
    Rig.Set(TArpGen::kUnit, 0);
    Rig.Set(TArpGen::kLen, 7);
    ASSERT_TRUE(Card().BuildFunctionMenu().Trigger({"Beat", c.Item})) << c.Item;
    EXPECT_EQ(Card().GetParamInt(TArpGen::kUnit), 1);
    EXPECT_NEAR(Card().GetParamValue(TArpGen::kLen), c.Ticks, 0.05);
  }
  Card().OnBeatMenuItemClick(40);  // not a beat tag
  // The length is still the 10 ticks of the last preset in the loop, so the order of the cases
  // matters here.
  EXPECT_NEAR(Card().GetParamValue(TArpGen::kLen), 10, 0.05);
}

TEST_F(MidiArpTest, OldProgramsResetOverlapAndTheEnvelope) {
  // Version 11 is the last that gets the reset, and a program of version 12 keeps its values of 5.
  for (int32_t version : {11, 12}) {
    SCOPED_TRACE(version);
    for (int32_t i = TArpGen::kOverlap; i <= TArpGen::kEnvRelease; ++i) Card().SetProgramParamValue(0, i, 5);
    // Swing lies outside the reset range and must keep its 70 in both versions.
    Card().SetProgramParamValue(0, TArpGen::kSwing, 70);
    Card().UpdateDependentParams(0, version);
    for (int32_t i = TArpGen::kOverlap; i <= TArpGen::kEnvRelease; ++i) {
      const double def = Card().Descriptor(i).DefaultNorm;
      if (version == 11) EXPECT_FLOAT_EQ(Card().GetProgramParamNormalized(0, i), def) << i;
      else EXPECT_EQ(Card().GetProgramParamInt(0, i), 5) << i;
    }
    EXPECT_EQ(Card().GetProgramParamInt(0, TArpGen::kSwing), 70);
  }
}

TEST_F(MidiArpTest, ControllersPassWhetherTheSequencerRunsOrNot) {
  for (int on : {1, 0}) {
    Rig.Set(TArpGen::kSeqOn, on);
    // Clears after the switch, so that nothing sent by the switch itself is counted.
    Rig.Out().Clear();
    Rig.Send(Ev(midi::kControlChange, 74, 33, 2));
    Rig.Send(Ev(midi::kControlChange, 118, 1, 2));
    Rig.Run();
    const auto cc = Rig.Out().Of(midi::kControlChange);
    // Only controller 74 comes through. The card keeps controller 118 to itself in both modes.
    ASSERT_EQ(cc.size(), 1u);
    EXPECT_EQ(cc[0].Data1, 74);
    EXPECT_EQ(cc[0].Data2, 33);
  }
}

TEST_F(MidiArpTest, AHeldKeyPlaysTheSequencersStepsAtTheSongsTempo) {
  Rig.Send(Ev(kOn, 60, 100, 5));
  Rig.Run(1000);
  const auto ons = Rig.Out().NoteOns();
  ASSERT_GE(ons.size(), 7u);
  for (size_t i = 1; i < ons.size(); ++i) {
    EXPECT_EQ(ons[i].Event.Channel, 5);
    // Measures each step from the one before, so the delay of the first note does not matter.
    EXPECT_NEAR(ons[i].Block - ons[i - 1].Block, 125, 2);  // 30 ticks at 120 BPM
  }
}

}  // namespace
