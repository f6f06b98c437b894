// The chain's 317 parameters against the transcribed table, on a card that
// maps them as one run and on one with a gap; value texts, the modulation
// targets and the control placement.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "cards/support/CardTestSupport.h"

namespace {

// One line of chain_params.tsv. Slot is the chain's own number and not the card's parameter index;
// SlotIndex turns one into the other.
struct TRow {
  int Slot = 0, Kind = 0, Min = 0, Max = 0, Default = 0, Flags = 0;
  std::string Name, Description;
};

// Returns the tab-separated cells of each line, leaving out empty lines and those that start with
// '#'. A file that cannot be opened gives no rows, which the callers' row counts then catch.
std::vector<std::vector<std::string>> ReadTsv(const std::string& name) {
  std::ifstream f(std::string(ZARVO_TEST_DATA) + "/cards/" + name);
  std::vector<std::vector<std::string>> rows;
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string c;
    while (std::getline(ss, c, '\t')) cells.push_back(c);
    // getline gives no cell after a final tab: "7<tab>x<tab>" would end with two cells. The empty
    // one added here keeps the last column present.
    if (line.back() == '\t') cells.emplace_back();
    rows.push_back(cells);
  }
  return rows;
}

// The first seven columns must be there and the numeric ones must parse, or stoi throws; the
// description may be absent.
std::vector<TRow> ParamTable() {
  std::vector<TRow> out;
  for (auto& c : ReadTsv("chain_params.tsv")) {
    TRow r;
    r.Slot = std::stoi(c[0]);
    r.Name = c[1];
    r.Kind = std::stoi(c[2]);
    r.Min = std::stoi(c[3]);
    r.Max = std::stoi(c[4]);
    r.Default = std::stoi(c[5]);
    r.Flags = std::stoi(c[6]);
    r.Description = c.size() > 7 ? c[7] : "";
    // The table writes a carriage return as a backslash and an 'r'. Each pass turns one such pair
    // into the single character, so the text shrinks until none is left.
    for (size_t p; (p = r.Description.find("\\r")) != std::string::npos;) r.Description.replace(p, 2, "\r");
    out.push_back(r);
  }
  return out;
}

class ChainParamsTest : public ::testing::TestWithParam<TTestInstrument::TLayout> {
 protected:
  void SetUp() override { InitCardTestServices(); }
  // A fixture member, so that the context outlives the card a test body builds on its address.
  TCardRate Rate{44100};
};

