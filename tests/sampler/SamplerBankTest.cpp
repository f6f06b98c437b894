/*
 * Checks the bank model in memory: defaults, the layout of the generator block, MIDI bank tables,
 * zone editing, the info dialog and sample memory. The tests build small banks by hand and open no
 * bank file. Tables and zone combinations derived from presets and instruments are brought up to
 * date by Changed or InstrumentChanged, so the tests edit first, call one of these, and only then
 * look. The last test works on sample values directly, without a bank.
 */
#include "sampler/SamplerBank.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/UiServices.h"
#include "sampler/SamplerDialogs.h"
#include "sampler/SamplerTestBanks.h"
#include "sampler/ZoneEval.h"

namespace {

// Sets the fields directly, so callers that look at MidiBanks or DrumPresets call bank.Changed()
// afterwards. A midiBank of 128 marks a drum preset. The returned pointer serves to check which
// preset a table slot holds.
TSBPreset* AddPreset(TSamplerBank& bank, int16_t midiBank, uint16_t program, const std::string& name = "") {
  TSBPreset* p = bank.Presets.Add();
  p->MidiBank = midiBank;
  p->Program = program;
  p->Name = name;
  return p;
}

}  // namespace

TEST(SamplerBankModel, NewBankDefaults) {
  TSamplerBank bank;
  EXPECT_EQ(bank.VersionText(), "2,11,0,0");
  EXPECT_EQ(bank.SoundEngine, "Varnex Zarvo");
  // The upper-case extension and the trailing blank must not hide the kind, and neither path nor
  // extension belongs in the display name.
  bank.FileName = "/x/My Bank.SF2 ";
  EXPECT_EQ(bank.GetKind(), TSBBankKind::SoundFont);
  EXPECT_EQ(bank.DisplayName(), "My Bank");
  bank.FileName = "a.dls";
  // A .dls bank is read-only, so it reports neither state even with both flags set.
  bank.Modified = bank.IsNew = true;
  EXPECT_TRUE(bank.IsReadOnly());
  EXPECT_FALSE(bank.IsModifiedBank());
  EXPECT_FALSE(bank.IsNewBank());
}

TEST(SamplerBankModel, FixedBlocks) {
  // The mark for "not set" differs by field: 2147483647 for the attack, -1 for the loop start, 255
  // for a shape type or low key, -128 for the tunings. Code that tests for an unset value has to
  // use the mark of that very field.
  const TSBZoneGenerators& n = NotSetGenerators();
  // Compares bits rather than numbers, which holds for any pattern, even a NaN that would be
  // unequal to itself.
  EXPECT_EQ(std::memcmp(&n.Volume, &kNotSetFloatBits, 4), 0);
  EXPECT_EQ(int32_t{n.Env1Attack}, 2147483647);
  EXPECT_EQ(int32_t{n.ZoneLoopStart}, -1);
  EXPECT_EQ(int32_t{n.ZoneSampleId}, 0);
  EXPECT_EQ(int{n.Shape1Type}, 255);
  EXPECT_EQ(int{n.ScaleTuning}, -128);
  EXPECT_EQ(int{n.CoarseTune}, -128);
  EXPECT_EQ(int{n.KeyLow}, 255);
  EXPECT_EQ(int{n.Lfo3PitchMode}, 0);
  const TSBZoneGenerators& sf = SoundFontDefaultGenerators();
  EXPECT_EQ(int{sf.Filter1On}, 1);
  EXPECT_EQ(int{sf.Lfo2Wave}, 3);
  EXPECT_EQ(int{InstrumentDefaultGenerators().Lfo2Wave}, 6);
  EXPECT_EQ(float{InstrumentDefaultGenerators().ZoneSampleScale}, kUnitySampleScale);
  // A zone of a SoundFont bank starts from the SoundFont default.
  TSamplerBank bank;
  bank.FileName = "b.sf2";
  EXPECT_EQ(int{bank.Instruments.Add()->AddZone()->Generators.Filter1On}, 1);
  // The field table covers the block without gaps.
  size_t next = 0;
  // Each field must start where the one before it ended, so a field missing from the table, listed
  // out of order or given a type of the wrong size shows up by name. The check after the loop
  // catches one missing at the end.
  for (const auto& f : GeneratorFields()) {
    EXPECT_EQ(f.Offset, next) << f.Name;
    next = f.Offset + (f.Type == TSBFieldType::Float32 || f.Type == TSBFieldType::Int32   ? 4
                       : f.Type == TSBFieldType::UInt16 || f.Type == TSBFieldType::Int16 ? 2
                                                                                         : 1);
  }
  EXPECT_EQ(next, sizeof(TSBZoneGenerators));
}

