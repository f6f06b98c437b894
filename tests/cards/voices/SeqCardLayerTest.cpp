// The step-sequencer card layers: parameter tables and texts, kind mapping,
// parameter changes reaching every voice, the voice level routines, the
// controller map, old programs and program round trips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "base/Streams.h"
#include "cards/support/CardTestSupport.h"
#include "cards/voices/SeqTestCard.h"
#include "cards/voices/StepSeqTables.h"
#include "plugin/ParamCtrlMap.h"
#include "plugin/ParamValueText.h"
#include "support/RealTimeBlock.h"

using namespace stepseq;

namespace {

// FNV-1a over a text: the golden digests below freeze whole tables.
uint64_t Digest(const std::string& s) {
  // Each byte is xored in before the multiply, so the order of the characters counts. The product
  // wraps modulo 2^64, which is well defined for unsigned numbers, and reading the text as
  // unsigned char gives the same result whether plain char is signed or not.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
  return h;
}

// The separators keep neighbouring fields apart, so 1 and 23 do not read like 12 and 3.
// std::to_string prints floating-point values with six decimals, so a smaller change does not
// reach the digest.
std::string RowText(const TParamDescriptor& d) {
  return d.ShortName + "|" + d.Description + "|" + std::to_string(d.Kind) + "|" + std::to_string(d.IntMin) + "|" +
         std::to_string(d.IntMax) + "|" + std::to_string(d.DefaultNorm) + "|" + std::to_string(d.Step) + "\n";
}

std::string ValueText(const TSeqTestCard& card, int32_t param, double value) {
  const TParamDescriptor& d = card.Descriptor(param);
  // The start value tells a formatter that wrote nothing, which leaves "?", from one that wrote
  // the empty text some checks expect.
  std::string text = "?";
  FormatParamValue(d.Kind, text, value, d.MinValue, d.MaxValue);
  return text;
}

// Rate belongs to the fixture because the cards take the address of its context; a card local to a
// test body is gone before the fixture is. SetUp runs before the body, so the services exist when
// a card is built.
struct TLayerTest : ::testing::Test {
  TCardRate Rate{44100};
  void SetUp() override { InitCardTestServices(); }
};

// The cast is unchecked and holds only while the test card fills Voices with TSeqSineVoice
// objects.
TSeqSineVoice& VoiceOf(TSeqTestCard& card, size_t i) { return static_cast<TSeqSineVoice&>(*card.Voices[i]); }

}  // namespace

// ---- tables -----------------------------------------------------------------------------------------

TEST(StepSeqTables, TheSeqTableKeepsItsKnownKindsAndItsGoldenDigest) {
  // Each of the two sequencers has 37 settings and 32 steps, 69 kinds in all. Seq2 therefore
  // repeats Seq1 at an offset of 69: Seq1Len is 2 and Seq2Len is 71, Seq1Step32 is 68 and
  // Seq2Step32 is 137. Kinds from 138 on come from the extra rows.
  EXPECT_EQ(SeqSettingRows().size(), 37u);
  EXPECT_EQ(SeqExtraRows().size(), 20u);
  // The kinds other layers name.
  const std::pair<int32_t, const char*> known[] = {{2, "Seq1Len"},        {3, "Seq1LenF"},     {4, "Seq1Swing"},
                                                   {5, "Seq1Gate"},       {6, "Seq1Lvl"},      {8, "Seq1Pitch"},
                                                   {9, "Seq1Glide"},      {19, "Seq1StepLevel"}, {20, "Seq1GateOff"},
                                                   {22, "Seq1GateOn"},    {71, "Seq2Len"},     {74, "Seq2Gate"},
                                                   {88, "Seq2StepLevel"}, {91, "Seq2GateOn"},  {0, "Seq1"},
                                                   {37, "Seq1Step1"},     {68, "Seq1Step32"},  {137, "Seq2Step32"},
                                                   {138, "Seq1DiatChance"}, {141, "Seq2KeySig"}};
  for (const auto& [kind, name] : known) EXPECT_EQ(SeqKindName(kind), name) << kind;
  EXPECT_EQ(SeqKindRow(37).Min, -64);
  EXPECT_EQ(SeqKindRow(37).Max, 64);
  std::string all;
  // Rows are joined in kind order, so swapping two rows changes the digest even when their
  // contents stay the same.
  for (int32_t k = 0; k < kSeqKinds; ++k) {
    const TStepSeqRow& r = SeqKindRow(k);
    all += SeqKindName(k) + "|" + r.Description + "|" + std::to_string(KindNumber(r.Kind)) + "|" +
           std::to_string(r.Min) + "|" + std::to_string(r.Max) + "|" + std::to_string(r.Default) + "|" +
           std::to_string(r.Step) + "\n";
  }
  // Stored programs mean what this table says: a change here changes them.
  EXPECT_EQ(Digest(all), 2080765007947005473ull) << "golden digest of the Seq1/Seq2 table";
}

