// The zone panel's table and conversions, and its show and edit routines on a small bank.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "base/NumberHelpers.h"

#include "engine/AudioLock.h"
#include "sampler/SamplerTestBanks.h"
#include "sampler/ZonePanelModel.h"

namespace {

// Checks how panel positions turn into stored zone values and back, then how zone edits land in a
// bank and come back out for display. Table rows are looked up by tag, and the conversion cases
// run on those rows without a bank. The later tests share a fixture that builds a fresh bank for
// each test and describes a selection by level, owner, current zone and selected zones. An edit
// goes through ApplyZoneControl or ApplyZoneName and is checked in the bank or in a view that
// ShowZoneValues hands to a callback.
const TZoneControlRow& Row(int tag) {
  const TZoneControlRow* row = FindZoneControl(tag);
  EXPECT_NE(row, nullptr) << tag;
  return *row;
}

// The index doubles as the place in a view's Controls, which is filled in table order. A tag
// without a row gives -1, so callers that index with the result must pass a tag from the table.
int RowIndex(int tag) {
  const auto rows = ZoneControlRows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Tag == tag) return static_cast<int>(i);
  return -1;
}

TEST(ZonePanelTable, EveryTagOnceAndEveryPageFilled) {
  std::set<int> tags;
  std::set<std::string> pages;
  for (const auto& row : ZoneControlRows()) {
    // insert reports false in second for a tag already in the set, so a duplicate row fails here
    // with its tag.
    EXPECT_TRUE(tags.insert(row.Tag).second) << row.Tag;
    EXPECT_LE(row.Min, row.Max) << row.Name;
    pages.insert(row.Page);
  }
  // Compares the number of distinct page names, so a page without a row shows up as a shortfall.
  EXPECT_EQ(pages.size(), ZonePanelPages().size());
  // The zone name has no row because it is text without a position; ApplyZoneName edits it.
  EXPECT_EQ(FindZoneControl(kZoneNameTag), nullptr);
  EXPECT_EQ(FindZoneControl(999), nullptr);
}

// One case serves both directions: Position must give Value within Tolerance, and Value must give
// back exactly Position.
struct TConversionCase {
  int Tag;
  int Position;
  bool Preset;
  double Value;
  double Tolerance;
};

TEST(ZonePanelTable, ConversionsBothWaysAtBothLevels) {
  const double q1000 = FreqToNoteSingle(100.0f);
  // The same position can mean different values at the two levels. Pan 750 is 750 / 1000 = 0.75 on
  // an instrument but (750 - 500) / 500 = 0.5 on a preset, where 500 is neutral. Times double
  // every 1200 steps from 1000 ms at 0, so 12000 gives 1000 x 2^10 = 1024000.
  const TConversionCase cases[] = {
      {52, 750, false, 0.75, 1e-9},       // pan
      {52, 750, true, 0.5, 1e-9},
      {52, 500, true, 0.0, 1e-9},
      {54, -13160, false, 0, 0},          // time: the lowest position is 0 ms
      {54, 0, false, 1000, 0},
      {54, 12000, true, 1024000, 0},
      {90, 11025, true, 0, 1e-9},         // cutoff at preset level: cents around the middle
      {90, 0, true, -7973, 1e-9},
      {90, 22050, true, 7973, 1e-9},
      {90, 8000, false, 8000, 0},
      {224, 500, true, 1.0, 1e-9},        // M1000
      {224, 500, false, 0.5, 1e-9},
      {93, 100, true, 2.0, 1e-9},         // M100
      {53, -50, true, -0.5, 1e-9},        // F100 alike at both levels
      {242, 250, false, 0.25, 1e-9},      // F1000
      {213, 1000, true, 0.0, 1e-9},       // A: the middle of 0..2000
      {213, 2000, true, 2.0, 1e-9},
      {129, 300, false, 0.3, 1e-9},
      {101, 1000, false, q1000, 1e-6},    // LFO rate
      {249, 100, false, 100, 0},          // I
  };
  for (const auto& c : cases) {
    const TZoneControlRow& row = Row(c.Tag);
    EXPECT_NEAR(ZoneValueFromPosition(row, c.Position, c.Preset), c.Value, c.Tolerance)
        << row.Name << " p=" << c.Position << " preset=" << c.Preset;
    // Compared as integers without tolerance, so a conversion that truncates where it should round
    // fails.
    EXPECT_EQ(ZonePositionFromValue(row, c.Value, c.Preset), c.Position)
        << row.Name << " v=" << c.Value << " preset=" << c.Preset;
  }
  // A stored time of 0 ms or less shows at the lowest position.
  EXPECT_EQ(ZonePositionFromValue(Row(54), -5, false), -13160);
  // Garbage in a float shows at a finite position.
  EXPECT_EQ(ZonePositionFromValue(Row(52), std::nan(""), false), 0);
}

