/*
 * Checks how the envelope generator's two section counts decide its input ports, its stored bytes
 * and the kernel that plays it. The ports are three fixed inputs, then three per on section, then
 * three per release section, so a port's index depends on the on count. Counts arrive through
 * setters or a loaded stream. Some tests then recompile without a refresh, so that the kernel is
 * rebuilt while counts and ports may disagree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "designer/modules/EnvGenModule.h"
#include "designer/modules/EnvelopeAndEffectRig.h"
#include "dsp/envelopes/DSPEnvGen.h"
#include "song/xsStreamUtils.h"

using namespace designer_test;

namespace {

std::vector<std::string> Labels(const TSPBase& m) {
  std::vector<std::string> l;
  for (int i = 0; i < m.InputCount(); ++i) l.push_back(m.Input(i).Label);
  return l;
}

// Builds the module's stored form, on count first and release count second; the 3 and 2 case below
// would fail if the order were swapped.
std::vector<uint8_t> Counts(int32_t on, int32_t release) {
  TMemoryStream s;
  WriteInt32(s, on);
  WriteInt32(s, release);
  return s.Bytes();
}

}  // namespace

TEST(EnvGenModule, SectionInputsFollowTheCounts) {
  TModuleRig rig(TSPEnvGen::kModule.Code, {});
  auto* m = static_cast<TSPEnvGen*>(rig.Module);
  EXPECT_EQ(Labels(*m), (std::vector<std::string>{"G", "Spd", "AClk", "A0", "B0", "T0", "A1", "B1", "T1", "AR0",
                                                  "BR0", "TR0"}));
  EXPECT_EQ(m->Input(9).Description, "Leave disconnected for natural release start");
  auto* level = Add<TTestLevel>(*rig.Master->List(), kLevelCode);
  // Input 7 is B1 while there are two on sections (3 + 3 + 1) and becomes BR0 once there is one,
  // so the wire outlives a change of meaning.
  m->ConnectInput(7, 0, level);
  m->SetOnSectionCount(1);
  m->SetReleaseSectionCount(2);
  m->ForwardRefresh();
  EXPECT_EQ(Labels(*m), (std::vector<std::string>{"G", "Spd", "AClk", "A0", "B0", "T0", "AR0", "BR0", "TR0", "AR1",
                                                  "BR1", "TR1"}));
  EXPECT_EQ(m->Input(6).Description, "Leave disconnected for natural release start");
  EXPECT_EQ(m->Input(9).Description, "");
  EXPECT_TRUE(m->IsInputConnected(7));  // the wire stays on its index
  EXPECT_TRUE(rig.Master->Modified);
  // 0 and -4 are both held at 1, giving 3 + 3 + 3 = 9 ports.
  m->SetOnSectionCount(0);
  m->SetReleaseSectionCount(-4);
  m->ForwardRefresh();
  EXPECT_EQ(m->InputCount(), 9);
}

TEST(EnvGenModule, HostileCountsReadWithoutARefreshStayInsideTheCap) {
  struct TCase {
    int32_t On, Release;
    int32_t HeldOn, HeldRelease;
  };
  // 715827882 x 3 + 3 is 2147483649, two above the largest signed 32-bit value, so the counts must
  // be limited before the port count is worked out.
  const TCase cases[] = {{-5, 0, 1, 1},
                         {2147483647, 2147483647, kMaxEnvGenSections, kMaxEnvGenSections},
                         {715827882, 1, kMaxEnvGenSections, 1},  // x3+3 would overflow 32 bits
                         {3, 2, 3, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.On);
    TModuleRig rig(TSPEnvGen::kModule.Code, {1.0});
    auto* m = static_cast<TSPEnvGen*>(rig.Module);
    TMemoryStream s;
    s.Bytes() = Counts(c.On, c.Release);
    m->LoadFromStream(s, "2.10");
    rig.Master->Recompile();
    EXPECT_EQ(m->OnSectionCount, c.HeldOn);
    EXPECT_EQ(m->ReleaseSectionCount, c.HeldRelease);
    EXPECT_EQ(m->InputCount(), (c.HeldOn + c.HeldRelease) * 3 + 3);
    auto* k = m->EnvKernel(0);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(static_cast<int>(k->OnSections.size()), c.HeldOn);
    for (double v : rig.Run(441)) ASSERT_TRUE(std::isfinite(v));
    TMemoryStream once;
    m->SaveToStream(once);
    TMemoryStream again;
    again.Bytes() = once.Bytes();
    m->LoadFromStream(again, "2.10");
    TMemoryStream twice;
    m->SaveToStream(twice);
    EXPECT_EQ(twice.Bytes(), once.Bytes());
  }
}

TEST(EnvGenModule, CountsChangedWithoutARefreshStillLandInsideTheKernel) {
  TModuleRig rig(TSPEnvGen::kModule.Code, {1.0, 1.0, 2.0, 0.0, 1.0, 10.0, 1.0, 0.5, 10.0, 0.2, 0.0, 10.0});
  auto* m = static_cast<TSPEnvGen*>(rig.Module);
  m->SetOnSectionCount(1);  // ports still hold two on sections
  rig.Master->Recompile();
  for (double v : rig.Run(2000)) ASSERT_TRUE(std::isfinite(v));
  // Nine on sections and one release section call for 3 + 27 + 3 = 33 ports, against the twelve
  // wired at the start.
  m->SetOnSectionCount(9);
  rig.Master->Recompile();
  for (double v : rig.Run(2000)) ASSERT_TRUE(std::isfinite(v));
}

TEST(EnvGenModule, AConnectedReleaseStartTurnsNaturalReleaseOff) {
  TModuleRig rig(TSPEnvGen::kModule.Code, {1.0});
  auto* m = static_cast<TSPEnvGen*>(rig.Module);
  EXPECT_TRUE(m->EnvKernel(0)->NaturalRelease);
  // Input 9 is AR0 with the default two on sections. Being wired is what counts, as the level is
  // given no value.
  m->ConnectInput(9, 0, Add(*rig.Master->List(), kLevelCode));
  rig.Master->Recompile();
  EXPECT_FALSE(m->EnvKernel(0)->NaturalRelease);
}

TEST(EnvGenModule, OldDesignsKeepTheDefaultCounts) {
  TSPEnvGen m;
  TMemoryStream empty;
  // With nothing to read, the counts stay at 2 and 1, hence 3 + 6 + 3 = 12 ports.
  m.LoadFromStream(empty, "1.62");
  EXPECT_EQ(m.OnSectionCount, 2);
  EXPECT_EQ(m.ReleaseSectionCount, 1);
  EXPECT_EQ(m.InputCount(), 12);
}
