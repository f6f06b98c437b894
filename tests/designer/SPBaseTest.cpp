/*
 * Tests the ports and wires that TSPBase gives every processor, on bare nodes with a chosen number
 * of inputs and outputs. A wire is recorded at both ends, in the input's and in the source
 * output's connections, so the tests look at both sides after connecting, replacing or removing.
 * Values then travel from a source to its consumers, which BuildConsumerList gathers from the
 * wires first.
 */
#include <gtest/gtest.h>

#include "designer/SPBase.h"

namespace {

// Adds nothing but the port counts, so what the tests see is the behaviour of the base class.
class TNode : public TSPBase {
 public:
  TNode(int in, int out) { SetPortCounts(in, out); }
};

TEST(SPBase, NewPortsCarryTheCoreDefaults) {
  TNode n(1, 1);
  const auto& in = n.Input(0);
  EXPECT_EQ(in.Label, "I");
  EXPECT_EQ(in.Min, -32.0);
  EXPECT_EQ(in.Max, 32.0);
  EXPECT_EQ(in.Default, 0.0);
  EXPECT_EQ(in.Step, 0.1);
  EXPECT_EQ(in.Kind, 8);
  EXPECT_TRUE(in.Visible);
  EXPECT_EQ(n.Output(0).Label, "O");
}

struct TWireCase {
  const char* Name;
  int Input;
  int SourceOutput;
  bool Expected;
};

class WireCases : public ::testing::TestWithParam<TWireCase> {};

TEST_P(WireCases, BothEndsAreCheckedBeforeAnythingChanges) {
  const TWireCase& c = GetParam();
  TNode source(0, 2), target(2, 0);
  EXPECT_EQ(target.ConnectInput(c.Input, c.SourceOutput, &source), c.Expected);
  // Both ends are counted because a refused wire must not be left half made, known to one side and
  // not to the other.
  int inputWires = 0, outputWires = 0;
  for (auto& p : target.Inputs) inputWires += p->ConnectionCount();
  for (auto& p : source.Outputs) outputWires += p->ConnectionCount();
  EXPECT_EQ(inputWires, c.Expected ? 1 : 0);
  EXPECT_EQ(outputWires, c.Expected ? 1 : 0);
}

// Source and target have two ports each, so 0 and 1 exist, while 2 and -1 lie just outside on
// either side.
INSTANTIATE_TEST_SUITE_P(SPBase, WireCases,
                         ::testing::Values(TWireCase{"ok", 1, 1, true}, TWireCase{"inputMissing", 2, 0, false},
                                           TWireCase{"inputNegative", -1, 0, false},
                                           TWireCase{"sourceOutputMissing", 0, 2, false},
                                           TWireCase{"sourceOutputNegative", 0, -1, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(SPBase, ASecondSourceReplacesTheFirst) {
  TNode a(0, 1), b(0, 1), t(1, 0);
  ASSERT_TRUE(t.ConnectInput(0, 0, &a));
  ASSERT_TRUE(t.ConnectInput(0, 0, &b));
  // An input holds one wire at most. Replacing it must also remove the entry at the old source, or
  // that source would go on feeding this input.
  EXPECT_EQ(a.Output(0).ConnectionCount(), 0);
  EXPECT_EQ(b.Output(0).ConnectionCount(), 1);
  ASSERT_EQ(t.Input(0).ConnectionCount(), 1);
  EXPECT_EQ(t.Input(0).Connections[0].Processor, &b);
}

TEST(SPBase, AnInputOfAnInactiveOrMutedSourceCountsAsUnconnected) {
  TNode a(0, 1), t(1, 0);
  t.ConnectInput(0, 0, &a);
  t.Input(0).Value = 3.0;
  EXPECT_TRUE(t.IsInputConnected(0));
  a.Output(0).Disabled = true;
  EXPECT_FALSE(t.IsInputConnected(0));
  // The output is switched on again first, so the next check depends on Active alone.
  a.Output(0).Disabled = false;
  a.Active = false;
  EXPECT_FALSE(t.IsInputConnected(0));
  // The 3.0 left from the time when the source was running must not linger; the input drops to 0.
  t.ClearUnconnectedInputs();
  EXPECT_EQ(t.Input(0).Value, 0.0);
}

TEST(SPBase, RemovingAnInputRenumbersTheLaterWiresAtTheirSources) {
  TNode src(0, 1), t(3, 0);
  TNode other(0, 1);
  t.ConnectInput(2, 0, &src);
  t.ConnectInput(1, 0, &other);
  // The wire on input 1 goes, and the one on input 2 becomes input 1. The source keeps the
  // target's port number, so that entry must change from 2 to 1 as well.
  ASSERT_TRUE(t.RemoveInput(1));
  EXPECT_EQ(other.Output(0).ConnectionCount(), 0);
  ASSERT_EQ(src.Output(0).ConnectionCount(), 1);
  EXPECT_EQ(src.Output(0).Connections[0].Port, 1);
  EXPECT_FALSE(t.RemoveInput(5));
  EXPECT_FALSE(t.RemoveOutput(0));
}

TEST(SPBase, PushToAllVoicesWithNoVoicesPushesNothing) {
  TNode a(0, 1), t(1, 0);
  t.ConnectInput(0, 0, &a);
  // The push goes through the consumer list, so it has to be built after the wire is made.
  a.BuildConsumerList();
  ASSERT_EQ(a.Consumers.size(), 1u);
  TSPStreamData d;
  d.Value = 7.0;
  a.PushToConsumersAllVoices(d, 0);
  EXPECT_EQ(t.Input(0).Value, 0.0);
  // The plain push over the same wire does arrive, which shows that the zero above is due to the
  // missing voices.
  a.PushToConsumers(d, 0);
  EXPECT_EQ(t.Input(0).Value, 7.0);
}

// The answer is true even for codes such as 99 and -5, so it can't be used to find out whether a
// command was known.
TEST(SPBase, EveryCommandAnswersTrue) {
  TNode a(1, 1);
  for (int code : {0, 4, 11, 15, 27, 34, 99, -5}) EXPECT_TRUE(a.Command(nullptr, code, 0.0, nullptr, 0, 2));
}

}  // namespace