class ZonePanel : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    Bank = MakeTestBank();
    // A fourth zone on the instrument "Piano" (global, a, b, c).
    TSBInstrumentZone* z = Bank->Instruments[0]->AddZoneForSample(Bank->Samples[0]);
    z->Generators.Pan = 0.25f;
    // Cleared after the setup, so that a later check of Modified sees the edit's own mark.
    Bank->Modified = false;
  }
  // Instrument level, owner 0: the four-zone "Piano". current is the zone shown, selected the
  // zones an edit goes to.
  TZoneSelection Instrument(int current, std::vector<int> selected) {
    return TZoneSelection{Bank.get(), false, 0, current, std::move(selected)};
  }
  TZoneSelection Preset(int owner, int current, std::vector<int> selected) {
    return TZoneSelection{Bank.get(), true, owner, current, std::move(selected)};
  }
  TZonePanelView Shown(const TZoneSelection& sel) {
    TZonePanelView view;
    // The lambda writes to a local, so the callback has to run before ShowZoneValues returns;
    // otherwise the caller gets a default view.
    ShowZoneValues(sel, [&](const TZonePanelView& v) { view = v; });
    return view;
  }
  // Selections hold a plain pointer into this bank and must not outlive the fixture.
  std::unique_ptr<TSamplerBank> Bank;
};

TEST_F(ZonePanel, PanOnThreeSelectedZonesAtBothLevels) {
  TZoneEditResult r = ApplyZoneControl(Instrument(1, {1, 2, 3}), 52, 750);
  ASSERT_TRUE(r.Applied);
  EXPECT_EQ(r.Zones, (std::vector<int>{1, 2, 3}));
  for (int i = 1; i <= 3; ++i) EXPECT_FLOAT_EQ(Bank->Instruments[0]->Get(i)->Generators.Pan, 0.75f);
  // The global zone was not selected and must keep its default pan.
  EXPECT_FLOAT_EQ(Bank->Instruments[0]->Get(0)->Generators.Pan, InstrumentDefaultGenerators().Pan);
  EXPECT_TRUE(Bank->Modified);

  // Position 750 again, now stored by the preset rule as 0.5.
  ASSERT_TRUE(ApplyZoneControl(Preset(0, 1, {1}), 52, 750).Applied);
  EXPECT_FLOAT_EQ(Bank->Presets[0]->Get(1)->Generators.Pan, 0.5f);
  EXPECT_TRUE(ZoneFieldNotSet(Bank->Presets[0]->Get(0)->Generators, 16, TSBFieldType::Float32));
}

TEST_F(ZonePanel, GlobalZoneAloneEditsEveryZoneButNamesOnlyItself) {
  ASSERT_TRUE(ApplyZoneControl(Instrument(0, {0}), 57, 0).Applied);  // release 1000 ms
  // Selecting just zone 0, the global one, spreads a control edit over the instrument's four
  // zones. Position 0 is 1000 ms on the time scale.
  for (int i = 0; i < 4; ++i) {
    const int32_t release = Bank->Instruments[0]->Get(i)->Generators.Env1Release;
    EXPECT_EQ(release, 1000) << i;
  }

  // A name does not spread like a control value: the result lists zone 0 alone and the other zones
  // keep theirs.
  const TZoneEditResult named = ApplyZoneName(Instrument(0, {0}), "Global");
  EXPECT_EQ(named.Zones, std::vector<int>{0});
  EXPECT_EQ(Bank->Instruments[0]->Get(0)->Name, "Global");
  for (int i = 1; i < 4; ++i) EXPECT_NE(Bank->Instruments[0]->Get(i)->Name, "Global") << i;

  // With two zones selected the name reaches both; 60 characters are cut to 48.
  ApplyZoneName(Instrument(2, {2, 3}), std::string(60, 'n'));
  EXPECT_EQ(Bank->Instruments[0]->Get(3)->Name, std::string(48, 'n'));
}