TEST_P(ChainParamsTest, EverySlotIsDeclaredAsTheTableSays) {
  TTestInstrument card(&Rate.Context, 8, false, GetParam());
  const auto table = ParamTable();
  // Stops the test on a missing or short table, where the loop below would otherwise pass by
  // checking nothing or too little.
  ASSERT_EQ(table.size(), 317u);
  for (const TRow& r : table) {
    const int32_t p = card.SlotIndex(r.Slot);
    ASSERT_TRUE(card.IsParamIndex(p)) << r.Slot;
    const TParamDescriptor& d = card.Descriptor(p);
    EXPECT_EQ(d.ShortName, r.Name) << r.Slot;
    EXPECT_EQ(d.Kind, r.Kind) << r.Slot;
    EXPECT_EQ(d.MinValue, static_cast<float>(r.Min)) << r.Slot;
    EXPECT_EQ(d.MaxValue, static_cast<float>(r.Max)) << r.Slot;
    // The default is kept as a fraction of the range, so it is scaled back first: 0.5 in a range
    // of 0 to 1000 gives 500. The tolerance is a thousandth of the range, here 1, for the rounding
    // of the fraction.
    EXPECT_NEAR(d.DefaultNorm * (d.MaxValue - d.MinValue) + d.MinValue, r.Default, 1e-3 * (r.Max - r.Min)) << r.Slot;
    EXPECT_EQ(d.Flags, r.Flags) << r.Slot;
    EXPECT_EQ(d.Description, r.Description.substr(0, kParamDescriptionLength)) << r.Slot;  // cut as declared
    EXPECT_EQ(d.IsGlobal, r.Slot >= 292 && r.Slot <= 296) << r.Slot;
    // The reverse map has to lead back to the slot the index came from.
    EXPECT_EQ(card.ParamToChainSlot[static_cast<size_t>(p)], r.Slot);
  }
  for (int s : {92, 93, 145, 224, 229}) EXPECT_FLOAT_EQ(card.Descriptor(card.SlotIndex(s)).Step, 0.1f) << s;
  EXPECT_FLOAT_EQ(card.Descriptor(card.SlotIndex(149)).Step, 0.1f);
  // The card's own parameters lie before the chain's and belong to no slot.
  for (int i = 0; i < TTestInstrument::kFirstChain; ++i) EXPECT_EQ(card.ParamToChainSlot[static_cast<size_t>(i)], -1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ChainParamsTest,
                         ::testing::Values(TTestInstrument::TLayout::OneRun, TTestInstrument::TLayout::Split));

TEST(ChainParamsSplitTest, TheGapBehindFxResetBelongsToNoSlot) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context, 4, false, TTestInstrument::TLayout::Split);
  // The 22 indexes of the gap count as parameters too, so code that walks all parameters meets
  // them and must expect -1 from the reverse map.
  EXPECT_EQ(card.ParamCount(), TTestInstrument::kFirstChain + 317 + 22);
  const int32_t reset = card.SlotIndex(kSlotFxReset);
  for (int i = reset + 1; i <= reset + 22; ++i) EXPECT_EQ(card.ParamToChainSlot[static_cast<size_t>(i)], -1) << i;
  // Slots behind the gap are shifted by 22 but keep their numbers, so the last parameter is still
  // slot 316.
  EXPECT_EQ(card.ParamToChainSlot.back(), 316);
}

struct TTextCase {
  int Slot;
  double Value;
  const char* Text;
};

class ChainValueTextTest : public ::testing::TestWithParam<TTextCase> {};

// The call must return true even where the expected text is empty: a value past the end of a list
// is still answered, with a blank. Slot 290 has texts for 0 and 1, and 2 gives "".
TEST_P(ChainValueTextTest, ShowsTheChainText) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  std::string text;
  ASSERT_TRUE(card.GetChainParamDisplay(2, card.SlotIndex(GetParam().Slot), GetParam().Value, text));
  EXPECT_EQ(text, GetParam().Text);
}

// The cases sit on both sides of each list's end. Slot 243 picks a modulation target from 134,
// numbered 0 to 133, so 133 is "LFO6Amp" and 134 is blank. Slot 288 is 243 + 45, the target of the
// sixteenth routing, and shares that list.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChainValueTextTest,
    ::testing::Values(TTextCase{290, 0, "Series"}, TTextCase{290, 1, "Parallel"}, TTextCase{290, 2, ""},
                      TTextCase{290, 32, ""}, TTextCase{71, 0, "Linear"}, TTextCase{71, 1, ""},
                      TTextCase{71, 15, ""}, TTextCase{3, 0, "0"}, TTextCase{9, 6, "6"}, TTextCase{5, 7, ""},
                      TTextCase{8, 12, ""}, TTextCase{68, 0, "No Clip"}, TTextCase{68, 4, "Post-+"},
                      TTextCase{68, 5, ""}, TTextCase{72, 0, "LeftRight"}, TTextCase{221, 1, "Left"},
                      TTextCase{151, 2, ""}, TTextCase{311, 8, "8"}, TTextCase{311, 9, ""}, TTextCase{312, 4, "4"},
                      TTextCase{312, 5, ""}, TTextCase{242, 0, "---"}, TTextCase{242, 6, "FXLFO6"},
                      TTextCase{242, 7, ""}, TTextCase{243, 1, "RvbGain"}, TTextCase{243, 17, "DstPre"},
                      TTextCase{243, 133, "LFO6Amp"}, TTextCase{243, 134, ""}, TTextCase{288, 22, "DstLF2Q"}));

