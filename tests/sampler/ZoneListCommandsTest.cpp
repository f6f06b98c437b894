// The sampler window's list commands on a SoundFont (a copy of TimGM6mb) and on
// an own bank made from it, and on small banks made in code.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerTestBanks.h"
#include "sampler/ZoneListCommands.h"

namespace {

const char* const kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::vector<std::string> ZoneNames(const TSBInstrument& instrument) {
  std::vector<std::string> names;
  for (const auto& z : instrument) names.push_back(z->Name);
  return names;
}

class ZoneListCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    InstallUiServices(&Ui_);
  }
  void TearDown() override { InstallUiServices(nullptr); }

  // The two kinds a command table runs on: the SoundFont and an own bank made from it.
  std::vector<std::unique_ptr<TSamplerBank>> TimGMBanks() {
    std::vector<std::unique_ptr<TSamplerBank>> banks;
    if (!std::filesystem::exists(kTimGM)) return banks;
    const auto copy = std::filesystem::temp_directory_path() / "zarvo-zone-commands.sf2";
    std::filesystem::copy_file(kTimGM, copy, std::filesystem::copy_options::overwrite_existing);
    auto sf2 = std::make_unique<TSamplerBank>();
    EXPECT_GT(sf2->LoadFromFile(copy.string()), 0) << sf2->LastError;
    auto own = std::make_unique<TSamplerBank>();
    TMemoryStream m(WriteMF2Bytes(*sf2));
    own->FileName = "own.mf2";
    EXPECT_GT(own->ReadMF2(m), 0);
    own->Changed();
    banks.push_back(std::move(sf2));
    banks.push_back(std::move(own));
    return banks;
  }

  // An instrument of `count` zones named z0, z1, ... in `bank`; its index.
  static int Numbered(TSamplerBank& bank, int count) {
    TSBInstrument* ins = bank.Instruments.Add();
    for (int i = 0; i < count; ++i) ins->AddZoneForSample(bank.Samples[0])->Name = "z" + std::to_string(i);
    return bank.Instruments.IndexOf(ins);
  }

  HeadlessUiServices Ui_;
};

TEST_F(ZoneListCommands, TuneScaleAndNumberOnBothBankKinds) {
  auto banks = TimGMBanks();
  if (banks.empty()) GTEST_SKIP() << "TimGM6mb is needed";
  for (const auto& bank : banks) {
    const bool sf2 = bank->GetKind() == TSBBankKind::SoundFont;
    SCOPED_TRACE(sf2 ? "SoundFont" : "own bank");
    TSBInstrument* ins = bank->Instruments[0];
    ASSERT_GE(ins->Count(), 3);
    const TZoneSelection sel{bank.get(), false, 0, 0, {0, 1, 2}};
    const TZoneSelection first{bank.get(), false, 0, 0, {0}};

    struct {
      int Start, By, Expected;
    } tunes[] = {{50, 100, 127}, {50, -300, -128}, {-5, 3, -2}};
    for (const auto& t : tunes) {
      ins->Get(0)->Generators.CoarseTune = static_cast<int8_t>(t.Start);
      ASSERT_TRUE(zonecmd::TuneZones(first, t.By));
      EXPECT_EQ(ins->Get(0)->Generators.CoarseTune, t.Expected) << t.Start << " + " << t.By;
    }

    ins->Get(0)->Generators.Volume = 0.9f;
    EXPECT_FALSE(zonecmd::ScaleZoneVolumes(first, 100));
    ASSERT_TRUE(zonecmd::ScaleZoneVolumes(first, 150));
    EXPECT_FLOAT_EQ(ins->Get(0)->Generators.Volume, sf2 ? 1.0f : 1.35f);

    ASSERT_TRUE(zonecmd::NumberZonesSequentially(sel, 36, 12));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(ins->Get(i)->Generators.KeyLow, 36 + 12 * i);
      EXPECT_EQ(ins->Get(i)->Generators.KeyHigh, 47 + 12 * i);
    }
    EXPECT_TRUE(bank->Modified);
  }
}