TEST_F(ZonePanel, PresetNotSetFieldsShowTheirMarkedStandIns) {
  const TZonePanelView view = Shown(Preset(0, 1, {1}));
  ASSERT_TRUE(view.HasZone);
  struct TCase {
    int Tag;
    int Position;
  } cases[] = {
      {51, 500},   // volume
      {249, 100},  // scale tune
      {90, 11025}, // cutoff: Max / 2
      {155, 500},  // filter 1 bandwidth: the default x 1000
      {188, 100},  // LFO amount
      {57, ZonePositionFromValue(Row(57), InstrumentDefaultGenerators().Env1Release, true)},
  };
  for (const auto& c : cases) {
    const TZoneShown& shown = view.Controls[static_cast<size_t>(RowIndex(c.Tag))];
    EXPECT_EQ(shown.Position, c.Position) << c.Tag;
    EXPECT_TRUE(shown.Indeterminate) << c.Tag;
  }
  EXPECT_EQ(view.Using, "Instr -> Piano");
  // A volume that is not set has no readout, although its control stands at 500.
  EXPECT_TRUE(view.VolumeText.empty());

  // Moving the volume stores (p - 500) / 500 and clears the mark.
  ApplyZoneControl(Preset(0, 1, {1}), 51, 750);
  // Shows the zone again, because the earlier view is a copy and does not follow the edit.
  const TZoneShown after = Shown(Preset(0, 1, {1})).Controls[static_cast<size_t>(RowIndex(51))];
  EXPECT_FLOAT_EQ(Bank->Presets[0]->Get(1)->Generators.Volume, 0.5f);
  EXPECT_EQ(after.Position, 750);
  EXPECT_FALSE(after.Indeterminate);
}

TEST_F(ZonePanel, InstrumentZoneShowsValuesAndReadouts) {
  const TZonePanelView view = Shown(Instrument(2, {2}));
  ASSERT_TRUE(view.HasZone);
  EXPECT_EQ(view.Controls[static_cast<size_t>(RowIndex(51))].Position, 500);
  EXPECT_EQ(view.Controls[static_cast<size_t>(RowIndex(161))].Position, 65);
  EXPECT_EQ(view.Using, "Sample -> Long");
  // Position 500 is a volume of 0.5 on an instrument, and 20 x log10(0.5) = -6.02.
  EXPECT_EQ(view.VolumeText, "50.00% (-6.02 db)");
  EXPECT_EQ(view.KeyMinText, "65");
  EXPECT_EQ(Shown(Instrument(0, {0})).Using, "Global Zone (No Sample)");
}

TEST_F(ZonePanel, WithoutAZoneThePanelShowsItsResetState) {
  Bank->Instruments.Add();  // an instrument without zones
  // In order: no current zone, an index one past the four zones, zone 0 of an owner that has no
  // such zone, and a default selection.
  const TZoneSelection cases[] = {Instrument(-1, {}), Instrument(4, {}), TZoneSelection{Bank.get(), false, 2, 0, {0}},
                                  TZoneSelection{}};
  for (const auto& sel : cases) {
    const TZonePanelView view = Shown(sel);
    EXPECT_FALSE(view.HasZone);
    EXPECT_EQ(view.Controls[static_cast<size_t>(RowIndex(51))].Position, 500);
    EXPECT_EQ(view.Controls[static_cast<size_t>(RowIndex(162))].Position, 127);
    EXPECT_EQ(view.Controls[static_cast<size_t>(RowIndex(54))].Position, 0);
    EXPECT_TRUE(view.Name.empty());
    // The same selections must also be refused by an edit, not just shown as empty.
    EXPECT_FALSE(ApplyZoneControl(sel, 52, 100).Applied);
  }
}

TEST_F(ZonePanel, ControlsAreFilledWithTheAudioLockLeft) {
  // Starts as true so that the test also fails if the callback never runs.
  bool heldWhileFilling = true;
  ShowZoneValues(Instrument(1, {1}), [&](const TZonePanelView&) { heldWhileFilling = AudioLockHeldByThisThread(); });
  EXPECT_FALSE(heldWhileFilling);
}

TEST_F(ZonePanel, PresetBankAndProgramRebuildTheMidiBanks) {
  const TZoneEditResult r = ApplyZoneControl(Preset(0, 1, {1}), kPresetBankTag, 3);
  EXPECT_TRUE(r.BankNumbersChanged);
  EXPECT_EQ(Bank->Presets[0]->MidiBank, 3);
  // Storing the number on the preset is not enough: the lookup by bank number has to find the new
  // bank 3 as well.
  EXPECT_NE(Bank->MidiBanks.FindByNumber(3), nullptr);
  // Bank and program belong to presets, so an instrument selection is refused.
  EXPECT_FALSE(ApplyZoneControl(Instrument(1, {1}), kPresetProgramTag, 3).Applied);
}

}  // namespace
