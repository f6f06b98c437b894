/*
 * Checks the logic behind the sampler window without opening a window. The fixture installs three
 * copies of the test bank that differ in file name and number; a test sets the selection in M.Sel,
 * then reads the texts, flags and values the model derives from it, or runs an edit and looks at
 * the bank. Zone commands are free functions that take zones or an owner directly. Expected values
 * rest on the layout made by MakeTestBank, such as the global zone at index 0 of Piano.
 */
#include "sampler/SamplerWindowModel.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/GlobalSettings.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerTestBanks.h"

namespace {

// Three banks: an own bank (1), a SoundFont (2) and a DLS file (3), each the test bank.
class SamplerWindowModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    char tmpl[] = "/tmp/zarvo-samplerwin-XXXXXX";
    Dir = ::mkdtemp(tmpl);
    OpenGlobalIni(Dir + "/Zarvo_L.ini");
    // Bank numbers start at 1 while the selection counts from 0: M.Sel.Bank = 0 is the bank shown
    // as number 1. The paths only name the banks; their content is made in memory.
    int number = 1;
    for (const char* name : {"/banks/Own.mf2", "/banks/Font.sf2", "/banks/Old.dls"}) {
      auto bank = MakeTestBank(name);
      bank->BankNumber = number++;
      Engine.Banks.InstallBank(std::move(bank));
    }
    M.Sel.Bank = 0;
  }
  void TearDown() override {
    // The settings are closed before the directory that holds their file is removed.
    CloseGlobalIni();
    std::filesystem::remove_all(Dir);
  }
  // Indexes count within the owner chosen in M.Sel, so the selection must be set before the call.
  // The result keeps the order given, which matters to the sequential commands, and its pointers
  // last only as long as the zones do.
  std::vector<TSBZone*> Zones(std::vector<int> indexes) {
    std::vector<TSBZone*> out;
    for (int i : indexes) out.push_back(M.ZoneAt(i));
    return out;
  }
  std::string Dir;
  TSamplerEngine Engine;
  // Declared after Engine because it holds the address of it; it is also destroyed first.
  TSamplerWindowModel M{&Engine};
};

TEST_F(SamplerWindowModelTest, SelectionAccessorsFollowTheChoice) {
  // Each flag needs its own index to be in range in the list it belongs to. Samples belong to the
  // bank and not to the owner, so the last row has no preset and no zone but still has a sample.
  struct Case {
    int bank;
    bool presets;
    int owner, zone, sample;
    bool hasBank, hasInstrument, hasPreset, hasOwner, hasZone, hasSample, soundFont;
  } cases[] = {
      {-1, false, 0, 0, 0, false, false, false, false, false, false, false},
      {3, false, 0, 0, 0, false, false, false, false, false, false, false},  // index at the count
      {0, false, 0, 1, 1, true, true, false, true, true, true, false},
      {0, false, 2, 0, -1, true, false, false, false, false, false, false},  // no third instrument
      {0, false, 0, -1, 2, true, true, false, true, false, false, false},    // the emptied zone list
      {1, true, 1, 0, 0, true, false, true, true, true, true, true},
      {1, true, -1, 0, 0, true, false, false, false, false, true, true},
  };
  for (const Case& c : cases) {
    M.Sel = {c.bank, c.presets, c.owner, c.zone, {}, c.sample};
    SCOPED_TRACE(testing::Message() << c.bank << "/" << c.owner << "/" << c.zone);
    EXPECT_EQ(M.HasBank(), c.hasBank);
    EXPECT_EQ(M.HasInstrument(), c.hasInstrument);
    EXPECT_EQ(M.HasPreset(), c.hasPreset);
    EXPECT_EQ(M.HasZoneOwner(), c.hasOwner);
    EXPECT_EQ(M.HasSelectedZone(), c.hasZone);
    EXPECT_EQ(M.HasSample(), c.hasSample);
    EXPECT_EQ(M.IsSoundFontBank(), c.soundFont);
  }
}