TEST_F(TLayerTest, DeclaresTheMarpAndSeq64DescriptorsAndTexts) {
  TSeqTestCard card(&Rate.Context);
  struct TRow {
    int32_t Param;
    const char* Name;
    const char* Description;
    int16_t Kind;
    int32_t Min, Max;
    float Default;  // in the parameter's units
  };
  // The rows sample the ends and odd spots of the layout. A Marp block has 39 settings, then 64
  // steps of 7 lanes, so its last row is 39 + 7 * 63 + 6 = 486. A Seq64 block has 49 settings,
  // then 64 steps of 5 lanes, so its last row is 49 + 5 * 63 + 4 = 368.
  const TRow rows[] = {
      {TSeqTestCard::MarpParam(0), "MarpOn", "MIDI Arp On/Off", 119, 0, 64, 0},
      {TSeqTestCard::MarpParam(3), "MarpVoices", "Number of Marp voices", 8, 1, 32, 1},
      {TSeqTestCard::MarpParam(7), "MarpLen", "Length of step in ticks. 30 = sixteenth, 90 = 3 sixteenths", 8, 0, 1024, 30},
      {TSeqTestCard::MarpParam(27), "MarpKeySig", "Key sig, default uses host key signature if available", 78, -8, 7, -8},
      {TSeqTestCard::MarpParam(36), "MarpEnvDecay", "Env decay", 72, -13160, 12000, -2359},
      {TSeqTestCard::MarpParam(39), "MarpLvlMod-0", "Velocity 0", 8, -64, 64, 0},
      {TSeqTestCard::MarpParam(39 + 7 * 63 + 6), "MarpSM2-63", "Step Mod 2 - 63", 109, -1, 1000, -1},
      {TSeqTestCard::Seq64Param(0, 0), "Seq64x1", "Sequencer Power", 120, 0, 64, 0},
      {TSeqTestCard::Seq64Param(1, 2), "Seq64x2", "Number of stages for sequencer", 8, 1, 64, 4},
      {TSeqTestCard::Seq64Param(2, 11), "Sq64x3PtchM",
       "How to use the level output of the sequencer when applying it to pitch. Arp is only used with oct options.",
       64, 0, 3, 0},
      {TSeqTestCard::Seq64Param(3, 31), "Seq64x4SeLenXMul", "Step env lenx mul", 75, 0, 1502, 1000},
      {TSeqTestCard::Seq64Param(0, 49), "Seq64x1Step1", "Offset from center.", 8, -128, 128, 0},
      {TSeqTestCard::Seq64Param(3, 368), "Seq64x4Amp64", "Amp of level", 75, -1502, 1502, 1000},
  };
  for (const TRow& r : rows) {
    const TParamDescriptor& d = card.Descriptor(r.Param);
    EXPECT_EQ(d.ShortName, r.Name);
    // The table holds the full sentence, while the descriptor keeps at most
    // kParamDescriptionLength characters, so the expected text is cut to the same length.
    EXPECT_EQ(d.Description, std::string(r.Description).substr(0, kParamDescriptionLength)) << r.Name;
    EXPECT_EQ(d.Kind, r.Kind) << r.Name;
    EXPECT_EQ(d.IntMin, r.Min) << r.Name;
    EXPECT_EQ(d.IntMax, r.Max) << r.Name;
    // The descriptor stores the default as a fraction of the range. For 1 to 64 with default 4
    // that is 3 / 63, about 0.0476, and 1 + 0.0476 * 63 gives 4 again. The tolerance takes up the
    // rounding of the stored fraction.
    EXPECT_NEAR(d.MinValue + d.DefaultNorm * (d.MaxValue - d.MinValue), r.Default, 0.01) << r.Name;
  }
  EXPECT_FLOAT_EQ(card.Descriptor(TSeqTestCard::Seq64Param(0, 3)).Step, 0.1f);
  // Texts, with an empty text past a name table.
  const int32_t lenLane = TSeqTestCard::Seq64Param(0, 50);
  // Row 50 is the length lane of the first step, 49 + 1. Its values are codes rather than a linear
  // scale: 0 is Off, 4 is one step length and 1000 is a tie.
  EXPECT_EQ(ValueText(card, lenLane, 1000), "Tie");
  EXPECT_EQ(ValueText(card, lenLane, 4), "x1.0");
  EXPECT_EQ(ValueText(card, lenLane, 0), "Off");
  EXPECT_EQ(ValueText(card, TSeqTestCard::Seq64Param(0, 18), 18), "");
  EXPECT_EQ(ValueText(card, TSeqTestCard::Seq64Param(0, 18), 9), "Tick.16");
  EXPECT_EQ(ValueText(card, TSeqTestCard::Seq64Param(0, 21), 45), "BigArp9DbL");
  EXPECT_EQ(ValueText(card, TSeqTestCard::Seq64Param(0, 21), 46), "");
  EXPECT_EQ(ValueText(card, TSeqTestCard::MarpParam(26), 10), "");
  EXPECT_EQ(ValueText(card, TSeqTestCard::MarpParam(26), 3), "DownUp");
  EXPECT_EQ(ValueText(card, TSeqTestCard::MarpParam(5), 4), "Bend+Note");
  EXPECT_EQ(ValueText(card, TSeqTestCard::MarpParam(41), 100), "Tie");
  EXPECT_EQ(ValueText(card, TSeqTestCard::Seq64Param(0, 0), 2), "NoGtOut");
  std::string all;
  // The loop goes by kind and looks up the parameter, so the digest depends on the order of kinds
  // and not on where the card places its parameters.
  for (int32_t k = 0; k < kSeq64KindCount; ++k) all += RowText(card.Descriptor(card.KindParam(k)));
  EXPECT_EQ(Digest(all), 2842557065548605385ull) << "golden digest of the Marp and Seq64 descriptors";
}