TEST(ChainTargetsTest, OneHundredThirtyFourTargetsInTheirOrder) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  ASSERT_EQ(card.ModTargetCount(), 134);
  struct TCase {
    int Target, Slot;
    const char* Name;
  };
  // Neither name nor slot order identifies a target: 16 and 17 are both "DstPre" but lead to slots
  // 41 and 42, and target 83 leads to slot 196 while 84 goes back to 160. Stored routings hold the
  // target number, so this order has to stay.
  for (const TCase& c : {TCase{0, 0, "---"}, TCase{1, 19, "RvbGain"}, TCase{16, 41, "DstPre"}, TCase{17, 42, "DstPre"},
                         TCase{22, 51, "DstLF2Q"}, TCase{49, 91, "PhsMRAmp"}, TCase{83, 196, "XFltMix"},
                         TCase{84, 160, "XFltL1B"}, TCase{107, 193, "XFltR4C"}, TCase{121, 220, "EQR-Pow"},
                         TCase{133, 235, "LFO6Amp"}}) {
    EXPECT_EQ(card.ModTargetSlot(c.Target), c.Slot) << c.Target;
    EXPECT_EQ(card.ModTargetName(c.Target), c.Name) << c.Target;
  }
  // A routing takes three slots, so 45 slots further on is the sixteenth.
  EXPECT_EQ(card.Descriptor(card.SlotIndex(243 + 45)).ShortName, "FX Mod Dst16");
}

TEST(ChainTargetsTest, ReapplyingTheDistortionRangeReachesOnlyItsTargets) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  SetSlot(card, 36, 500);
  SetSlot(card, 19, 700);
  {
    TAudioLockGuard lock;
    // Both gains are zeroed behind the parameters' back, so that a gain that returns can only come
    // from the call below.
    card.Distortion->SetWetGain(0.0);
    card.Reverb->SetWetGain(0.0);
    // Slot 36 lies in the range given and slot 19 before it, so the distortion gets its stored 500
    // back as a fader of 0.5 and the reverb stays at zero.
    card.ReapplyModTargets(35, 73);
  }
  EXPECT_NEAR(card.Distortion->WetGain, FaderToGain(0.5), 1e-6);
  EXPECT_EQ(card.Reverb->WetGain, 0.0);
}