TEST(SamplerBankModel, MidiBankTable) {
  TSamplerBank bank;
  // Close to the top on purpose: 16380 + 10 would be 16390, and the global number is held at
  // 16383.
  bank.BankNumber = 16380;
  TSBPreset* first = AddPreset(bank, 0, 3);
  TSBPreset* later = AddPreset(bank, 0, 3);
  TSBPreset* drum = AddPreset(bank, 128, 9);
  TSBPreset* ten = AddPreset(bank, 10, 1);
  bank.Changed();
  // Only banks 0 and 10 count; the preset in bank 128 goes to DrumPresets instead.
  ASSERT_EQ(bank.MidiBanks.Count(), 2);
  // Of two presets with the same bank and program, the one added later takes the slot.
  EXPECT_EQ(bank.MidiBanks.FindByNumber(0)->Presets[3], later);
  EXPECT_NE(bank.MidiBanks.FindByNumber(0)->Presets[3], first);
  EXPECT_EQ(bank.DrumPresets[9], drum);
  EXPECT_EQ(bank.MidiBanks.FindByNumber(10)->Presets[1], ten);
  EXPECT_EQ(bank.MidiBanks.FindByNumber(10)->GlobalNumber, 16383);
}

TEST(SamplerBankModel, DrumOnlyBankStillHasMidiBankZero) {
  TSamplerBank bank;
  bank.BankNumber = 4;
  AddPreset(bank, 128, 0);
  bank.Changed();
  ASSERT_EQ(bank.MidiBanks.Count(), 1);
  EXPECT_EQ(bank.MidiBanks[0]->LocalNumber, 0);
  EXPECT_EQ(bank.MidiBanks[0]->GlobalNumber, 4);
}

// Programs index 128-entry tables: a larger one is left out, never written past them.
TEST(SamplerBankModel, ProgramsAbove127AreLeftOut) {
  TSamplerBank bank;
  AddPreset(bank, 0, 300);
  // 128 is the first program past the drum table, 127 below the last that still fits.
  AddPreset(bank, 128, 128);
  TSBPreset* ok = AddPreset(bank, 0, 127);
  bank.Changed();
  ASSERT_EQ(bank.MidiBanks.Count(), 1);
  for (size_t p = 0; p < 127; ++p) EXPECT_EQ(bank.MidiBanks[0]->Presets[p], nullptr);
  EXPECT_EQ(bank.MidiBanks[0]->Presets[127], ok);
  for (TSBPreset* d : bank.DrumPresets) EXPECT_EQ(d, nullptr);
}

TEST(SamplerBankModel, RightChannelZonesMirrorThePan) {
  TSamplerBank bank;
  TSBSample* left = AddTestSample(bank, "L", 10);
  TSBSample* right = AddTestSample(bank, "R", 10);
  TSBInstrument* ins = bank.Instruments.Add();
  ins->AddZoneForSample(left)->Generators.Pan = 0.5f;
  TSBInstrumentZone* z = ins->AddZoneForSample(left);
  z->Generators.Pan = 0.3f;
  z->Generators.KeyLow = 40;
  // Each right zone lands directly behind its left one, giving left, right, left, right. A centred
  // pair is spread to 0 and 1, while a pan of 0.3 stays and its partner gets 1 - 0.3 = 0.7.
  ins->AddRightChannelZones(left, right);
  ASSERT_EQ(ins->Count(), 4);
  EXPECT_EQ(float{ins->Get(0)->Generators.Pan}, 0.0f);
  EXPECT_EQ(float{ins->Get(1)->Generators.Pan}, 1.0f);
  EXPECT_EQ(ins->Get(1)->Sample, right);
  EXPECT_FLOAT_EQ(float{ins->Get(3)->Generators.Pan}, 0.7f);
  EXPECT_EQ(int{ins->Get(3)->Generators.KeyLow}, 40);
  EXPECT_EQ(int32_t{ins->Get(3)->Generators.ZoneSampleId}, right->Header.SampleId);
}

TEST(SamplerBankModel, NormalizeVolumesForSoundFont) {
  TSamplerBank bank;
  TSBSample* s = AddTestSample(bank, "S", 10);
  TSBInstrument* ins = bank.Instruments.Add();
  ins->AddZoneForSample(s)->Generators.Volume = 0.5f;
  ins->AddZoneForSample(s)->Generators.Volume = 0.5f;
  EXPECT_FALSE(bank.NormalizeVolumesForSoundFont());
  // One volume above 1 scales all zones by the same factor, which keeps their balance: with a peak
  // of 2, 0.5 becomes 0.25 and 2 becomes 1.
  ins->Get(1)->Generators.Volume = 2;
  EXPECT_TRUE(bank.NormalizeVolumesForSoundFont());
  EXPECT_FLOAT_EQ(float{ins->Get(0)->Generators.Volume}, 0.25f);
  EXPECT_FLOAT_EQ(float{ins->Get(1)->Generators.Volume}, 1.0f);
}