TEST_F(TLayerTest, MapsOnlyTheBlocksTheCardCarries) {
  // This card carries two Seq64 blocks and no Marp block.
  TSeqTestCard card(&Rate.Context, 2, false);
  // The map keeps an entry for every kind even when the card lacks the block: 487 Marp kinds plus
  // 4 * 369 Seq64 kinds make 1963. Kinds that are not carried give a negative parameter.
  EXPECT_EQ(card.KindToParam.size(), 1963u);
  for (int32_t k = 0; k < kSeq64KindCount; ++k) {
    // Two blocks of 369 kinds follow the 487 Marp kinds, so the mapped range ends at 487 + 2 * 369
    // - 1 = 1224.
    const bool mapped = k >= 487 && k <= 1224;
    EXPECT_EQ(card.KindParam(k) >= 0, mapped) << k;
    if (mapped) {
      // The two maps must be inverse to each other, or a change would be handled as that of
      // another kind.
      EXPECT_EQ(card.ParamKind(card.KindParam(k)), k);
    }
  }
  EXPECT_FALSE(card.MarpPresent);
  // Asking for a parameter of an absent block yields a descriptor with an empty name.
  EXPECT_TRUE(card.Descriptor(TSeqTestCard::MarpParam(0)).ShortName.empty());
  EXPECT_TRUE(card.Descriptor(TSeqTestCard::Seq64Param(2, 0)).ShortName.empty());
  EXPECT_EQ(card.SubPresetGroupBase, 42);
  // With two sequencers the group one past the base, 43, is found and 44 is not.
  EXPECT_NE(card.FindSubPresetGroup(43), nullptr);
  EXPECT_EQ(card.FindSubPresetGroup(44), nullptr);
  EXPECT_EQ(card.FindSubPresetGroup(39), nullptr);
  // Seq1/Seq2 of the parent layer.
  EXPECT_EQ(card.SeqKindOf(TSeqTestCard::SeqParamOf(22)), 22);
  EXPECT_EQ(card.SeqKindOf(TSeqTestCard::SeqParamOf(150)), 150);
  EXPECT_EQ(card.Descriptor(TSeqTestCard::SeqParamOf(71)).ShortName, "Seq2Len");
}

// ---- parameter changes --------------------------------------------------------------------------------