TEST_F(ZoneListCommands, KeySplitsStayValidKeyRanges) {
  auto bank = MakeTestBank();
  const int owner = Numbered(*bank, 3);
  const TZoneSelection sel{bank.get(), false, owner, 0, {0, 1, 2}};
  struct {
    int Start, By;
    int Ranges[3][2];
  } cases[] = {
      {60, 1, {{60, 60}, {61, 61}, {62, 62}}},
      {60, -12, {{49, 60}, {37, 48}, {25, 36}}},   // falling: each range ordered
      {120, 12, {{120, 127}, {127, 127}, {127, 127}}},  // past the top: held at 127
      {5, -4, {{2, 5}, {0, 1}, {0, 0}}},         // below the bottom: held at 0
      {100, INT_MAX, {{100, 127}, {127, 127}, {127, 127}}},  // no overflow on the way
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(zonecmd::NumberZonesSequentially(sel, c.Start, c.By));
    for (int i = 0; i < 3; ++i) {
      const auto& g = bank->Instruments[owner]->Get(i)->Generators;
      EXPECT_EQ(static_cast<int>(g.KeyLow), c.Ranges[i][0]) << c.Start << "/" << c.By << " zone " << i;
      EXPECT_EQ(static_cast<int>(g.KeyHigh), c.Ranges[i][1]) << c.Start << "/" << c.By << " zone " << i;
    }
  }
  Ui_.QueueText("200");
  EXPECT_FALSE(zonecmd::AskNumberZonesSequentially(sel));
  Ui_.QueueText("60");
  Ui_.QueueText("0");
  EXPECT_FALSE(zonecmd::AskNumberZonesSequentially(sel));
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Info),
            (std::vector<std::string>{"Valid range is 0 .. 127", "Increment invalid"}));
}

TEST_F(ZoneListCommands, MoveDuplicateAndDeleteTouchExactlyTheSelectedZones) {
  auto bank = MakeTestBank();
  const int five = Numbered(*bank, 5);
  EXPECT_EQ(zonecmd::MoveZones({bank.get(), false, five, 2, {2, 3}}, false), 3);
  EXPECT_EQ(ZoneNames(*bank->Instruments[five]), (std::vector<std::string>{"z0", "z1", "z4", "z2", "z3"}));
  EXPECT_EQ(zonecmd::MoveZones({bank.get(), false, five, 4, {4}}, false), -1);  // already at the end

  const int three = Numbered(*bank, 3);
  ASSERT_TRUE(zonecmd::DuplicateZones({bank.get(), false, three, 0, {0, 2}}));
  EXPECT_EQ(ZoneNames(*bank->Instruments[three]), (std::vector<std::string>{"z0", "z0", "z1", "z2", "z2"}));

  // Zone z5 holds, from its file, the values an older delete used as marks.
  const int six = Numbered(*bank, 6);
  auto& marked = bank->Instruments[six]->Get(5)->Generators;
  marked.Pan = 9012.0f;
  marked.Volume = 80121.0f;
  Ui_.QueueYesNo(true);
  ASSERT_TRUE(zonecmd::AskDeleteZones({bank.get(), false, six, 0, {4, 0, 2}}));
  EXPECT_EQ(ZoneNames(*bank->Instruments[six]), (std::vector<std::string>{"z1", "z3", "z5"}));

  Ui_.QueueYesNo(false);
  EXPECT_FALSE(zonecmd::AskDeleteZones({bank.get(), false, six, 0, {0}}));
  EXPECT_EQ(bank->Instruments[six]->Count(), 3);
}

TEST_F(ZoneListCommands, AddZonesFromTheChosenSamplesOrInstruments) {
  auto bank = MakeTestBank();
  const int owner = Numbered(*bank, 1);
  Ui_.QueueDialog(true, {{"Selected", "1,0,9"}});
  ASSERT_TRUE(zonecmd::AddZones({bank.get(), false, owner, 0, {0}}));
  ASSERT_EQ(bank->Instruments[owner]->Count(), 3);
  EXPECT_EQ(bank->Instruments[owner]->Get(1)->Sample, bank->Samples[1]);
  EXPECT_EQ(bank->Instruments[owner]->Get(2)->Sample, bank->Samples[0]);

  Ui_.QueueDialog(true, {{"Selected", "1"}});
  ASSERT_TRUE(zonecmd::AddZones({bank.get(), true, 2, 0, {0}}));
  EXPECT_EQ(bank->Presets[2]->Get(bank->Presets[2]->Count() - 1)->Instrument, bank->Instruments[1]);
  Ui_.QueueDialog(false);
  EXPECT_FALSE(zonecmd::AddZones({bank.get(), true, 2, 0, {0}}));

  // A bank without samples shows no list.
  TSamplerBank empty;
  empty.Instruments.Add();
  EXPECT_FALSE(zonecmd::AddZones({&empty, false, 0, -1, {}}));
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Dialog),
            (std::vector<std::string>{"Select Samples", "Select Samples", "Select Samples"}));
}

