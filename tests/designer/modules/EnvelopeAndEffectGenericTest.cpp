/*
 * Runs the envelope and effect group through two general checks, looking modules up by type code.
 * One plays a module with an impulse on input 0 and sines on the odd inputs, and expects finite
 * output. The other saves, loads and saves again, and expects equal bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designer/modules/EnvelopeAndEffectRig.h"
#include "song/xsStreamUtils.h"

using namespace designer_test;

namespace {

// Every type code of the envelope and effect group.
const int32_t kCodes[] = {62, 63, 64, 65, 74, 75, 76, 166, 10, 11, 12, 72, 73, 95, 96, 101, 102, 103,
                          104, 158, 159, 160, 161, 171, 172, 173, 86, 88, 91, 150, 156, 157};

struct TEnvelopeAndEffectGenericSetting {
  int32_t Rate, Block, Voices;
};

}  // namespace

TEST(EnvelopeAndEffectModules, EveryModuleRendersFiniteSoundAtEveryRateBlockAndVoiceCount) {
  const TEnvelopeAndEffectGenericSetting settings[] = {{44100, 44, 1}, {48000, 45, 8}, {96000, 44, 8}, {96000, 45, 1}};
  for (int32_t code : kCodes) {
    for (const TEnvelopeAndEffectGenericSetting& s : settings) {
      SCOPED_TRACE(std::to_string(code) + " at " + std::to_string(s.Rate) + "/" + std::to_string(s.Block) + " x" +
                   std::to_string(s.Voices));
      TModuleRig rig(code, {}, s.Rate, s.Block, true);
      ASSERT_NE(rig.Module, nullptr);
      // Every other input on a sine, so the live-input routines run too.
      for (int i = 1; i < rig.Module->InputCount(); i += 2)
        rig.Module->ConnectInput(i, 0, Add(*rig.Master->List(), kSineCode));
      // Voice count and wiring are settled before the recompile, and the note is played on the
      // finished design.
      rig.Master->List()->SetVoiceCount(s.Voices);
      rig.Master->Recompile();
      rig.Master->NoteOn(60, 100, 0);
      for (double v : rig.Run(static_cast<size_t>(s.Block) * 50)) ASSERT_TRUE(std::isfinite(v));
    }
  }
}

TEST(EnvelopeAndEffectModules, OwnDataWritesBackTheSameBytes) {
  for (int32_t code : kCodes) {
    SCOPED_TRACE(code);
    TSPList list;
    TSPBase* m = Add(list, code);
    ASSERT_NE(m, nullptr);
    TMemoryStream once;
    m->SaveToStream(once);
    TMemoryStream in;
    in.Bytes() = once.Bytes();
    m->LoadFromStream(in, "2.10");
    // The load must use up exactly what the save wrote; a module that read more or less would
    // throw off whatever is stored after it.
    EXPECT_EQ(in.GetPosition(), static_cast<int64_t>(once.Bytes().size()));
    TMemoryStream twice;
    m->SaveToStream(twice);
    EXPECT_EQ(twice.Bytes(), once.Bytes());
  }
}
