/*
 * Checks the settings of the three band equaliser and the sample rule of the reed and jet tables.
 * The equaliser tests read the settings off the kernel after the rig has wired its inputs. The
 * table test pushes one value and reads the kernel's output at once, with no block rendered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "designer/modules/EnvelopeAndEffectRig.h"
#include "designer/modules/EqualiserAndTableModules.h"
#include "dsp/effects/ThreeBandEQ.h"
#include "dsp/physical/DSPSTKBase.h"

using namespace designer_test;

namespace {

// NaN tells the rig to leave that input unconnected; it is used for input 0 so that later inputs
// can be given values.
constexpr double kEqualiserAndTableModulesNone = std::numeric_limits<double>::quiet_NaN();

// Needs a compiled design, because voice 0's kernel is read straight after the push.
double Push(TCuSignalProcessor& m, int port, double x) {
  TSPStreamData d;
  d.Voice = 0;
  d.Port = static_cast<int16_t>(port);
  d.Value = x;
  m.SetInputValue(d);
  return m.Kernel(0)->Output;
}

}  // namespace

TEST(EqualiserModule, UnconnectedInputsTakeTheNeutralSettings) {
  TModuleRig rig(TSP3BandEQ::kModule.Code, {}, 44100, 44, true);
  auto* k = static_cast<TDSP3BandEQ*>(rig.Module->Kernel(0));
  ASSERT_NE(k, nullptr);
  EXPECT_DOUBLE_EQ(k->Frequency, 2000.0);
  EXPECT_DOUBLE_EQ(k->Q, 0.1);
  EXPECT_DOUBLE_EQ(k->LowGain, 3.0);
  EXPECT_DOUBLE_EQ(k->MidGain, 3.0);
  EXPECT_DOUBLE_EQ(k->HighGain, 3.0);
  for (double v : rig.Run(441)) ASSERT_TRUE(std::isfinite(v));
}

TEST(EqualiserModule, PushedValuesReachTheirSettings) {
  TModuleRig rig(TSP3BandEQ::kModule.Code, {kEqualiserAndTableModulesNone, 500.0, 2000.0, -6.0, 7.0, 9.0});
  auto* k = static_cast<TDSP3BandEQ*>(rig.Module->Kernel(0));
  ASSERT_NE(k, nullptr);
  EXPECT_DOUBLE_EQ(k->Frequency, 500.0);
  EXPECT_DOUBLE_EQ(k->Q, 0.99);  // the port default acts as the kernel's limit
  EXPECT_DOUBLE_EQ(k->LowGain, -6.0);
  EXPECT_DOUBLE_EQ(k->MidGain, 7.0);
  EXPECT_DOUBLE_EQ(k->HighGain, 9.0);
}

TEST(ExcitationTableModules, UnconnectedSettingsAreNeutral) {
  struct TCase {
    int32_t Code;
    std::vector<double> Values;
    double In, Out;
  };
  // The third row is 0.1 - 2.0 x 0.5 = -0.9. The jet rows follow x * (x * x - 1), so 2 gives 2 x 3
  // = 6 and 0.5 gives 0.5 x -0.75 = -0.375, before the saturation is applied.
  const TCase cases[] = {
      {TSPReedTable::kModule.Code, {}, 0.2, 0.6},           // 0.2 x 0.5 + 0.5
      {TSPReedTable::kModule.Code, {}, 3.0, 1.0},           // held at 1
      {TSPReedTable::kModule.Code, {kEqualiserAndTableModulesNone, 0.1, -2.0}, 0.5, -0.9},
      {TSPJetTable::kModule.Code, {}, 2.0, 1.0},            // 6 held at the saturation 1
      {TSPJetTable::kModule.Code, {}, 0.5, -0.375},
      {TSPJetTable::kModule.Code, {kEqualiserAndTableModulesNone, 0.0}, 0.5, 0.0},  // saturation 0: always 0
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Code * 1000 + c.In);
    TModuleRig rig(c.Code, c.Values);
    EXPECT_FALSE(rig.Module->MultiVoiceCapable);
    EXPECT_DOUBLE_EQ(Push(*rig.Module, 0, c.In), c.Out);
  }
}