TEST_F(SamplerWindowModelTest, ListTexts) {
  EXPECT_EQ(M.BankItems(), (std::vector<std::string>{"1-Own", "2-Font", "3-Old [Read Only]"}));
  EXPECT_EQ(M.OwnerItems(), (std::vector<std::string>{"0-Piano", "1-Empty zone"}));
  M.Sel.Presets = true;
  // Presets show MIDI bank and program padded to three digits, in the order they were added and
  // not sorted by number: 128-005 stands before 001-007.
  EXPECT_EQ(M.OwnerItems(), (std::vector<std::string>{"000-000 Grand", "128-005 Kit", "001-007 Orphan"}));
  M.Sel.Owner = 0;
  // The first zone of Grand was never given a name, so the list shows a substitute text for it.
  EXPECT_EQ(M.ZoneItems(), (std::vector<std::string>{"Untitled Zone", "grand zone"}));
  EXPECT_EQ(M.SampleItems(), (std::vector<std::string>{"Piano C4", "Long"}));
  EXPECT_EQ(M.BankTexts()[0], "Author - Someone");
  EXPECT_EQ(M.BankTexts()[5], "File Version - 2,11,0,0");
}

TEST_F(SamplerWindowModelTest, ReadOnlyBanksKeepExportOnly) {
  // The setting decides only for the SoundFont bank, index 1. The own bank stays editable with the
  // setting off (last row), and the DLS bank stays read only with it on.
  struct Case {
    int bank;
    bool allowSaveSF2, readOnly;
  } cases[] = {{0, true, false}, {1, true, false}, {1, false, true}, {2, true, true}, {0, false, false}};
  for (const Case& c : cases) {
    // Written before the states are read, since each row expects the model to follow the new value
    // at once.
    WriteGlobalBool("SAMPLER", "ALLOWSAVESF2", c.allowSaveSF2);
    M.Sel = {c.bank, false, 0, 1, {1}, 0};
    const TSamplerControlStates s = M.States();
    SCOPED_TRACE(testing::Message() << c.bank << " allow " << c.allowSaveSF2);
    EXPECT_TRUE(s.Pages);
    EXPECT_EQ(s.ReadOnly, c.readOnly);
    EXPECT_EQ(s.SaveBank, !c.readOnly);
    EXPECT_TRUE(s.SaveBankAs);
    EXPECT_TRUE(s.Export);
    for (bool editing : {s.Import, s.Delete, s.Purge, s.Edit, s.New, s.SampleMenu, s.AddZone, s.ZoneList, s.ZonePages})
      EXPECT_EQ(editing, !c.readOnly);
    EXPECT_EQ(s.ReadOnlyNotice, c.readOnly);
    EXPECT_EQ(M.BankItems()[static_cast<size_t>(c.bank)].ends_with(" [Read Only]"), c.readOnly);
  }
  M.Sel.Bank = -1;
  EXPECT_FALSE(M.States().Pages);
  EXPECT_FALSE(M.States().Export);
}

TEST_F(SamplerWindowModelTest, ZonePanelModeByLevelAndKind) {
  // An instrument zone of the own bank has the loop group and the extended controls. A preset zone
  // of the SoundFont bank has neither, but gains the fields for the preset number.
  M.Sel = {0, false, 0, 0, {0}, 0};
  TSamplerControlStates s = M.States();
  EXPECT_TRUE(s.HasZone && s.ZoneLoopGroup && s.ExtendedZoneControls);
  EXPECT_FALSE(s.PresetNumberFields);
  M.Sel = {1, true, 0, 0, {0}, 0};
  s = M.States();
  EXPECT_TRUE(s.HasZone && s.PresetNumberFields);
  EXPECT_FALSE(s.ZoneLoopGroup || s.ExtendedZoneControls);
  // After the last zone went (or an empty list): the reset state, not a zone at -1.
  M.Sel = {0, false, 0, -1, {}, 0};
  EXPECT_FALSE(M.States().HasZone);
  EXPECT_FALSE(M.States().ZoneMenu);
}

TEST_F(SamplerWindowModelTest, LevelSwitchRestoresTheLastChoice) {
  // Each level remembers its own index: instrument 1 and preset 2 are chosen in turn, and both
  // must come back after a switch.
  M.ChooseOwner(1);
  M.SetLevel(true);
  M.ChooseOwner(2);
  M.SetLevel(false);
  EXPECT_EQ(M.Sel.Owner, 1);
  M.SetLevel(true);
  EXPECT_EQ(M.Sel.Owner, 2);
  // A remembered index beyond the list falls back to the first item.
  Engine.Banks.Get(0)->EditorInstrumentIndex = 9;
  // The index 9 was planted while presets were shown, so this switch is what reads it. With two
  // instruments it is out of range and becomes 0.
  M.SetLevel(false);
  EXPECT_EQ(M.Sel.Owner, 0);
}

