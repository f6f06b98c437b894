/*
 * Checks the utility modules against small tables of inputs and expected outputs. A sequence
 * source makes a module run for every sample, while constants alone let it compute outside the
 * call list; both ways are covered. The relay tests also follow how the section count shapes the
 * ports, drops connections and is kept in range when loaded. In each design the wiring and Listen
 * come before Compile, and the samples are read after Run.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Streams.h"
#include "designer/modules/MathAndControlHarness.h"
#include "designer/modules/UtilityModules.h"
#include "song/xsStreamUtils.h"

using namespace modules_test;

namespace {

struct TUtilityCase {
  int32_t Code;
  std::vector<double> In;        // sample sequence at input 0 (critical)
  std::vector<const char*> Knobs;  // constants at inputs 1.. (null: unconnected)
  std::vector<double> Expected;
  // Zero asks for an exact match.
  double Tolerance = 0.0;
};

class UtilityCases : public ::testing::TestWithParam<TUtilityCase> {};

TEST_P(UtilityCases, OutputFollowsTheRule) {
  const TUtilityCase& c = GetParam();
  THarness h;
  TSPBase* m = h.Add(c.Code);
  ASSERT_NE(m, nullptr);
  m->ConnectInput(0, 0, h.Adopt(std::make_unique<TSequenceSource>(c.In)));
  // Knob i goes to input i + 1, because input 0 takes the sequence.
  for (size_t i = 0; i < c.Knobs.size(); ++i)
    if (c.Knobs[i]) m->ConnectInput(static_cast<int>(i) + 1, 0, h.Constant(c.Knobs[i]));
  h.Listen(m);
  h.Compile();
  h.Run();
  for (size_t s = 0; s < c.Expected.size(); ++s) EXPECT_NEAR(h.Left(static_cast<int>(s)), c.Expected[s], c.Tolerance) << s;
}

// Note 69 is 440 Hz and converts back, with 0 Hz giving 0. In the step case 1.25 / 0.5 = 2.5 goes
// to 2 steps and 1.75 / 0.5 = 3.5 to 4, so halves round to the even step. The first relay passes
// its input only for a gate above 0; the second switches to its other input instead.
INSTANTIATE_TEST_SUITE_P(
    Rules, UtilityCases,
    ::testing::Values(TUtilityCase{79, {60, 69}, {}, {261.63, 440.0}, 0.01},
                      TUtilityCase{80, {440, 0}, {}, {69.0, 0.0}, 1e-3},
                      TUtilityCase{81, {3, -3, 0.5}, {"-1", "1"}, {1, -1, 0.5}},
                      TUtilityCase{82, {1.25, 1.75}, {"0.5"}, {1.0, 2.0}},
                      // Relays: input 0 is the gate.
                      TUtilityCase{84, {0, 1, -1}, {"5"}, {0, 5, 0}}, TUtilityCase{85, {0, 1}, {"5", "7"}, {7, 5}}));

TEST(Clipper, KnobsAloneComputeOncePerChange) {
  THarness h;
  TSPBase* clip = h.Add(81);
  clip->ConnectInput(0, 0, h.Constant("3"));
  clip->ConnectInput(1, 0, h.Constant("-1"));
  clip->ConnectInput(2, 0, h.Constant("1"));
  h.Listen(clip);
  h.Compile();
  // With nothing but constants there is no work per sample, so the module stays out of the call
  // list and still holds 3 clipped to 1.
  EXPECT_FALSE(h.InCallList(clip));
  EXPECT_DOUBLE_EQ(h.Block(clip), 1.0);
}

TEST(DiatonicTune, StepsThroughTheScaleOfTheKey) {
  struct TCase {
    const char* Input;
    const char* Tune;
    const char* Key;
    double Expected;
  };
  // Two scale steps up from 60 in key 0 reach 64, and 61, which is not in that scale, lands on the
  // same note. Keys 9 and 7 make the same two steps three semitones wide.
  for (const TCase& c : {TCase{"60", "2", "0", 64.0}, TCase{"61", "2", "0", 64.0}, TCase{"60", "2", "9", 63.0},
                         TCase{"60", "2", "7", 63.0}}) {
    THarness h;
    TSPBase* tune = h.Add(87);
    tune->ConnectInput(0, 0, h.Constant(c.Input));
    tune->ConnectInput(1, 0, h.Constant(c.Tune));
    tune->ConnectInput(2, 0, h.Constant(c.Key));
    tune->ConnectInput(3, 0, h.Constant("1"));
    h.Listen(tune);
    h.Compile();
    EXPECT_DOUBLE_EQ(h.Block(tune), c.Expected) << c.Input << " " << c.Tune << " " << c.Key;
  }
}

TEST(DiatonicTune, KnobsTuneASignalThatRunsEverySample) {
  THarness h;
  TSPBase* tune = h.Add(87);
  tune->ConnectInput(0, 0, h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{60, 62})));
  // Input 2, the key, is left unconnected, and the results are those of key 0.
  tune->ConnectInput(1, 0, h.Constant("2"));
  tune->ConnectInput(3, 0, h.Constant("1"));
  h.Listen(tune);
  h.Compile();
  EXPECT_TRUE(h.InCallList(tune));
  h.Run();
  EXPECT_DOUBLE_EQ(h.Left(0), 64.0);  // C to E
  EXPECT_DOUBLE_EQ(h.Left(1), 65.0);  // D to F
}

TEST(MultiRelay, SectionsShapeThePorts) {
  THarness h;
  auto* relay = h.Add<TSPMultiRelay>(90);
  relay->SectionCount = 3;
  relay->ForwardRefresh();
  // Two shared inputs plus an On and an Off for each section: 2 + 2 * 3 = 8, with one output per
  // section.
  ASSERT_EQ(relay->InputCount(), 8);
  ASSERT_EQ(relay->OutputCount(), 3);
  const char* labels[] = {"I", "T", "On1", "Off1", "On2", "Off2", "On3", "Off3"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(relay->Input(i).Label, labels[i]) << i;
  EXPECT_EQ(relay->Output(2).Label, "Out3");
  TSPConstant* c = h.Constant("1");
  relay->ConnectInput(7, 0, c);
  h.Listen(relay, 2);
  relay->SectionCount = 1;
  relay->ForwardRefresh();
  EXPECT_EQ(relay->InputCount(), 4);
  EXPECT_EQ(relay->OutputCount(), 1);
  // Shrinking removes input 7 and output 2. Their connections must go from the far ends too, or
  // the constant and the output would still refer to ports that no longer exist.
  EXPECT_TRUE(c->Output(0).Connections.empty());
  EXPECT_TRUE(h.Out->Input(0).Connections.empty());
}

TEST(MultiRelay, PassesOnOrOffBySection) {
  THarness h;
  auto* relay = h.Add<TSPMultiRelay>(90);
  relay->SectionCount = 2;
  relay->ForwardRefresh();
  relay->ConnectInput(0, 0, h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{0, 1, 0.5})));
  relay->ConnectInput(1, 0, h.Constant("0.5"));
  // Inputs 4 and 5 are On2 and Off2, which belong to output 1.
  relay->ConnectInput(4, 0, h.Constant("7"));
  relay->ConnectInput(5, 0, h.Constant("-7"));
  h.Listen(relay, 1);
  h.Compile();
  h.Run();
  EXPECT_DOUBLE_EQ(h.Left(0), -7.0);
  EXPECT_DOUBLE_EQ(h.Left(1), 7.0);
  EXPECT_DOUBLE_EQ(h.Left(2), -7.0);  // equal to the threshold gives Off
}

TEST(SyncRelay, PassesOnForOneSampleAtTheCrossing) {
  THarness h;
  auto* relay = h.Add<TSPMultiRelay>(94);
  relay->Sync = 1;
  relay->ConnectInput(0, 0, h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{0, 0, 1, 1, 1})));
  relay->ConnectInput(2, 0, h.Constant("1"));
  h.Listen(relay);
  h.Compile();
  h.Run();
  // On passes only at sample 2, where the input rises from 0 to 1; while it stays high the output
  // is back at 0.
  const double expected[] = {0, 0, 1, 0, 0};
  for (int s = 0; s < 5; ++s) EXPECT_DOUBLE_EQ(h.Left(s), expected[s]) << s;
}

// The section count sizes the ports: a count from a file or the dialog stays within 1..kMaxSections.
TEST(MultiRelay, SectionCountStaysWithinItsCap) {
  TSPMultiRelay relay(false);
  relay.SectionCount = 1000;
  relay.ForwardRefresh();
  EXPECT_EQ(relay.OutputCount(), TSPMultiRelay::kMaxSections);
  relay.SectionCount = -2;
  relay.ForwardRefresh();
  EXPECT_EQ(relay.OutputCount(), 1);
  TMemoryStream s;
  WriteInt16(s, 30000);
  WriteByte(s, 1);
  // Writing left the position at the end, so the stream is rewound before the load.
  s.SetPosition(0);
  relay.LoadFromStream(s, "1.63");
  // Loading limits the count by itself, with no ForwardRefresh in between.
  EXPECT_EQ(relay.SectionCount, TSPMultiRelay::kMaxSections);
  EXPECT_EQ(relay.Sync, 1);
  TMemoryStream out;
  relay.SaveToStream(out);
  // The limited count, 32, is saved as two bytes with the low one first, followed by the Sync
  // byte.
  EXPECT_EQ(out.Bytes(), (std::vector<uint8_t>{32, 0, 1}));
}

}  // namespace
