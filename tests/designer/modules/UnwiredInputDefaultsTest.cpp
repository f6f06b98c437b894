// An input with nothing wired plays the default its port shows, whether the
// module takes pushed values or reads its inputs every block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "designer/modules/DelayModules.h"
#include "designer/modules/EnvelopeAndEffectRig.h"
#include "designer/modules/EnvelopeModules.h"

using namespace designer_test;

namespace {

constexpr double kUnwiredInputDefaultsNone = std::numeric_limits<double>::quiet_NaN();

// Always critical and always 1: a gate the envelope must read every block.
class TOpenGateKernel : public TDSPControl {
 public:
  void ProcessBlockFrom() override { std::fill(OutputBuffer, OutputBuffer + Context->BlockSize, 1.0); }
  void ProcessVoiceSample() override { OutputBuffer[CurrentVoiceIndex] = 1.0; }
};
class TTestOpenGate : public TSPAlwaysCritical {
 public:
  TTestOpenGate() { SetPortCounts(0, 1); }
  void CreateVoiceKernel(int voice) override { Kernels[voice] = std::make_unique<TOpenGateKernel>(); }
};

// The envelope with only its gate wired: a level (pushed) or a critical source (read per block).
std::unique_ptr<TModuleRig> GateOnly(int32_t code, bool critical) {
  auto rig = std::make_unique<TModuleRig>(code, std::vector<double>{critical ? kUnwiredInputDefaultsNone : 1.0});
  if (critical) {
    TProcessorInfo info;
    info.New = true;
    TSPBase* gate = rig->Master->List()->AdoptProcessor(std::make_unique<TTestOpenGate>(), info);
    rig->Module->ConnectInput(0, 0, gate);
    rig->Master->Recompile();
  }
  EXPECT_EQ(static_cast<TSPEnvelope*>(rig->Module)->ReadsInputs(), critical);
  return rig;
}

}  // namespace

// The ports show attack and decay 127 ms and sustain 1: the ADSR climbs for
// 127 ms and then holds 1.
TEST(UnwiredInputDefaults, AdsrWithOnlyItsGateWiredPlaysThePortDefaults) {
  for (bool critical : {false, true}) {
    SCOPED_TRACE(critical);
    auto rig = GateOnly(TSPADSREnvelope::kModule.Code, critical);
    const size_t attack = 127 * 44;
    const std::vector<double> y = rig->Run(3 * attack);
    EXPECT_NEAR(y[attack / 2], 0.5, 0.01);
    EXPECT_NEAR(y[attack], 1.0, 0.01);
    for (size_t i = attack + 44; i < y.size(); ++i) ASSERT_EQ(y[i], 1.0) << i;
  }
}

// Every member sounds with only its gate wired, at the level and time its
// ports show.
TEST(UnwiredInputDefaults, EveryEnvelopeSoundsWithOnlyItsGate) {
  struct TCase {
    int32_t Code;
    double PeakMs;  // where the level tops (decay-first members ramp in for 6 ms)
    double At200;   // the level 200 ms in
  };
  const TCase cases[] = {
      {TSPADSREnvelope::kModule.Code, 127, 1.0},
      {TSPADEnvelope::kModule.Code, 64, 0.0},
      {TSPADREnvelope::kModule.Code, 64, 0.0},
      {TSPAEnvelope::kModule.Code, 64, 1.0},
      {TSPDSREnvelope::kModule.Code, 6, 1.0},
      {TSPDREnvelope::kModule.Code, 6, 0.0},
      {TSPDEnvelope::kModule.Code, 6, 0.0},
      {TSPDBDREnvelope::kModule.Code, 6, 0.5 * (1.0 - 73.0 / 127.0)},  // at the break level 0.5 by 127 ms
  };
  for (const TCase& c : cases) {
    for (bool critical : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.Code << (critical ? " read" : " pushed"));
      auto rig = GateOnly(c.Code, critical);
      const std::vector<double> y = rig->Run(250 * 44);
      const size_t peak = static_cast<size_t>(std::max_element(y.begin(), y.end()) - y.begin());
      EXPECT_NEAR(y[peak], 1.0, 0.05);
      EXPECT_NEAR(static_cast<double>(peak), c.PeakMs * 44, 44);
      EXPECT_NEAR(y[200 * 44], c.At200, 0.01);
    }
  }
}

// A comb with only its signal wired echoes at the 512 ms and feedback 0.75
// that its ports show.
TEST(UnwiredInputDefaults, CombWithOnlyItsSignalWiredPlaysThePortDefaults) {
  TModuleRig rig(TSPCombFilter::kModule.Code, {kUnwiredInputDefaultsNone}, 44100, 44, true);
  const size_t d = 512 * 44;
  const std::vector<double> y = rig.Run(2 * d + 1);
  for (size_t i = 1; i < y.size(); ++i)
    if (i == d) {
      ASSERT_DOUBLE_EQ(y[i], 1.0);
    }
    else if (i == 2 * d) ASSERT_DOUBLE_EQ(y[i], 0.75);
    else ASSERT_EQ(y[i], 0.0) << i;
}

// A knob on an input still wins over the port's default, and taking the knob
// away brings the default back at the next compile.
TEST(UnwiredInputDefaults, AWiredInputKeepsItsSourceAndLosingItRestoresTheDefault) {
  TModuleRig rig(TSPCombFilter::kModule.Code, {kUnwiredInputDefaultsNone, 10.0, 0.5}, 44100, 44, true);
  const std::vector<double> wired = rig.Run(441);
  EXPECT_DOUBLE_EQ(wired[440], 1.0);
  rig.Module->DisconnectInputAll(1);
  rig.Module->DisconnectInputAll(2);
  rig.Master->Recompile();  // new kernels: the impulse fires again
  const size_t d = 512 * 44;
  const std::vector<double> y = rig.Run(d + 1);
  EXPECT_EQ(y[440], 0.0);
  EXPECT_DOUBLE_EQ(y[d], 1.0);
}