TEST_F(SamplerWindowModelTest, SampleSelectionKeepsTheLastWhenTheListShrinks) {
  // The bank has two samples, so valid indexes are 0 and 1: -1 rises to 0, 7 drops to 1, and 1
  // stays.
  for (auto [before, after] : {std::pair{-1, 0}, std::pair{1, 1}, std::pair{7, 1}}) {
    M.Sel.Sample = before;
    M.ClampSample();
    EXPECT_EQ(M.Sel.Sample, after) << before;
  }
}

TEST_F(SamplerWindowModelTest, LoopLimitsAreFrames) {
  M.Sel.Sample = 0;  // stereo, 1000 values = 500 frames, loop 250..500
  TSamplePanelValues v = M.SamplePanel();
  EXPECT_EQ(v.LoopMax, 500);
  EXPECT_EQ(v.LengthText, "Length: 1000 samples");
  EXPECT_EQ(v.SizeText, "Size: 2000 bytes");
  EXPECT_EQ(v.ChannelsText, "Channels: 2");
  TSBSample* s = M.CurrentSample();
  // The loop keeps at least one frame where it can: a start at or past the end 400 becomes 399,
  // and an end at the start 100 becomes 101. With the end at 0, one less would be -1, so the start
  // stops at 0.
  struct Case {
    bool start;
    int64_t value, loopStart, loopEnd, stored;
  } cases[] = {
      {false, 900, 100, 400, 500},  // past the last frame: the end of the sample
      {true, 500, 100, 400, 399},
      {false, 100, 100, 400, 101},
      {true, 0, 100, 0, 0},
      {true, -5, 100, 400, 0},
  };
  for (const Case& c : cases) {
    s->Header.LoopStart = static_cast<uint32_t>(c.loopStart);
    s->Header.LoopEnd = static_cast<uint32_t>(c.loopEnd);
    // The setters return the value they stored, which can differ from the one asked for.
    const int64_t got = c.start ? M.SetLoopStart(c.value) : M.SetLoopEnd(c.value);
    EXPECT_EQ(got, c.stored) << c.value;
    EXPECT_EQ(c.start ? s->Header.LoopStart : s->Header.LoopEnd, c.stored) << c.value;
  }
  EXPECT_TRUE(Engine.Banks.Get(0)->Modified);
}

TEST_F(SamplerWindowModelTest, ScaleTrackBar) {
  // The position is 1 / scale without its sign, held within 1000..32768, and the text shows 32768
  // / position. For -1/2000 that gives position 2000 and 32768 / 2000 = 16.38. A scale of 0 has no
  // inverse and shows as unity.
  struct Case {
    float scale;
    int position;
    const char* text;
  } cases[] = {
      {kUnitySampleScale, 32768, "Scale - 1.00"}, {1.0f / 16384, 16384, "Scale - 2.00"},
      {0.0f, 32768, "Scale - 1.00"},               {1e-30f, 32768, "Scale - 1.00"},
      {1.0f, 1000, "Scale - 32.77"},               {-1.0f / 2000, 2000, "Scale - 16.38"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleTrackPosition(c.scale), c.position) << c.scale;
    EXPECT_EQ(ScaleTrackText(ScaleTrackPosition(c.scale)), c.text) << c.scale;
  }
  // Position 0 would divide by zero; it reads like the lowest position, 1000.
  EXPECT_EQ(ScaleTrackText(0), "Scale - 32.77");
  M.Sel.Sample = 1;
  M.SetScalePosition(16384);
  EXPECT_FLOAT_EQ(M.CurrentSample()->Header.Scale, 1.0f / 16384);
}

TEST_F(SamplerWindowModelTest, RootKeyAndNameEdits) {
  M.Sel.Sample = 1;
  for (auto [key, stored] : {std::pair{72, 72}, std::pair{200, 127}, std::pair{-5, 0}}) {
    EXPECT_EQ(M.SetRootKey(key), stored);
    EXPECT_EQ(M.CurrentSample()->Header.RootKey, stored);
  }
  // Blanks at both ends go first, then the name is cut to 32 characters. A name of blanks alone is
  // refused with nullopt, and the previous name stays, as the last check shows.
  EXPECT_EQ(M.RenameSample("  Kick  "), "Kick");
  EXPECT_EQ(M.RenameSample(std::string(40, 'x')), std::string(32, 'x'));
  EXPECT_EQ(M.RenameSample("   "), std::nullopt);
  EXPECT_EQ(M.CurrentSample()->Name(), std::string(32, 'x'));
}