TEST(SamplerBankModel, MoveZoneStaysInsideTheList) {
  TSamplerBank bank;
  TSBInstrument* ins = bank.Instruments.Add();
  TSBInstrumentZone* a = ins->AddZone();
  TSBInstrumentZone* b = ins->AddZone();
  // Neither this move nor the next has a target inside a list of two, so the order stays a, b.
  ins->MoveZone(0, 1);
  ins->MoveZone(1, 2);
  EXPECT_EQ(ins->Get(0), a);
  ins->MoveZone(1, 1);
  EXPECT_EQ(ins->Get(0), b);
  // A global zone always returns to the front.
  a->IsGlobal = true;
  ins->MoveZone(0, 2);
  EXPECT_EQ(ins->Get(0), a);
}

TEST(SamplerBankModel, PresetZoneCombinesWithTheInstrumentsCurrentZones) {
  TSamplerBank bank;
  TSBInstrument* ins = bank.Instruments.Add();
  ins->AddZone();
  ins->AddZone();
  TSBPresetZone* z = AddPreset(bank, 0, 0)->AddZone();
  z->Changed();
  TSBZoneGenerators out{};
  // The second argument is the index of a zone in the instrument, followed by key and velocity.
  // With no instrument set there is nothing to combine, and the result is false.
  EXPECT_FALSE(CombineForNote(*z, 0, 60, 100, out));
  z->SetInstrument(ins);
  z->Changed();
  EXPECT_TRUE(CombineForNote(*z, 1, 60, 100, out));
  ins->Get(0)->Generators.Pan = 0.25f;
  ins->DeleteZone(1);
  // Needed after the deletion so that the preset zone follows the instrument: index 1 then names
  // no zone, and index 0 yields the edited pan.
  bank.InstrumentChanged(ins);
  EXPECT_FALSE(CombineForNote(*z, 1, 60, 100, out));
  ASSERT_TRUE(CombineForNote(*z, 0, 60, 100, out));
  EXPECT_EQ(float{out.Pan}, 0.25f);
}

TEST(SamplerBankModel, EditInfoStoresAllFourTextsOnlyOnOk) {
  ScopedHeadlessUi ui;
  TSamplerBank bank;
  bank.BankName = "Old";
  ui->QueueDialog(TSoundFontInfoFields{"New", "Me", "(c) Me", "notes"});
  ASSERT_TRUE(bank.EditInfo());
  EXPECT_EQ(bank.BankName, "New");
  EXPECT_EQ(bank.Author, "Me");
  EXPECT_EQ(bank.Copyright, "(c) Me");
  EXPECT_EQ(bank.Comments, "notes");
  EXPECT_TRUE(bank.Modified);
  // Cleared so that the cancelled dialog can be seen to leave it false.
  bank.Modified = false;
  ui->QueueDialogCancel<TSoundFontInfoFields>();
  EXPECT_FALSE(bank.EditInfo());
  EXPECT_EQ(bank.BankName, "New");
  EXPECT_FALSE(bank.Modified);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Dialog),
            (std::vector<std::string>{"TSoundFontInfoFields", "TSoundFontInfoFields"}));
}

// Sample memory carved from one block while a bank loads: every sample keeps
// its own values, outlives the scope, grows out of the block and is freed in
// any order; an unset allocation still zeroes its guard values.
TEST(SampleMemory, ArenaSamplesKeepTheirValuesBeyondTheScope) {
  std::vector<TSampleValues> kept;
  {
    TSampleArenaScope arena(size_t{12} << 20);
    for (int k = 0; k < 6; ++k) {
      TSampleValues v(static_cast<size_t>(100000 + 777 * k));
      // The factor k + 1 gives each sample its own pattern, so memory shared by two samples would
      // show as wrong values. The cast wraps large products.
      for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<int16_t>(i * (k + 1));
      kept.push_back(std::move(v));
    }
    kept.erase(kept.begin() + 2);  // freed while the scope lives
  }
  kept[0].resize(kept[0].size() * 40, 5);  // leaves the block
  for (size_t k = 0; k < kept.size(); ++k) {
    // Erasing index 2 moved the later samples down: indices 0 and 1 keep factors 1 and 2, while 2,
    // 3 and 4 now hold factors 4, 5 and 6.
    const int m = static_cast<int>(k < 2 ? k + 1 : k + 2);
    for (size_t i = 0; i < 100000; i += 997) ASSERT_EQ(kept[k][i], static_cast<int16_t>(i * m)) << k;
  }
  EXPECT_EQ(kept[0].back(), 5);
  kept.erase(kept.begin() + 1);
  kept.clear();

  TSBSample s;
  s.Header.Length = 1000;
  s.AllocateDataUnset();
  // Only the guard values behind the 1000 samples are checked; the samples themselves are unset at
  // this point and must not be read.
  ASSERT_EQ(s.Data.size(), 1000u + kSampleGuardValues);
  for (size_t i = 1000; i < s.Data.size(); ++i) EXPECT_EQ(s.Data[i], 0);
}
