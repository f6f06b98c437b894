/*
 * Checks shaping and delay modules by pushing single values into them or by rendering an impulse
 * through a rig. A pushed value is computed inside the push, so the tests read the kernel's output
 * straight afterwards, and a recorder wired behind the module shows what was passed on. Other
 * tests count allocations while the shaper type changes, and load the delay's initial value from
 * several stored formats.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/RealTime.h"
#include "designer/modules/EnvelopeAndEffectRig.h"
#include "designer/modules/ShaperModules.h"
#include "dsp/DSPSetDelay.h"
#include "dsp/DSPShaper.h"
#include "dsp/effects/Saturators.h"
#include "song/xsStreamUtils.h"

using namespace designer_test;

namespace {

// Marks an input that gets no level in the rig's value list. NaN never equals itself, so it can
// only be found with a test such as std::isnan, not with ==.
constexpr double kShaperModulesNone = std::numeric_limits<double>::quiet_NaN();

// Records the values pushed into its input; played, so the compile lists it as a consumer.
class TPushRecorder : public TCuSignalProcessor {
 public:
  TPushRecorder() { SetPortCounts(1, 1); }
  void SetInputValue(TSPStreamData& d) override {
    // Only the first eight values are kept; later pushes are dropped and Count stays at 8.
    if (Count < 8) Values[Count++] = d.Value;
  }
  double Values[8] = {};
  int Count = 0;
};

TPushRecorder* AddRecorder(TModuleRig& rig) {
  TProcessorInfo info;
  info.New = true;
  auto* r = static_cast<TPushRecorder*>(rig.Master->List()->AdoptProcessor(std::make_unique<TPushRecorder>(), info));
  r->ConnectInput(0, 0, rig.Module);
  // The recorder needs a path to the design output to be played, and the recompile makes the new
  // wiring take effect. The list owns the recorder, so the returned pointer is good only while the
  // rig lives.
  rig.Out->ConnectInput(1, 0, r);
  rig.Master->Recompile();
  return r;
}

// Hands one value to a port of voice 0 and returns what the kernel holds right after, without
// rendering a block.
double ShaperModulesPush(TCuSignalProcessor& m, int port, double x) {
  TSPStreamData d;
  d.Voice = 0;
  d.Port = static_cast<int16_t>(port);
  d.Value = x;
  m.SetInputValue(d);
  return m.Kernel(0)->Output;
}

}  // namespace

TEST(ShaperModules, DistortionMixesTheClippedSignalAndPushesItOn) {
  struct TCase {
    double Gain, In, Out;
  };
  // Beyond a threshold of +-0.5 the clipped signal is the clamp value +-1, and the gain mixes it
  // with the input. For 0.7 at gain 0.5 that is 0.5 * 1 + 0.5 * 0.7 = 0.85; 0.2 lies inside the
  // thresholds and stays as it is.
  const TCase cases[] = {{0.5, 0.7, 0.85}, {0.5, 0.2, 0.2}, {0.5, -0.6, -0.8}, {0.0, 0.7, 0.7}, {1.0, 0.7, 1.0},
                         {1.0, -0.6, -1.0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.In * 10 + c.Gain);
    TModuleRig rig(TSPDistortion1::kModule.Code, {kShaperModulesNone, 0.5, -0.5, 1.0, -1.0, c.Gain});
    TPushRecorder* rec = AddRecorder(rig);
    ASSERT_FALSE(rig.Module->Critical);
    // Wiring and compiling may have pushed values already, so counting starts afresh here.
    rec->Count = 0;
    EXPECT_DOUBLE_EQ(ShaperModulesPush(*rig.Module, 0, c.In), c.Out);
    ASSERT_EQ(rec->Count, 1);
    EXPECT_DOUBLE_EQ(rec->Values[0], c.Out);
  }
}

TEST(ShaperModules, DistortionFedByAnImpulseReadsNeutralInputsWhereNothingIsConnected) {
  // Thresholds and clamps at +-1, gain 0.5: an impulse of 1 passes unchanged.
  TModuleRig rig(TSPDistortion1::kModule.Code, {}, 44100, 45, true);
  ASSERT_TRUE(rig.Module->Critical);
  const std::vector<double> y = rig.Run(90);
  EXPECT_DOUBLE_EQ(y[0], 1.0);
  for (size_t i = 1; i < y.size(); ++i) ASSERT_EQ(y[i], 0.0);
}

TEST(ShaperModules, APushedShaperTypeAllocatesNothing) {
  TModuleRig rig(TSPMultiShaper1::kModule.Code, {kShaperModulesNone, kShaperModulesNone, 0.0});
  auto* k = dynamic_cast<TDSPMultiShaper1*>(rig.Module->Kernel(0));
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->TypeNumber, 0);  // nothing on the type input
  EXPECT_DOUBLE_EQ(k->S, 0.5);
  TDSPShaper* before = k->Current();
  uint64_t allocations = 0;
  {
    ZARVO_REALTIME_SCOPE();
    const uint64_t start = ThreadAllocationCount();
    for (double type : {7.0, 30.4, 13.0}) ShaperModulesPush(*rig.Module, 2, type);
    // Stored here and checked after the scope, so that a failing check cannot allocate inside it.
    allocations = ThreadAllocationCount() - start;
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(k->TypeNumber, 13);
  EXPECT_NE(k->Current(), before);
}

TEST(ShaperModules, SetDelayStartsFromItsInitialValue) {
  TModuleRig rig(TSPSetDelayOne::kModule.Code, {}, 44100, 44, true);
  auto* m = static_cast<TSPSetDelayOne*>(rig.Module);
  m->SetInitialText("0.25");
  // The new initial text reaches the output through a recompile. The impulse then comes out one
  // sample late, behind the 0.25.
  rig.Master->Recompile();
  const std::vector<double> y = rig.Run(88);
  EXPECT_DOUBLE_EQ(y[0], 0.25);
  EXPECT_DOUBLE_EQ(y[1], 1.0);
  for (size_t i = 2; i < y.size(); ++i) ASSERT_EQ(y[i], 0.0);
  // Pulled sample by sample: 1, 2, 3 in give 0.25, 1, 2 out.
  auto* k = static_cast<TDSPSetDelayOne*>(m->Kernel(0));
  // The run above has used up the initial value, so it is put back by hand.
  k->Stored = m->InitialValue;
  std::vector<double> out;
  for (double x : {1.0, 2.0, 3.0}) {
    k->Input = x;
    // The stored value must go out before the new input is taken in; the other way round the
    // output would be 1, 2, 3.
    k->ProcessSample();
    out.push_back(k->Output);
  }
  EXPECT_EQ(out, (std::vector<double>{0.25, 1.0, 2.0}));
}

TEST(ShaperModules, SetDelayInitialValueReadsFromEitherFormat) {
  struct TCase {
    const char* Version;
    std::vector<uint8_t> Bytes;
    float Value;
    std::string Text;
  };
  std::vector<uint8_t> asFloat(4);
  const float half = 0.5f;
  std::memcpy(asFloat.data(), &half, 4);
  // Version 1.70 holds a raw float, and 1.72 and 2.10 hold text behind a length byte. Text that is
  // only partly a number keeps its wording while the value comes from its leading part, so "1ex!"
  // plays 1. Under 1.62 nothing is read and the value is 0.
  const TCase cases[] = {
      {"1.70", asFloat, 0.5f, "0.5"},
      {"1.72", {3, '0', '.', '5'}, 0.5f, "0.5"},
      {"2.10", {4, '1', 'e', 'x', '!'}, 1.0f, "1ex!"},
      {"1.62", {}, 0.0f, "0"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Version);
    TSPSetDelayOne m;
    TMemoryStream s;
    // Filling the bytes directly leaves the read position at the start.
    s.Bytes() = c.Bytes;
    m.LoadFromStream(s, c.Version);
    EXPECT_EQ(m.InitialValue, c.Value);
    EXPECT_EQ(m.InitialText, c.Text);
    TMemoryStream once;
    m.SaveToStream(once);
    TMemoryStream again;
    again.Bytes() = once.Bytes();
    m.LoadFromStream(again, "2.10");
    TMemoryStream twice;
    m.SaveToStream(twice);
    // Compared with the first save and not with the case's bytes, since those may be in an older
    // format.
    EXPECT_EQ(twice.Bytes(), once.Bytes());
  }
}