TEST_F(TLayerTest, EverySeq64RowReachesTheSequencerOfEveryVoice) {
  TSeqTestCard card(&Rate.Context);
  ASSERT_EQ(card.Voices.size(), 8u);
  // Slots 0 and 1 of a voice hold Seq1 and Seq2, so Seq64 sequencer s sits in slot 2 + s.
  const int32_t s = 2;  // the third sequencer, voice slot 4
  using TCheck = std::function<double(const TDSPSequencer64&)>;
  // Read returns a double whatever the field's type, so flags, counts and gains share one table.
  struct TCase {
    int32_t J;
    double Value;
    TCheck Read;
    double Expected;
  };
  // Many rows are percentages, so 50 becomes 0.5, but row 15 divides by 200. Rows 26 to 28 and the
  // curve and centre lanes divide by 1000. The gain rows follow 10^((x - 1000) * 0.003): 500 gives
  // 0.031623, 1000 gives 1 and 1502 gives 32.06, while 0 gives exactly 0. Row 19 is absent because
  // the card keeps that value itself, as checked after the loop.
  const TCase cases[] = {
      {0, 2, [](auto& q) { return q.Power; }, 2},
      {1, 3, [](auto& q) { return q.XMode; }, 3},
      {2, 12, [](auto& q) { return q.StepCount; }, 12},
      {3, 45.5, [](auto& q) { return q.Len; }, 45.5},
      {4, 50, [](auto& q) { return q.LenF; }, 0.5},
      {5, 66, [](auto& q) { return q.Swing; }, 0.66},
      {6, 150, [](auto& q) { return q.GateOnSetting; }, 1.5},
      {7, -50, [](auto& q) { return q.GateOffSetting; }, -0.5},
      {8, 3, [](auto& q) { return q.OctaveMode; }, 3},
      {9, 4, [](auto& q) { return q.OctaveRange; }, 4},
      {10, 40, [](auto& q) { return q.GlideFactor; }, 0.4},
      {11, 2, [](auto& q) { return q.PtchM; }, 2},
      {12, 1, [](auto& q) { return q.LevlM; }, 1},
      {13, -100, [](auto& q) { return q.GateAmt; }, -1.0},
      {14, 50, [](auto& q) { return q.LvlAmt; }, 0.5},
      {15, 100, [](auto& q) { return q.StepOffGate; }, 0.5},
      {16, 0, [](auto& q) { return q.ResetOnNote; }, 0},
      {17, 1, [](auto& q) { return q.Retrigger; }, 1},
      {18, 9, [](auto& q) { return q.UnitCode; }, 9},
      {20, 3, [](auto& q) { return q.ArpChord; }, 3},
      {21, 13, [](auto& q) { return q.ArpMode; }, 13},
      {22, 25, [](auto& q) { return q.ArpChance; }, 0.25},
      {23, 1, [](auto& q) { return q.Diatonic; }, 1},
      {24, 30, [](auto& q) { return q.DiatChance; }, 0.3},
      {25, 3, [](auto& q) { return q.KeySig; }, 3},
      {26, 500, [](auto& q) { return q.SeToGate; }, 0.5},
      {27, 250, [](auto& q) { return q.SeToPitch; }, 0.25},
      {28, 750, [](auto& q) { return q.SeToLevel; }, 0.75},
      {29, 500, [](auto& q) { return q.SePitchAdd; }, 0.031623},
      {30, 5, [](auto& q) { return q.SeLenMode; }, 5},
      {31, 0, [](auto& q) { return q.SeLenMul; }, 0.0},
      {32, 1000, [](auto& q) { return q.SeCurveMul; }, 1.0},
      {33, 1502, [](auto& q) { return q.SeCentreMul; }, 32.06},
      {34, 500, [](auto& q) { return q.SeAmpMul; }, 0.031623},
      {35, 10, [](auto& q) { return q.StartDelay; }, 10},
      {36, 20, [](auto& q) { return q.Attack; }, 20},
      {37, 30, [](auto& q) { return q.Space; }, 30},
      {38, 1, [](auto& q) { return q.SpaceRandom; }, 1},
      {39, 2, [](auto& q) { return q.Cycles; }, 2},
      {40, 40, [](auto& q) { return q.Peak; }, 40},
      {41, 50, [](auto& q) { return q.Release; }, 50},
      {42, 4, [](auto& q) { return q.EnvType; }, 4},
      {43, 250, [](auto& q) { return q.GtEnvAmt; }, 2.5},
      {44, -150, [](auto& q) { return q.GtEnvBase; }, -1.5},
      {45, 100, [](auto& q) { return q.LvlEAmt; }, 1.0},
      {46, 50, [](auto& q) { return q.LvlEBase; }, 0.5},
      {47, -100, [](auto& q) { return q.PtchEAmt; }, -1.0},
      {48, 20, [](auto& q) { return q.PtchEBase; }, 0.2},
      {49 + 5 * 7 + 0, -12, [](auto& q) { return q.Steps[7].PitchOffset; }, -12},
      {49 + 5 * 7 + 1, 1000, [](auto& q) { return q.Steps[7].LengthCode; }, 1000},
      {49 + 5 * 63 + 2, 250, [](auto& q) { return q.Steps[63].Curve; }, 0.25},
      {49 + 5 * 63 + 3, 750, [](auto& q) { return q.Steps[63].Centre; }, 0.75},
      {49 + 5 * 0 + 4, 500, [](auto& q) { return q.Steps[0].Amplitude; }, 0.031623},
  };
  for (const TCase& c : cases) {
    card.Set(TSeqTestCard::Seq64Param(s, c.J), c.Value);
    for (size_t v = 0; v < card.Voices.size(); ++v) {
      auto* q = static_cast<TDSPSequencer64*>(TSynthCardArpSynth::VoiceSequencer(*card.Voices[v], 2 + s));
      ASSERT_NE(q, nullptr);
      // One percent lets the rounded gains such as 32.06 pass, and the added 1e-6 leaves a small
      // margin where the expected value is 0.
      EXPECT_NEAR(c.Read(*q), c.Expected, std::fabs(c.Expected) * 0.01 + 1e-6) << "row " << c.J << " voice " << v;
    }
    // The other sequencers keep their defaults.
    auto* other = static_cast<TDSPSequencer64*>(TSynthCardArpSynth::VoiceSequencer(*card.Voices[0], 2));
    // Row 2 sets the third sequencer to 12 steps; a wrong block offset would show here as a count
    // other than the default 4.
    EXPECT_EQ(other->StepCount, 4) << c.J;
  }
  card.Set(TSeqTestCard::Seq64Param(s, 19), -250);
  EXPECT_DOUBLE_EQ(card.Seq64ToPitch[2], -2.5);
}