TEST_F(ZoneListCommands, NewRenameAndPasteInsert) {
  TSamplerBank empty;
  EXPECT_EQ(zonecmd::AskNewInstrumentOrPreset(empty, true), -1);
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"Create instruments before presets!"});
  EXPECT_EQ(empty.Presets.Count(), 0);

  auto bank = MakeTestBank();
  Ui_.QueueText(std::string(60, 'i'));
  const int ins = zonecmd::AskNewInstrumentOrPreset(*bank, false);
  ASSERT_EQ(ins, bank->Instruments.Count() - 1);
  EXPECT_EQ(bank->Instruments[ins]->Name, std::string(48, 'i'));
  EXPECT_EQ(bank->EditorInstrumentIndex, ins);
  ASSERT_TRUE(zonecmd::RenameInstrumentOrPreset(*bank, false, ins, std::string(60, 'r')));
  EXPECT_EQ(bank->Instruments[ins]->Name, std::string(60, 'r'));
  EXPECT_EQ(bank->Presets[zonecmd::NewInstrumentOrPreset(*bank, true, "")]->Name, "PresetX");

  const int before = bank->Presets.Count();
  const int at = zonecmd::PasteInsert(*bank, nullptr, bank->Presets[0], 2);
  ASSERT_EQ(at, 2);
  EXPECT_EQ(bank->Presets.Count(), before + 1);
  EXPECT_EQ(bank->Presets[2]->Name, bank->Presets[0]->Name);
  EXPECT_EQ(bank->EditorPresetIndex, 2);
}

TEST_F(ZoneListCommands, EditedOwnBankSavesAndReopensByteForByte) {
  auto banks = TimGMBanks();
  if (banks.empty()) GTEST_SKIP() << "TimGM6mb is needed";
  TSamplerBank& own = *banks[1];
  zonecmd::TuneZones({&own, false, 0, 0, {0, 1}}, 7);
  zonecmd::DuplicateZones({&own, false, 1, 0, {0}});
  zonecmd::PasteInsert(own, own.Instruments[2], nullptr, 0);
  const std::vector<uint8_t> first = WriteMF2Bytes(own);
  TSamplerBank back;
  TMemoryStream in(first);
  ASSERT_GT(back.ReadMF2(in), 0);
  EXPECT_EQ(WriteMF2Bytes(back), first);

  // The SoundFont, saved and opened again, keeps an edited tune.
  TSamplerBank& sf2 = *banks[0];
  zonecmd::TuneZones({&sf2, false, 0, 0, {0}}, 5);
  const int tuned = sf2.Instruments[0]->Get(0)->Generators.CoarseTune;
  const auto path = std::filesystem::temp_directory_path() / "zarvo-zone-commands-saved.sf2";
  ASSERT_EQ(sf2.SaveToFile(path.string()), 1) << sf2.LastError;
  TSamplerBank reopened;
  ASSERT_GT(reopened.LoadFromFile(path.string()), 0) << reopened.LastError;
  EXPECT_EQ(reopened.Instruments[0]->Get(0)->Generators.CoarseTune, tuned);
  std::filesystem::remove(path);
}

TEST_F(ZoneListCommands, SampleAndBankGoWithTheirZones) {
  TSamplerEngine engine;
  TSamplerBank* bank = engine.Banks.NewBank(3, 0);
  TSamplerBank* other = engine.Banks.NewBank(4, 0);
  ASSERT_NE(bank, nullptr);
  TSamplerBank& made = *bank;
  AddTestSample(made, "a", 100);
  AddTestSample(made, "b", 100);
  TSBInstrument* ins = made.Instruments.Add();
  ins->AddZoneForSample(made.Samples[0]);
  ins->AddZoneForSample(made.Samples[1]);
  made.Changed();
  ASSERT_TRUE(zonecmd::DeleteSample(made, 0));
  EXPECT_EQ(made.Samples.Count(), 1);
  EXPECT_EQ(ins->Count(), 1);
  EXPECT_EQ(ins->Get(0)->Sample, made.Samples[0]);
  EXPECT_FALSE(zonecmd::DeleteSample(made, 5));

  EXPECT_EQ(zonecmd::ClearBankQuestion(made), "The bank has been edited. Changes will be lost. Continue?");
  EXPECT_EQ(zonecmd::ClearBankQuestion(*other), "Clear Bank, continue?");
  ASSERT_TRUE(zonecmd::ClearBank(engine.Banks, bank));
  EXPECT_EQ(engine.Banks.Count(), 1);
  EXPECT_EQ(engine.Banks.Get(0), other);
  EXPECT_FALSE(zonecmd::ClearBank(engine.Banks, bank));
}

}  // namespace
