/*
 * Runs the same broad checks over a whole group of module codes. Each code is rendered at several
 * rates, block lengths and voice counts, its own data is saved and reloaded, and the factory is
 * asked for it. A code added to the list below is covered by all three.
 */
#include <gtest/gtest.h>

#include "base/Streams.h"
#include "designer/VersionText.h"
#include "designer/modules/SourceModuleCommon.h"
#include "SourceModuleHarness.h"

using namespace designer_test;

namespace {

// Every code this group registers.
const int32_t kGroupCodes[] = {53,  98,  92,  125, 126, 163, 108, 106, 107, 164, 165, 123, 124, 13,
                               109, 110, 111, 142, 143, 144, 145, 146, 147, 151, 152, 153, 154, 155, 93, 122, 77, 78, 100, 99, 167, 168, 174};

class GroupRun : public ::testing::TestWithParam<int32_t> {};

// Rates, block lengths and voice counts in one case per code, to keep the test count small.
TEST_P(GroupRun, EveryModuleRendersFiniteBlocks) {
  const int32_t code = GetParam();
  for (int32_t rate : {44100, 48000, 96000})
    for (int32_t block : {44, 45})
      for (int voices : {1, 8}) {
        // Every combination gets a fresh rig, 3 * 2 * 2 = 12 for each code, so no state leaks from
        // one to the next.
        TSourceModuleRig rig(NewSourceAndFilterModule(code), rate, block);
        rig.Master->List()->SetVoiceCount(voices);
        // An oscillator on the first input: pitch for a source, audio for a processor.
        TSPBase* feed = rig.AddModule(92);
        auto* pitch = Add<TTestLevel>(*rig.Master->List(), kLevelCode);
        pitch->Value = 64.0;
        feed->ConnectInput(0, 0, pitch);
        // Modules without inputs are rendered as they are, with the oscillator left unconnected.
        if (rig.Module->InputCount() > 0) rig.Module->ConnectInput(0, 0, feed);
        rig.Compile();
        const std::vector<double> x = rig.Run(12);
        ASSERT_EQ(x.size(), static_cast<size_t>(12 * block));
        // ASSERT ends the case at the first bad sample, so one NaN does not report thousands of
        // failures.
        for (double v : x) ASSERT_TRUE(std::isfinite(v)) << code << " " << rate << " " << block << " " << voices;
      }
}

INSTANTIATE_TEST_SUITE_P(SourceAndFilterModules, GroupRun, ::testing::ValuesIn(kGroupCodes));

TEST(SourceAndFilterModules, OwnDataSavesLoadsAndSavesTheSameBytes) {
  for (int32_t code : kGroupCodes) {
    auto a = NewSourceAndFilterModule(code);
    ASSERT_TRUE(a) << code;
    TMemoryStream first;
    a->SaveToStream(first);
    auto b = NewSourceAndFilterModule(code);
    TMemoryStream in(first.Bytes());
    // SaveToStream writes the current layout, so the load has to name the current writer version.
    // Comparing two saves finds a field that is written but not read back correctly, without
    // knowing the fields.
    b->LoadFromStream(in, kDesignWriterVersion);
    TMemoryStream second;
    b->SaveToStream(second);
    EXPECT_EQ(first.Bytes(), second.Bytes()) << code;
  }
}

TEST(SourceAndFilterModules, TheFactoryKnowsEveryCodeOfTheGroup) {
  for (int32_t code : kGroupCodes) {
    EXPECT_NE(NewSourceAndFilterModule(code), nullptr) << code;
    EXPECT_TRUE(IsProcessorCodeKnown(code)) << code;
  }
  // Code 1 is what the harness uses for the output sum; the factory of this group answers null for
  // it.
  EXPECT_EQ(NewSourceAndFilterModule(1), nullptr);
}

}  // namespace