TEST_F(TLayerTest, SeqRowsReachBothSequencersOfEveryVoice) {
  TSeqTestCard card(&Rate.Context);
  card.Set(TSeqTestCard::SeqParamOf(2), 90.0);           // Seq1Len
  // Seq2 kinds are written as the Seq1 kind plus 69, so 69 + 22 is 91, Seq2GateOn. Step n is kind
  // 37 + n - 1, which makes 37 + 4 the fifth step and index 4 in Steps.
  card.Set(TSeqTestCard::SeqParamOf(69 + 22), 50);        // Seq2GateOn
  card.Set(TSeqTestCard::SeqParamOf(69 + 37 + 4), -64);   // Seq2Step5: Off
  card.Set(TSeqTestCard::SeqParamOf(141), 2);             // Seq2KeySig
  card.Set(TSeqTestCard::SeqParamOf(8), -150);            // Seq1Pitch: kept by the card
  for (auto& v : card.Voices) {
    auto* s1 = TSynthCardArpSynth::VoiceSequencer(*v, 0);
    auto* s2 = TSynthCardArpSynth::VoiceSequencer(*v, 1);
    ASSERT_TRUE(s1 && s2);
    EXPECT_FLOAT_EQ(s1->Len, 90.0f);
    // Seq2 still has its default length of 30, and below Seq1 still has its default key signature
    // of -8, so neither change spilled into the other sequencer.
    EXPECT_FLOAT_EQ(s2->Len, 30.0f);
    EXPECT_DOUBLE_EQ(s2->GateOnSetting, 0.5);
    EXPECT_EQ(s2->Steps[4].PitchOffset, -64);
    EXPECT_EQ(s2->KeySig, 2);
    EXPECT_EQ(s1->KeySig, -8);
  }
  // Pitch depth is a percentage held once per sequencer in the card, with Seq1 at index 0.
  EXPECT_DOUBLE_EQ(card.SeqToPitch[0], -1.5);
  // Power and the note-start rule.
  EXPECT_FALSE(card.SeqMode);
  // Cleared by hand so that the 1 checked below can only come from powering Seq2 on.
  card.SeqRestartPending = 0;
  card.Set(TSeqTestCard::SeqParamOf(69), 1);
  EXPECT_TRUE(card.Seq2Active);
  EXPECT_TRUE(card.SeqMode);
  EXPECT_EQ(card.SeqRestartPending, 1);
}

TEST_F(TLayerTest, MarpSendWhatSetsTheThreeSendFlags) {
  TSeqTestCard card(&Rate.Context);
  // The columns are notes, bend and mods. The choices are not a bit mask: 0 sends everything, 7
  // sends nothing, and 2 sends mods alone while 3 sends bend alone, so the mapping has to be
  // looked up case by case.
  const bool expected[8][3] = {{true, true, true},  {true, false, false}, {false, false, true}, {false, true, false},
                               {true, true, false}, {true, false, true},  {false, true, true},  {false, false, false}};
  for (int v = 0; v < 8; ++v) {
    card.Set(TSeqTestCard::MarpParam(kMarpSendWhat), v);
    EXPECT_EQ(card.SendNotes, expected[v][0]) << v;
    EXPECT_EQ(card.SendBend, expected[v][1]) << v;
    EXPECT_EQ(card.SendMods, expected[v][2]) << v;
  }
}