TEST_F(SamplerWindowModelTest, TuningCommandsClamp) {
  M.Sel.Owner = 0;  // Piano: global zone, two sample zones
  auto zones = Zones({1, 2});
  zones[0]->Generators.CoarseTune = 50;
  zones[1]->Generators.CoarseTune = 50;
  // Tuning adds to the present value and limits the sum to -128..127: 50 + 100 gives 127, and 50 -
  // 300 gives -128. A change of 0 reports false.
  EXPECT_TRUE(TuneZones({zones[0]}, 100));
  EXPECT_TRUE(TuneZones({zones[1]}, -300));
  EXPECT_EQ(zones[0]->Generators.CoarseTune, 127);
  EXPECT_EQ(zones[1]->Generators.CoarseTune, -128);
  EXPECT_FALSE(TuneZones(zones, 0));
  // This command sets values instead of adding: the first zone gets 120, the next 130, limited to
  // 127.
  EXPECT_TRUE(TuneZonesSequentially(zones, 120, 10));
  EXPECT_EQ(zones[0]->Generators.CoarseTune, 120);
  EXPECT_EQ(zones[1]->Generators.CoarseTune, 127);
  EXPECT_TRUE(RetuneZones(*M.CurrentInstrument(), -10));
  EXPECT_EQ(M.ZoneAt(0)->Generators.CoarseTune, -10);
  EXPECT_FALSE(RetuneNeedsConfirmation(36));
  EXPECT_TRUE(RetuneNeedsConfirmation(40));
  EXPECT_EQ(RetuneConfirmationText(40),
            "40 is a lot of semi-tones to retune this instrument by, it may not sound proper after tuning. \r\n"
            "Continue anyway?");
}

TEST_F(SamplerWindowModelTest, VolumeAndFinetuneCommands) {
  M.Sel.Owner = 0;
  TSBZone* z = M.ZoneAt(1);
  // The volume is set anew on each pass: 0.9 x 150 % = 1.35, which a SoundFont bank limits to 1.0
  // and another bank keeps.
  for (auto [soundFont, expect] : {std::pair{true, 1.0f}, std::pair{false, 1.35f}}) {
    z->Generators.Volume = 0.9f;
    EXPECT_TRUE(ScaleZoneVolumes({z}, 150, soundFont));
    EXPECT_FLOAT_EQ(z->Generators.Volume, expect);
  }
  EXPECT_FALSE(ScaleZoneVolumes({z}, 100, false));
  EXPECT_FALSE(ScaleZoneVolumes({z}, -5, false));
  z->Generators.FineTune = 0.9f;
  // The amount is in hundredths: 0.9 + 0.30 = 1.2, limited to 1.0.
  EXPECT_TRUE(AdjustZoneFinetune({z}, 30));
  EXPECT_FLOAT_EQ(z->Generators.FineTune, 1.0f);
}

TEST_F(SamplerWindowModelTest, NumberSequentiallyKeepsKeysInRangeAndOrdered) {
  M.Sel.Owner = 0;
  // Zone i starts at start + i x increment and covers as many keys as the step is wide. Going
  // down, that key is the upper end: 10 with -3 gives 8..10, then 5..7. Going up from 120 by 6,
  // the third zone would begin at 132, so both its ends become 127.
  struct Case {
    int start, increment;
    std::vector<std::pair<int, int>> ranges;
  } cases[] = {
      {36, 12, {{36, 47}, {48, 59}, {60, 71}}},
      {60, 1, {{60, 60}, {61, 61}, {62, 62}}},
      {60, -1, {{60, 60}, {59, 59}, {58, 58}}},
      {10, -3, {{8, 10}, {5, 7}, {2, 4}}},       // below -1: each range ordered
      {120, 6, {{120, 125}, {126, 127}, {127, 127}}},  // beyond 127: clamped
  };
  for (const Case& c : cases) {
    auto zones = Zones({0, 1, 2});
    ASSERT_TRUE(NumberZonesSequentially(zones, c.start, c.increment));
    for (size_t i = 0; i < zones.size(); ++i) {
      EXPECT_EQ(zones[i]->Generators.KeyLow, c.ranges[i].first) << c.start << "/" << c.increment << " zone " << i;
      EXPECT_EQ(zones[i]->Generators.KeyHigh, c.ranges[i].second) << c.start << "/" << c.increment << " zone " << i;
    }
  }
  // An empty text means the value is valid; otherwise it is the message to show.
  EXPECT_EQ(CheckStartKey(200), "Valid range is 0 .. 127");
  EXPECT_EQ(CheckStartKey(127), "");
  EXPECT_EQ(CheckIncrement(0), "Increment invalid");
  EXPECT_FALSE(NumberZonesSequentially(Zones({0}), 200, 1));
}

