/*
 * Checks the math, constant and multi-input modules in small in-memory designs built by THarness.
 * A value reaches a module in one of two ways. Constants push theirs, which keeps the module out
 * of the output's call list, and the test reads the module's own buffer with Block. A
 * TSequenceSource is critical, so the module runs for every sample and the test reads the design
 * output with Left. Modules are added and wired first, then Listen, Compile and Run come before
 * any sample is read. The stream tests pass a design version text that selects the layout to read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/Streams.h"
#include "designer/modules/MathModules.h"
#include "designer/modules/MathAndControlHarness.h"
#include "song/xsStreamUtils.h"

using namespace modules_test;

namespace {

// X feeds two tests, once as constant text and once through std::stod, so it must be a plain
// number for both. Rows whose result keeps a fraction use values that are exact in binary, such as
// -1.25 giving -0.25. Some rows fix results that differ from libm's: code 41 gives -1 for -1.2 but
// 0 for -1, and code 42 gives 2 for 1.
struct TMathCase {
  int32_t Code;
  const char* X;
  const char* Y;  // null: Y left unconnected
  double Expected;
};

// Edge values of the functions, computed once by value pushes (constants feed
// the module, which stays out of the call list) and once per sample (a
// critical source feeds X).
const TMathCase kCases[] = {
    {32, "5", "2", 3.0},         {169, "5", "2", 3.0},       {31, "1", "0", 0.0},       {31, "6", "3", 2.0},
    {37, "0", nullptr, 0.0},     {47, "0", nullptr, 0.0},    {47, "-1", nullptr, 0.0},  {48, "0", nullptr, 0.0},
    {130, "-2", nullptr, 0.0},   {131, "8", "-1", 0.0},      {131, "8", "2", 3.0},      {49, "0", nullptr, -1.0},
    {41, "1.7", nullptr, 1.0},   {41, "-1.2", nullptr, -1.0}, {41, "-1.5", nullptr, -1.0}, {41, "-1", nullptr, 0.0},
    {41, "-2", nullptr, -2.0},   {42, "1.2", nullptr, 2.0},  {42, "1", nullptr, 2.0},   {42, "2", nullptr, 2.0},
    {42, "-1.2", nullptr, -2.0}, {42, "0", nullptr, 0.0},    {43, "2.5", nullptr, 2.0}, {43, "3.5", nullptr, 4.0},
    {43, "-2.5", nullptr, -2.0}, {114, "0.75", nullptr, -0.25}, {114, "0.5", nullptr, 0.5}, {114, "1.5", nullptr, -0.5},
    {116, "0", nullptr, 0.0},    {116, "0.5", nullptr, 0.0}, {117, "0", nullptr, 0.0},  {117, "0.5", nullptr, 0.0},
    {118, "0", nullptr, 0.0},    {118, "0.5", nullptr, 0.0}, {119, "0", nullptr, 0.0},  {119, "0.5", nullptr, 0.0},
    {139, "0", nullptr, 0.0}, {27, "3", nullptr, 3.0}, {127, "3", "4", 7.0},
    {38, "2", "3", 8.0},         {38, "0", "2", 0.0},        {112, "2", "3", 2.0},      {113, "2", "3", 3.0},
    {97, "2", nullptr, -2.0},    {132, "-1.25", nullptr, -0.25}, {40, "3", nullptr, 9.0},
};

class MathCases : public ::testing::TestWithParam<TMathCase> {};

// Samples 0 and 43 are the first and last of the harness's 44-sample block, so a push has to fill
// the whole block and not just its first value.
TEST_P(MathCases, PushedValuesGiveTheFunctionValue) {
  const TMathCase& c = GetParam();
  THarness h;
  TSPBase* m = h.Add(c.Code);
  ASSERT_NE(m, nullptr);
  m->ConnectInput(0, 0, h.Constant(c.X));
  if (c.Y) m->ConnectInput(1, 0, h.Constant(c.Y));
  h.Listen(m);
  h.Compile();
  // Guards the premise of the test: a module in the call list would be computed per sample, and
  // the push path would go unchecked.
  EXPECT_FALSE(h.InCallList(m));
  h.Run();
  EXPECT_DOUBLE_EQ(h.Block(m, 0), c.Expected);
  EXPECT_DOUBLE_EQ(h.Block(m, 43), c.Expected);
}

// Only X is critical here. Y stays a constant, so rows with a Y also cover a pushed value combined
// with a per-sample one.
TEST_P(MathCases, EverySampleGivesTheFunctionValue) {
  const TMathCase& c = GetParam();
  THarness h;
  TSPBase* m = h.Add(c.Code);
  auto* x = h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{std::stod(c.X)}));
  m->ConnectInput(0, 0, x);
  if (c.Y) m->ConnectInput(1, 0, h.Constant(c.Y));
  h.Listen(m);
  h.Compile();
  EXPECT_TRUE(h.InCallList(m));
  // The samples read belong to the second block, after the kernel has already handled 44 samples,
  // so a result that is right only at the start fails.
  h.Run(2);
  for (int s = 0; s < 44; ++s) ASSERT_DOUBLE_EQ(h.Left(s), c.Expected) << s;
}

// Test names end in the row's index in kCases, so a row inserted in the middle renumbers those
// after it.
INSTANTIATE_TEST_SUITE_P(Edges, MathCases, ::testing::ValuesIn(kCases));

// The smallest normal double is about 2.2e-308. So 1e-310 is denormal and must become 0, while
// 1e-300 is tiny but normal and must pass unchanged.
TEST(MathModules, UndenormalRemovesDenormalsOnly) {
  THarness h;
  TSPBase* m = h.Add(139);
  auto* x = h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{1e-310, 1e-300, 0.0}));
  m->ConnectInput(0, 0, x);
  h.Listen(m);
  h.Compile();
  h.Run();
  EXPECT_EQ(h.Left(0), 0.0);
  EXPECT_EQ(h.Left(1), 1e-300);
  EXPECT_EQ(h.Left(2), 0.0);
}

// The input is a phase in cycles, so 0.25 is the crest. The rows for 0 and 0.5 in kCases demand
// exact zeros; here the approximation may be off by 0.001.
TEST(MathModules, SineApproximationsReachOneAtAQuarterCycle) {
  for (int32_t code : {116, 117, 118, 119}) {
    THarness h;
    TSPBase* m = h.Add(code);
    m->ConnectInput(0, 0, h.Constant("0.25"));
    h.Listen(m);
    h.Compile();
    h.Run();
    EXPECT_NEAR(h.Block(m), 1.0, 0.001) << code;
  }
}

// 11025 Hz at 44100 Hz is 0.25 cycles a sample, added before the output, so the first sample is
// already 0.25. A phase of 0.5 is kept, and the next step, 0.75, wraps to -0.25.
TEST(MathModules, PhaseAccumulatesCyclesAndWraps) {
  THarness h;
  TSPBase* m = h.Add(115);
  m->ConnectInput(0, 0, h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{11025.0})));
  h.Listen(m);
  h.Compile();
  h.Run();
  const double expected[] = {0.25, 0.5, -0.25, 0.0, 0.25, 0.5};
  for (int s = 0; s < 6; ++s) EXPECT_DOUBLE_EQ(h.Left(s), expected[s]) << s;
}

// Before the first rise the output is 0, not Y's 5. X rises at sample 1 and takes 6, staying high
// at sample 2 takes nothing new, the fall at sample 3 keeps 6, and the rise at sample 4 takes 9.
TEST(MathModules, SampleAndHoldTakesYOnRisingX) {
  THarness h;
  TSPBase* m = h.Add(148);
  m->ConnectInput(0, 0, h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{0, 1, 1, 0, 1})));
  m->ConnectInput(1, 0, h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{5, 6, 7, 8, 9})));
  h.Listen(m);
  h.Compile();
  h.Run();
  const double expected[] = {0, 6, 6, 6, 9};
  for (int s = 0; s < 5; ++s) EXPECT_DOUBLE_EQ(h.Left(s), expected[s]) << s;
}

TEST(MathModules, MultiplierWithOnlyXPassesX) {
  THarness h;
  TSPBase* m = h.Add(27);
  m->ConnectInput(0, 0, h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{0.5, -2.0, 3.0})));
  h.Listen(m);
  h.Compile();
  h.Run();
  EXPECT_DOUBLE_EQ(h.Left(0), 0.5);
  EXPECT_DOUBLE_EQ(h.Left(1), -2.0);
  EXPECT_DOUBLE_EQ(h.Left(2), 3.0);
}

// First 2 + 1 = 3, squared 9; after the change 4 + 1 = 5, squared 25. The second result needs the
// push to travel from the constant through the adder into the square, since nothing recompiles.
TEST(MathModules, ChangedConstantPushesThroughAChainAtOnce) {
  THarness h;
  TSPConstant* c = h.Constant("2");
  TSPBase* add = h.Add(127);
  TSPBase* sq = h.Add(40);
  add->ConnectInput(0, 0, c);
  add->ConnectInput(1, 0, h.Constant("1"));
  sq->ConnectInput(0, 0, add);
  h.Listen(sq);
  h.Compile();
  EXPECT_FALSE(h.InCallList(add));
  EXPECT_FALSE(h.InCallList(sq));
  h.Run();
  EXPECT_DOUBLE_EQ(h.Block(sq), 9.0);
  c->SetValueText("4");
  c->PrecomputeNonCritical();  // what a moved control does, without a compile
  h.Run();
  EXPECT_DOUBLE_EQ(h.Block(sq), 25.0);
}

// ---- constant ----

std::vector<uint8_t> Saved(const TSPBase& p) {
  TMemoryStream s;
  p.SaveToStream(s);
  return s.Bytes();
}

TEST(Constant, NewShowsOneAndTakesTypedText) {
  THarness h;
  TSPConstant* c = h.Constant("1");
  EXPECT_EQ(c->Caption, "1");
  h.Listen(c);
  h.Compile();
  h.Run();
  EXPECT_DOUBLE_EQ(h.Block(c), 1.0);
  c->SetValueText("0.25");
  h.Compile();
  h.Run();
  EXPECT_EQ(c->Caption, "0.25");
  EXPECT_DOUBLE_EQ(h.Block(c, 5), 0.25);
  // Text that is no number stays visible as the caption while Value falls to 0, so the two can
  // differ.
  c->SetValueText("abc");
  EXPECT_EQ(c->Caption, "abc");
  EXPECT_EQ(c->Value, 0.0f);
}

// The version text picks the layout. "1.65" holds a raw 4-byte float, which turns into the text
// "0.5". "1.72" holds the text itself. "1.62" reads nothing, so the default "1" stays and the
// stream does not move.
TEST(Constant, ReadsEveryLayoutAndWritesText) {
  TSPConstant c;
  TMemoryStream old;
  const float half = 0.5f;
  old.WriteBuffer(&half, 4);
  // Writing leaves the position at the end; without the rewind the load would find no bytes.
  old.SetPosition(0);
  c.LoadFromStream(old, "1.65");
  EXPECT_EQ(c.Value, 0.5f);
  EXPECT_EQ(c.ValueText, "0.5");
  TMemoryStream again(Saved(c));
  TSPConstant d;
  d.LoadFromStream(again, "1.72");
  EXPECT_EQ(d.ValueText, "0.5");
  EXPECT_EQ(Saved(d), Saved(c));
  TSPConstant e;
  TMemoryStream ignored(Saved(c));
  e.LoadFromStream(ignored, "1.62");
  EXPECT_EQ(e.ValueText, "1");
  EXPECT_EQ(ignored.GetPosition(), 0);
}

TEST(Constant, LongTextIsCutTo36Characters) {
  TSPConstant c;
  c.SetValueText(std::string(50, '7'));
  EXPECT_EQ(c.ValueText.size(), 36u);
}

// ---- N-input adder and multiplier ----

TEST(MultiOp, RaisingTheCountAddsUnconnectedInputs) {
  // Only two of the four inputs are wired, so the others must be neutral: 1 + 2 = 3 for the adder
  // and 2 x 3 = 6 for the multiplier, where an unwired input read as 0 would give 0.
  for (bool multiply : {false, true}) {
    THarness h;
    auto* m = h.Add<TSPMultiOp>(multiply ? 128 : 30);
    m->SetInputCountProperty(4);
    // The property only records the wanted count; the ports are there after ForwardRefresh, so
    // wiring comes later.
    m->ForwardRefresh();
    ASSERT_EQ(m->InputCount(), 4);
    EXPECT_EQ(m->Input(2).Label, "X3");
    EXPECT_EQ(m->Input(3).Label, "X4");
    m->ConnectInput(0, 0, h.Constant(multiply ? "2" : "1"));
    m->ConnectInput(1, 0, h.Constant(multiply ? "3" : "2"));
    h.Listen(m);
    h.Compile();
    h.Run();
    EXPECT_DOUBLE_EQ(h.Block(m), multiply ? 6.0 : 3.0);
  }
}

// Counts 2, 3 and 5 leave none, one and three inputs unwired, yet 1 + 0.5 and 3 + 0.5 must come
// out the same each time.
TEST(MultiOp, ThreeInputsGiveTheSameAsAnyCount) {
  for (int count : {2, 3, 5}) {
    THarness h;
    auto* m = h.Add<TSPMultiOp>(30);
    m->SetInputCountProperty(count);
    m->ForwardRefresh();
    auto* x = h.Adopt(std::make_unique<TSequenceSource>(std::vector<double>{1.0, 2.0, 3.0}));
    m->ConnectInput(0, 0, x);
    m->ConnectInput(1, 0, h.Constant("0.5"));
    h.Listen(m);
    h.Compile();
    h.Run();
    EXPECT_DOUBLE_EQ(h.Left(0), 1.5) << count;
    EXPECT_DOUBLE_EQ(h.Left(2), 3.5) << count;
  }
}

TEST(MultiOp, LoweringTheCountRemovesTheLastInputsWithTheirWires) {
  THarness h;
  auto* m = h.Add<TSPMultiOp>(30);
  m->SetInputCountProperty(4);
  m->ForwardRefresh();
  TSPConstant* c = h.Constant("1");
  m->ConnectInput(3, 0, c);
  m->SetInputCountProperty(2);
  m->ForwardRefresh();
  EXPECT_EQ(m->InputCount(), 2);
  EXPECT_EQ(m->Input(1).Label, "X2");
  // The wire has to go from the constant's side too, or its output would still list an input that
  // was removed.
  EXPECT_TRUE(c->Output(0).Connections.empty());
}

// A negative count never let the resizing finish; counts beyond what the kernels link are refused too.
TEST(MultiOp, InputCountIsKeptWithinZeroAndTheCap) {
  THarness h;
  auto* m = h.Add<TSPMultiOp>(30);
  // Written straight to the field, past the setter, so ForwardRefresh alone has to bring the value
  // into range.
  m->InputCountProperty = -3;
  m->ForwardRefresh();
  EXPECT_EQ(m->InputCount(), 0);
  m->InputCountProperty = 1000;
  m->ForwardRefresh();
  EXPECT_EQ(m->InputCount(), TSPMultiOp::kMaxInputs);
  TMemoryStream s;
  WriteInt16(s, -5);
  s.SetPosition(0);
  m->LoadFromStream(s, "1.72");
  // Loading clamps by itself: -5 is already 0 before any ForwardRefresh.
  EXPECT_EQ(m->InputCountProperty, 0);
  TSPMultiOp old(false);
  TMemoryStream none;
  old.LoadFromStream(none, "1.50");
  EXPECT_EQ(old.InputCountProperty, 2);
}

}  // namespace