// ---- level routines ----------------------------------------------------------------------------------

namespace {
// Fills sequencer slot s of voice v with x, and sets the voice gain to a flat 1.
void Fill(TSeqSineVoice& v, int32_t slot, double x) {
  auto* q = TSynthCardArpSynth::VoiceSequencer(v, slot);
  ASSERT_NE(q, nullptr);
  q->Buffer.fill(x);
}
// The hook leaves its result in Seq1's own buffer, slot 0, and overwrites what was there. Any test
// that wants Seq1 to take part must therefore fill slot 0 again before each call.
double LevelAfterHook(TSeqTestCard& card, TSeqSineVoice& v) {
  // With equal start and target the gain ramp is flat at 1, so the buffer shows the summed levels
  // alone.
  v.Amplitude = v.TargetAmplitude = 1.0;
  card.VoiceStepHook(v);
  const auto* s1 = TSynthCardArpSynth::VoiceSequencer(v, 0);
  const int32_t n = v.Context->SamplesPerMs;
  // Constant inputs and a flat gain must give one constant over the whole millisecond; a routine
  // that stops early would leave a different tail.
  for (int32_t j = 1; j < n; ++j) EXPECT_DOUBLE_EQ(s1->Buffer[static_cast<size_t>(j)], s1->Buffer[0]);
  return s1->Buffer[0];
}
}  // namespace

TEST_F(TLayerTest, LevelRoutinesSumSeq1TheSeq64SequencersAndSeq2) {
  TSeqTestCard card(&Rate.Context);
  TSeqSineVoice& v = VoiceOf(card, 0);
  // Kept so the test can tell when the card swaps its level routine and whether the same one
  // returns at the end.
  const auto parentRoutine = card.VoiceStepHook.Routine;
  ASSERT_NE(parentRoutine, nullptr);
  card.Set(TSeqTestCard::Seq64Param(0, 0), 1);
  card.Set(TSeqTestCard::Seq64Param(1, 0), 1);
  EXPECT_EQ(card.PoweredSeq64, 2);
  EXPECT_NE(card.VoiceStepHook.Routine, parentRoutine);
  Fill(v, 2, 0.5);
  Fill(v, 3, 0.25);
  // 0.5 and 0.25 are exact in binary, so their sum can be compared without a wide tolerance.
  EXPECT_DOUBLE_EQ(LevelAfterHook(card, v), 0.75);
  // The ramp multiplies: g + j d over the slice.
  Fill(v, 2, 0.5);
  Fill(v, 3, 0.25);
  v.Amplitude = 0.0;
  v.TargetAmplitude = 0.5;
  card.VoiceStepHook(v);
  const auto* s1 = TSynthCardArpSynth::VoiceSequencer(v, 0);
  // The gain starts at 0, so the first sample is 0 times 0.75. The gain then climbs towards 0.5,
  // which makes sample 40 larger than sample 1.
  EXPECT_DOUBLE_EQ(s1->Buffer[0], 0.0);
  EXPECT_GT(s1->Buffer[40], s1->Buffer[1]);
  // "NoGtOut" alone gives 1.0.
  card.Set(TSeqTestCard::Seq64Param(1, 0), 0);
  card.Set(TSeqTestCard::Seq64Param(0, 0), 2);
  Fill(v, 2, 0.5);
  // The buffer holds 0.5 but the result is 1.0: a sequencer at power 2 runs without its level
  // being used, and an empty sum counts as full level, not as silence.
  EXPECT_DOUBLE_EQ(LevelAfterHook(card, v), 1.0);
  // Seq1 active: Seq1 + Seq64 + Seq2.
  card.Set(TSeqTestCard::Seq64Param(0, 0), 1);
  card.Set(TSeqTestCard::SeqParamOf(0), 1);
  card.Set(TSeqTestCard::SeqParamOf(69), 1);
  Fill(v, 0, 0.1);
  Fill(v, 1, 0.4);
  Fill(v, 2, 0.2);
  // 0.1 + 0.2 + 0.4 gives 0.7. These fractions are not exact in binary, and the result depends on
  // the order of adding, hence the small tolerance.
  EXPECT_NEAR(LevelAfterHook(card, v), 0.7, 1e-12);
  // Seq2 only: Seq2 + Seq64.
  card.Set(TSeqTestCard::SeqParamOf(0), 0);
  // Slot 0 is filled although Seq1 is off, to show that its 0.1 is ignored and only 0.4 + 0.2 is
  // left.
  Fill(v, 0, 0.1);
  Fill(v, 1, 0.4);
  Fill(v, 2, 0.2);
  EXPECT_NEAR(LevelAfterHook(card, v), 0.6, 1e-12);
  // Seq2 at power 3 gives no level: 1.0 + Seq64.
  card.Set(TSeqTestCard::SeqParamOf(69), 3);
  Fill(v, 2, 0.2);
  EXPECT_NEAR(LevelAfterHook(card, v), 1.2, 1e-12);
  // Nothing powered: the parent's routine is back.
  card.Set(TSeqTestCard::SeqParamOf(69), 0);
  card.Set(TSeqTestCard::Seq64Param(0, 0), 0);
  EXPECT_EQ(card.VoiceStepHook.Routine, parentRoutine);
}