TEST_F(SamplerWindowModelTest, MoveAndDuplicateZones) {
  TSBInstrument& inst = *Engine.Banks.Get(0)->Instruments[1];
  inst.Clear();
  for (const char* n : {"a", "b", "c", "d", "e"}) inst.AddZone()->Name = n;
  auto names = [&] {
    std::string s;
    for (const auto& z : inst) s += z->Name;
    return s;
  };
  // The rows build on each other, so their order matters. A block moves as a whole or not at all:
  // with zone 0 selected, moving {0, 1} up changes nothing. In the last row b passes a and c
  // passes e, giving baced.
  struct Case {
    std::vector<int> selected;
    bool up, moved;
    const char* after;
  } cases[] = {
      {{2, 3}, false, true, "abecd"},
      {{0}, true, false, "abecd"},
      {{0, 1}, true, false, "abecd"},   // blocked at the edge: the order stays
      {{3, 4}, false, false, "abecd"},
      {{1, 3}, true, true, "baced"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveZones(inst, c.selected, c.up), c.moved);
    EXPECT_EQ(names(), c.after);
  }
  inst.Clear();
  for (const char* n : {"a", "b", "c"}) inst.AddZone()->Name = n;
  // The selection is unsorted and its indexes mean the list before any copy is inserted. If a were
  // copied first and index 2 then used as it stands, b would be doubled instead of c.
  EXPECT_TRUE(DuplicateZones(inst, {2, 0}));
  EXPECT_EQ(names(), "aabcc");
}

TEST_F(SamplerWindowModelTest, GlobalZoneDefaultsAndChangeSample) {
  TSamplerBank& bank = *Engine.Banks.Get(0);
  TSBInstrument& piano = *bank.Instruments[0];
  EXPECT_FALSE(PutGlobalZone(piano));  // it has one
  TSBInstrument& other = *bank.Instruments[1];
  EXPECT_TRUE(PutGlobalZone(other));
  // The new global zone goes in front, so the zone that was at index 0 is now at 1.
  EXPECT_TRUE(other[0]->IsGlobal);
  EXPECT_EQ(other[0]->Name, "Global");
  EXPECT_EQ(other.Count(), 2);

  TSBSample* replacement = bank.Samples[1];
  replacement->Header.LoopStart = 7;
  replacement->Header.LoopEnd = 70;
  std::vector<TSBInstrumentZone*> zones{piano[0], piano[1]};
  // The global zone in the list is passed over and keeps no sample, yet the command still reports
  // a change. The other zone also takes over the loop points of the new sample.
  EXPECT_TRUE(ChangeZoneSample(zones, replacement));
  EXPECT_EQ(piano[0]->GetSample(), nullptr);
  EXPECT_EQ(piano[1]->GetSample(), replacement);
  EXPECT_EQ(int32_t{piano[1]->Generators.ZoneLoopEnd}, 70);

  piano[1]->Generators.Volume = 0.2f;
  // Defaults reset the sound values, but the zone must keep its link to the sample, both the id
  // and the pointer.
  EXPECT_TRUE(DefaultZoneValues({piano[1]}, false, false));
  EXPECT_FLOAT_EQ(piano[1]->Generators.Volume, float{InstrumentDefaultGenerators().Volume});
  EXPECT_EQ(int32_t{piano[1]->Generators.ZoneSampleId}, int32_t{replacement->Header.SampleId});
  EXPECT_EQ(piano[1]->GetSample(), replacement);
}

TEST_F(SamplerWindowModelTest, MenuStatesFollowTheCopiedItem) {
  TSBPreset* preset = Engine.Banks.Get(0)->Presets[0];
  M.Sel = {0, false, 0, 0, {0}, 0};
  TSamplerMenuStates m = M.MenuStates(nullptr, false);
  EXPECT_EQ(m.Word, "Instrument");
  EXPECT_TRUE(m.RetuneItem && m.CopyItem);
  EXPECT_FALSE(m.PasteInto || m.PasteNew);
  m = M.MenuStates(preset, true);  // a preset cannot go into the instrument list
  EXPECT_FALSE(m.PasteInto || m.PasteNew);
  M.Sel = {0, true, 0, 0, {0}, 0};
  // The same copied preset is now accepted, because the level shown matches its kind.
  m = M.MenuStates(preset, true);
  EXPECT_EQ(m.Word, "Preset");
  EXPECT_TRUE(m.PasteInto && m.PasteNew);
  EXPECT_FALSE(m.RetuneItem);
}

}  // namespace