TEST(ChainPlacementTest, EveryControlSitsWhereTheTableSays) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  const auto rows = ReadTsv("chain_placement.tsv");
  ASSERT_EQ(rows.size(), 268u);
  // Rows moved from the table so that no caption is cut at its page's edge
  // or covers a page's title or another control: slot, top, left, text options.
  struct TMoved {
    int Slot, Top, Left, Options;
  };
  // Of the FX LFO slots only the first of each three is listed; the loop below adds the other two.
  // {224, 52, 20, 36} gives slot 225 at left 83 and slot 226 at left 146. The count is taken
  // before the loop, so added rows are not expanded again.
  std::vector<TMoved> moved = {
      {0, 4, 60, 36},    {3, 110, 2, 36},  {4, 110, 2, 36},   {5, 110, 2, 36},   {6, 110, 2, 36},
      {7, 110, 2, 36},   {8, 110, 2, 36},  {9, 110, 2, 36},   {10, 44, 20, 0},   {223, 2, 60, 36},
      {224, 52, 20, 36}, {227, 114, 20, 36}, {230, 68, 20, 36}, {233, 130, 20, 36}, {236, 36, 20, 0},
      {239, 98, 20, 0},  {296, 4, 46, 36}};
  // The FX LFO's second and third columns a field's width apart from its first.
  for (size_t i = 0, n = moved.size(); i < n; ++i)
    if (moved[i].Slot >= 224 && moved[i].Slot <= 241)
      for (int k : {1, 2}) moved.push_back({moved[i].Slot + k, moved[i].Top, 20 + 63 * k, moved[i].Options});
  // Each row is taken by copy, because a moved slot overwrites its top, left and options; page,
  // kind, caption and style still come from the table.
  for (auto c : rows) {
    const int slot = std::stoi(c[0]);
    for (const TMoved& m : moved)
      if (m.Slot == slot) {
        c[4] = std::to_string(m.Top);
        c[5] = std::to_string(m.Left);
        c[7] = std::to_string(m.Options);
      }
    const TParamDescriptor& d = card.Descriptor(card.SlotIndex(slot));
    EXPECT_EQ(d.Page, card.ChainPageBase + std::stoi(c[1])) << slot;
    EXPECT_EQ(d.ControlKind, std::stoi(c[2])) << slot;
    EXPECT_EQ(d.Caption, c[3]) << slot;
    EXPECT_EQ(d.Top, std::stoi(c[4])) << slot;
    EXPECT_EQ(d.Left, std::stoi(c[5])) << slot;
    EXPECT_EQ(d.StyleIndex, std::stoi(c[6])) << slot;
    ASSERT_NE(ChainPlacement(slot), nullptr);
    EXPECT_EQ(ChainPlacement(slot)->Options, std::stoi(c[7])) << slot;
    // The options are held both in the placement and in the descriptor, and the two must agree.
    EXPECT_EQ(d.GuiFlags, static_cast<uint32_t>(std::stoi(c[7]))) << slot;
  }
  EXPECT_EQ(card.Descriptor(card.SlotIndex(kSlotFxReset)).ControlKind, -1);
  // Slot 242 + 45 is the source of the sixteenth routing.
  const TParamDescriptor& src16 = card.Descriptor(card.SlotIndex(242 + 45));
  EXPECT_EQ(src16.Caption, "M16");
  EXPECT_EQ(src16.Top, 78);
  EXPECT_EQ(src16.Left, 638);
  for (int s : {12, 35, 74, 99, 124, 153, 205}) {
    const TParamDescriptor& d = card.Descriptor(card.SlotIndex(s));
    EXPECT_EQ(d.Top, 2);
    EXPECT_EQ(d.Left, 76);
    EXPECT_EQ(d.ControlKind, 22);
    EXPECT_EQ(d.Caption, "");
  }
}

}  // namespace

namespace {

TEST(ChainControllerMapTest, SixtyThreeNrpnNumbersFollowInSlotOrder) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  // The slots expected behind the first four mapped numbers, lowest number first.
  const int16_t first[] = {0, 12, 19, 20};
  int found = 0;
  // NRPN numbers have 14 bits, hence 0 to 16383. The scan ends once 63 mapped numbers are found.
  for (int number = 0; number < 16384 && found < 63; ++number) {
    const auto* m = card.ControllerMap().GetMappings(ctrlkind::kNRPN, number);
    if (!m) continue;
    if (found < 4) {
      // Starts at -1, which is no parameter, so a lookup that leaves it untouched fails the
      // comparison.
      int32_t index = -1;
      double v = 0;
      ASSERT_TRUE(card.LookupControllerParam(4, number, 0.0, index, v));
      EXPECT_EQ(index, card.SlotIndex(first[found]));
    }
    ++found;
  }
  EXPECT_EQ(found, 63);
}

TEST(ChainControllerMapTest, BeatItemThreeSetsTickLengthsOfNinety) {
  InitCardTestServices();
  TCardRate rate(44100);
  TTestInstrument card(&rate.Context);
  // Set to 0 first, so that the 1 found below must come from the beat choice.
  SetSlot(card, 100, 0);
  card.ChooseDelayBeat(3);
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(100)), 1);
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(103)), 90);
  EXPECT_EQ(card.GetParamInt(card.SlotIndex(104)), 90);
}

}  // namespace