// A card at another rate than the process-wide record: each sequencer fills
// the whole millisecond its voice reads. Short slices left the last samples
// of every millisecond stale, and the level routine multiplied them in place
// until they ran to infinity.
TEST_F(TLayerTest, SequencersFillEveryMillisecondTheirVoiceReadsAtAnyRate) {
  for (int32_t rate : {22050, 48000, 96000}) {
    TCardRate r(rate);
    TSeqTestCard card(&r.Context);
    card.Set(TSeqTestCard::SeqParamOf(0), 1);        // Seq1 on
    card.Set(TSeqTestCard::Seq64Param(0, 0), 1);     // Seq64x1 on
    for (auto& p : card.Voices) {
      TSeqSineVoice& v = static_cast<TSeqSineVoice&>(*p);
      // Slot 0 is Seq1 and slot 2 the first Seq64 sequencer, so both kinds of sequencer are
      // covered.
      for (int32_t slot : {0, 2}) {
        auto* q = TSynthCardArpSynth::VoiceSequencer(v, slot);
        ASSERT_NE(q, nullptr);
        // NaN survives both adding and multiplying, so a single sample the sequencer fails to
        // write makes the checks below fail.
        q->Buffer.fill(std::nan(""));
        q->Restart();
        q->ProcessSample();  // the gate opens over the first slice
        q->ProcessSample();
        // Whole division gives the slice length: 22 samples at 22050, 48 at 48000 and 96 at 96000.
        EXPECT_EQ(q->SliceSamples, rate / 1000) << rate;
      }
      const double level = LevelAfterHook(card, v);  // every sample of the slice alike
      EXPECT_TRUE(std::isfinite(level)) << rate;
    }
  }
}

// ---- controller map, old programs, round trips --------------------------------------------------------

TEST_F(TLayerTest, EachSeq64BlockMapsItsFiveNrpns) {
  TSeqTestCard card(&Rate.Context, 2);
  card.ResetControllerMap();
  std::vector<int32_t> targets;
  // The walk collects targets in the order of the active list and drops those below the first
  // Seq64 parameter, which belong to other blocks.
  for (const TUsedCCIndex& u : card.ControllerMap().ActiveList(ctrlkind::kNRPN))
    if (const TCCMapping* m = card.ControllerMap().GetMappings(ctrlkind::kNRPN, u.Number))
      for (const TParamCtrl& t : m->Targets)
        if (t.TargetIndex >= TSeqTestCard::kFirstSeq64) targets.push_back(t.TargetIndex);
  // For each sequencer these are power, length, length factor, swing and glide. The comparison
  // also fixes the order: all five of one sequencer come before those of the next.
  std::vector<int32_t> expected;
  for (int32_t s = 0; s < 2; ++s)
    for (int32_t j : {0, 3, 4, 5, 10}) expected.push_back(TSeqTestCard::Seq64Param(s, j));
  EXPECT_EQ(targets, expected);
}

