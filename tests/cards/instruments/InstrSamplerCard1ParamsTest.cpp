// The one-channel sampler card's parameter rules: value texts, the
// program-change bank, the modulation record, the player pitch and the
// upgrade of programs stored by older versions.
#include <gtest/gtest.h>

#include <set>

#include "base/Streams.h"
#include "cards/instruments/InstrSamplerCard1Params.h"
#include "dsp/FilterTypeIndex.h"
#include "plugin/DSPPluginX.h"

using namespace smpcard1;

namespace {

// The two index ranges hold 10 and 26 numbers, 36 together. With no index twice and 36 rows in the
// set, both ranges are full, and a new parameter needs a change here as well as in the two tables.
TEST(SamplerCard1Params, EveryOwnParameterHasOneRowAndOneControl) {
  std::set<int32_t> rows, controls;
  for (const TSamplerParamRow& r : kParams) {
    EXPECT_TRUE((r.Index >= 10 && r.Index <= 19) || (r.Index >= 335 && r.Index <= 360)) << r.Index;
    EXPECT_TRUE(rows.insert(r.Index).second) << r.Index;
    // A row in float form is bounded by FloatMin and FloatMax, the others by Min and Max.
    const double lo = r.FloatForm ? r.FloatMin : r.Min, hi = r.FloatForm ? r.FloatMax : r.Max;
    EXPECT_GE(r.Default, lo) << r.Name;
    EXPECT_LE(r.Default, hi) << r.Name;
  }
  for (const TControlRow& c : kControls) EXPECT_TRUE(controls.insert(c.Index).second) << c.Index;
  // Comparing the sets catches a row without a control as well as a control without a row.
  EXPECT_EQ(rows, controls);
  EXPECT_EQ(rows.size(), 36u);
}

// The 317 chain slots must take exactly the indexes from 10 up that kParams leaves open. The set
// starts with the 36 rows, so a slot landing on a row or on an earlier slot fails its insert. 36 +
// 317 = 353 is then kParamCount - 10.
TEST(SamplerCard1Params, ChainSlotsFillTheGaps) {
  std::set<int32_t> used;
  for (const TSamplerParamRow& r : kParams) used.insert(r.Index);
  for (int32_t s = 0; s < 317; ++s) {
    const int32_t p = ChainSlotParam(s);
    ASSERT_GE(p, 10);
    ASSERT_LT(p, kParamCount);
    EXPECT_TRUE(used.insert(p).second) << "slot " << s;
  }
  EXPECT_EQ(used.size(), static_cast<size_t>(kParamCount - 10));
  // Slots outside 0..316 answer -1, not an index.
  EXPECT_EQ(ChainSlotParam(317), -1);
  EXPECT_EQ(ChainSlotParam(-1), -1);
}

struct TFilterTextCase {
  int32_t Value;
  std::string Expected;
};
// The stored value is one above the filter type, because 0 means "PreDef": 9 shows the name of
// type 8, cut to 20 characters. Values outside the list, such as 60 and -3, give an empty text.
TEST(SamplerCard1Params, FilterOverrideTexts) {
  const TFilterTextCase cases[] = {
      {0, "PreDef"}, {9, FilterTypeName(8).substr(0, 20)}, {1, FilterTypeName(0).substr(0, 20)}, {60, ""}, {-3, ""}};
  for (const auto& c : cases) EXPECT_EQ(FilterOverrideText(c.Value), c.Expected) << c.Value;
  // An empty name for type 8 would satisfy the table above, so the text is also required to exist.
  EXPECT_FALSE(FilterOverrideText(9).empty());
}

// Banks wrap at 128, so 200 gives 200 - 128 = 72 and 128 gives 0, while a negative number gives 0.
TEST(SamplerCard1Params, ProgramChangeBanks) {
  const std::pair<int32_t, int32_t> cases[] = {{200, 72}, {127, 127}, {128, 0}, {5, 5}, {0, 0}, {-4, 0}};
  for (const auto& [in, out] : cases) EXPECT_EQ(ProgramChangeBank(in), out) << in;
}

struct TModCase {
  int32_t Controller;
  float TVoiceParams::*Value;  // the record field that must change
  float Expected;
};
// The factors and scales are distinct enough to show how they combine: release is 3 * 2 = 6,
// cutoff 4 * 0.5 = 2, and the Q offset is a sum, 0.3 + 0.1 + 0.2 = 0.6. Controller 1 drives two
// fields, volume at 0.75 and pitch at 1.25.
TEST(SamplerCard1Params, ModulationFollowsItsControllers) {
  TMidiInState state{};
  state.ControllerValues[78] = 1.0;
  state.ControllerValues[92] = 0.25;
  state.ControllerValues[128] = 0.5;
  state.ControllerFactors[72] = 2.0f;
  state.ControllerFactors[74] = 0.5f;
  state.ControllerFactors[70] = 0.1f;
  state.ControllerFactors[77] = 0.2f;
  TModScales scales;
  scales.SampleStartOffset = 0.5f;
  scales.ReleaseScale = 3.0f;
  scales.CutoffAdjust = 4.0f;
  scales.QAdjust = 0.3f;
  scales.ModToVolume = 0.5f;
  scales.ModDepth = 2.0f;
  TModInputs in{&state, 0.5, 0.25};
  const TModCase cases[] = {
      {78, &TVoiceParams::SampleStart, 1.0f},  // 0.5 + 1.0 is held at 1
      {72, &TVoiceParams::ReleaseFactor, 6.0f},
      {74, &TVoiceParams::CutoffFactor, 2.0f},
      {77, &TVoiceParams::QOffset, 0.6f},
      {1, &TVoiceParams::ModVolume, 2.0f * 0.5f * 0.5f + 0.25f},
      {1, &TVoiceParams::ModPitch, (0.5f + 0.5f + 0.25f) * 2.0f * 0.5f},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so a field set by an earlier controller can't satisfy a later
    // one.
    TVoiceParams mod{};
    EXPECT_TRUE(RecomputeModulation(mod, scales, in, c.Controller));
    EXPECT_FLOAT_EQ(mod.*c.Value, c.Expected) << c.Controller;
  }
  // Controllers that modulate nothing answer false and leave the record as it was.
  TVoiceParams mod{};
  EXPECT_FALSE(RecomputeModulation(mod, scales, in, 7));
  EXPECT_FALSE(RecomputeModulation(mod, scales, in, 79));
  EXPECT_EQ(mod, TVoiceParams{});
}

struct TPitchCase {
  const char* What;
  bool SampleMode;
  int32_t Elapsed;
  double GlideTime, Tuning, Bend;
  double Expected;
};
// The glide is linear in the elapsed time and stops at the note: 5 of 10 ms from 60 to 64 is 60 +
// 4 * 0.5 = 62. After 20 ms it is over, and 64 + 0.25 - 1 gives 63.25.
TEST(SamplerCard1Params, PlayerPitch) {
  // Note 64 gliding from 60.
  const TPitchCase cases[] = {
      {"sample mode ignores tune, bend and glide", true, 0, 100.0, 1.5, 2.0, 64.0},
      {"default glide: first block at the start", false, 0, 1.0, 0.0, 0.0, 60.0},
      {"default glide: then the note", false, 1, 1.0, 0.0, 0.0, 64.0},
      {"half way through a 10 ms glide", false, 5, 10.0, 0.0, 0.0, 62.0},
      {"tuning and bend add", false, 20, 10.0, 0.25, -1.0, 63.25},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(PlayerNote(c.SampleMode, 64, 60.0, c.Elapsed, c.GlideTime, 1.0 / c.GlideTime, c.Tuning, c.Bend),
                     c.Expected)
        << c.What;
}

// A card with the sampler card's parameter layout and its upgrade rule.
class TUpgradeCard : public TDSPPLuginX {
 public:
  TUpgradeCard() {
    SetParameterCount(kParamCount);
    Initialize();
  }
  void DeclareParams() override {
    TDSPPLuginX::DeclareParams();
    for (const TSamplerParamRow& r : kParams)
      DeclareParam(r.Kind, Descriptor(r.Index), r.Name, 0, r.Default, r.Min, r.Max, r.Description);
    // Of the chain only the last two slots are declared, as the upgrade touches them. Their
    // defaults 300 and -200 are the values expected below when a slot is reset.
    DeclareParam(60, Descriptor(kChainSlot315), "Slot315", 0, 300, -1000, 1000, "");
    DeclareParam(60, Descriptor(kChainSlot316), "Slot316", 0, -200, -1000, 1000, "");
    LoadDefaults();
  }
  void UpdateDependentParams(int32_t program, int32_t version) override { UpgradeProgram(*this, program, version); }
};

struct TUpgradeCase {
  int16_t Version;
  float Interp, Slot315, Slot316;
};
// The program is saved in today's form and then made to look older by changing its version number
// alone. Versions 11 and 12 stand on either side of the limit for the two slots.
TEST(SamplerCard1Params, OlderProgramsAreUpgradedWhenRead) {
  const TUpgradeCase cases[] = {
      {6, 0.0f, 300.0f, -200.0f},   // quality not stored yet, nor the last two slots
      {11, 5.0f, 300.0f, -200.0f},  // quality kept, slots at their defaults
      {12, 5.0f, 900.0f, 700.0f},   // nothing to convert
      {28, 5.0f, 900.0f, 700.0f},
  };
  for (const auto& c : cases) {
    TUpgradeCard card;
    card.SetProgramName(0, "stored");
    // None of the stored values equals the expected result of an upgrade, so a kept value and a
    // replaced one can be told apart.
    card.SetParamValue(kInterp, 5);
    card.SetParamValue(kChainSlot315, 900);
    card.SetParamValue(kChainSlot316, 700);
    TMemoryStream s;
    card.SaveProgramChunk(0, s);
    // The version is a 16-bit number at byte 4 of the chunk, low byte first.
    s.Bytes()[4] = static_cast<uint8_t>(c.Version & 0xff);
    s.Bytes()[5] = static_cast<uint8_t>(c.Version >> 8);
    TUpgradeCard reader;
    s.SetPosition(0);
    reader.LoadProgram(s, true);
    EXPECT_FLOAT_EQ(reader.GetParamValue(kInterp), c.Interp) << c.Version;
    EXPECT_FLOAT_EQ(reader.GetParamValue(kChainSlot315), c.Slot315) << c.Version;
    EXPECT_FLOAT_EQ(reader.GetParamValue(kChainSlot316), c.Slot316) << c.Version;
  }
}

}  // namespace