TEST_F(TLayerTest, ProgramsBeforeVersion12LoadWithDefaultMarpAndSeq64Settings) {
  // The same program is loaded once on each side of the limit, so the test shows both the reset at
  // 11 and that 12 is kept.
  for (int16_t version : {11, 12}) {
    TSeqTestCard card(&Rate.Context);
    card.Set(TSeqTestCard::MarpParam(kMarpOverlapMode), 5);
    card.Set(TSeqTestCard::MarpParam(39 + 7 * 3 + 1), 12);
    card.Set(TSeqTestCard::Seq64Param(3, 102), 42);  // step 11's centre
    card.Set(TSeqTestCard::SeqParamOf(2), 60);
    card.SetProgramName(card.GetCurrentProgram(), "Old");
    TMemoryStream saved;
    card.SaveProgram(saved, true);
    std::vector<uint8_t> bytes = saved.Bytes();
    // The version is patched by position, so the test stops here if the program does not start
    // with its four-character tag.
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "PgCn");
    // The version follows the tag as two bytes, low byte first: 11 is stored as 0B 00.
    bytes[4] = static_cast<uint8_t>(version & 0xFF);
    bytes[5] = static_cast<uint8_t>(version >> 8);
    TSeqTestCard fresh(&Rate.Context);
    TMemoryStream in(bytes);
    fresh.LoadProgram(in, true);
    const bool reset = version == 11;
    EXPECT_EQ(fresh.GetParamInt(TSeqTestCard::MarpParam(kMarpOverlapMode)), reset ? 0 : 5) << version;
    EXPECT_EQ(fresh.GetParamInt(TSeqTestCard::MarpParam(39 + 7 * 3 + 1)), reset ? 0 : 12) << version;
    EXPECT_EQ(fresh.GetParamInt(TSeqTestCard::Seq64Param(3, 102)), reset ? 500 : 42) << version;
    // Seq1Len belongs to the parent layer and keeps its 60 under both versions, so the reset is
    // limited to the Marp and Seq64 blocks.
    EXPECT_EQ(fresh.GetParamInt(TSeqTestCard::SeqParamOf(2)), 60) << version;
  }
}

TEST_F(TLayerTest, AProgramWithEveryStepSavesAndLoadsByteIdentically) {
  TSeqTestCard card(&Rate.Context);
  card.Set(TSeqTestCard::MarpParam(kMarpOn), 1);
  card.Set(TSeqTestCard::MarpParam(kMarpStrumChord), 3);
  for (int32_t k = 0; k < 64; ++k) {
    card.Set(TSeqTestCard::MarpParam(39 + 7 * k + 1), (k % 9) - 4);
    // Step k goes to sequencer k % 4, so all four blocks hold edited steps. The values run from
    // -100 to 99, within the lane's range of -128 to 128, so nothing is clamped before saving.
    card.Set(TSeqTestCard::Seq64Param(k % 4, 49 + 5 * k), (k * 7) % 200 - 100);
  }
  card.Set(TSeqTestCard::SeqParamOf(37 + 5), 64);
  TMemoryStream first;
  card.SavePluginChunk(first);
  TSeqTestCard again(&Rate.Context);
  // Saving leaves the position behind the last byte, so loading needs a rewind.
  first.SetPosition(0);
  again.LoadPluginChunk(first);
  TMemoryStream second;
  again.SavePluginChunk(second);
  EXPECT_EQ(first.Bytes(), second.Bytes());
  // Equal bytes alone would also pass if both saves dropped the steps, so single values are
  // checked too. For k = 5 the sequencer is 5 % 4 = 1 and the value 5 * 7 - 100 = -65.
  EXPECT_EQ(again.GetParamInt(TSeqTestCard::Seq64Param(1, 49 + 5 * 5)), 35 - 100);
  EXPECT_EQ(again.GetParamInt(TSeqTestCard::SeqParamOf(37 + 5)), 64);
}

TEST_F(TLayerTest, SlicesLevelRoutinesAndAutomationNeitherAllocateNorWait) {
  TSeqTestCard card(&Rate.Context);
  for (int32_t s = 0; s < 4; ++s) card.Set(TSeqTestCard::Seq64Param(s, 0), 1 + s % 2);
  card.Set(TSeqTestCard::SeqParamOf(0), 1);
  card.Set(TSeqTestCard::SeqParamOf(69), 1);
  // The notes start before the first real-time block, so only slices and automation are under
  // watch.
  for (int key = 48; key < 56; ++key) card.Note(key, 100);
  for (int b = 0; b < 500; ++b) {
    TRealTimeBlock block;
    ASSERT_TRUE(block.Held());
    card.SetParamValue(TSeqTestCard::Seq64Param(b % 4, 49 + 5 * (b % 64)), b % 100 - 50);
    card.SetParamValue(TSeqTestCard::Seq64Param(b % 4, 3), 20 + b % 40);
    // This happens at blocks 50, 150, 250, 350 and 450. The second sequencer goes off at 50, 250
    // and 450 and on at the others, so the level routine has to adapt while notes sound.
    if (b % 100 == 50) card.SetParamValue(TSeqTestCard::Seq64Param(1, 0), b % 200 == 50 ? 0 : 1);
    card.Process();
  }
  bool sound = false;
  // 44 samples are one millisecond at 44100. The check guards against a run that passes merely
  // because the card stayed silent.
  for (int32_t i = 0; i < 44; ++i) sound = sound || card.Output()[i] != 0.0;
  EXPECT_TRUE(sound);
}
