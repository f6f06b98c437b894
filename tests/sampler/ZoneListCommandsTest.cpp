// The sampler window's list commands on a SoundFont (a copy of TimGM6mb) and on
// an own bank made from it, and on small banks made in code.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerDialogs.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerTestBanks.h"
#include "sampler/ZoneListCommands.h"

namespace {

// When this file is absent TimGMBanks returns an empty list and the tests built on it skip.
const char* const kTimGM = "/usr/share/sounds/sf2/TimGM6mb.sf2";

std::vector<std::string> ZoneNames(const TSBInstrument& instrument) {
  std::vector<std::string> names;
  for (const auto& z : instrument) names.push_back(z->Name);
  return names;
}

// Dialog answers are queued in Ui_ before a command runs and are used up in order, so a test must
// queue exactly what the command will ask. Ui_ also records the texts and dialogs shown. It is
// installed by address and taken out in TearDown, before the member is destroyed.
class ZoneListCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    InstallUiServices(&Ui_);
  }
  void TearDown() override { InstallUiServices(nullptr); }

  // The two kinds a command table runs on: the SoundFont and an own bank made from it.
  std::vector<std::unique_ptr<TSamplerBank>> TimGMBanks() {
    // Callers rely on the order: index 0 is the SoundFont, index 1 the own bank.
    std::vector<std::unique_ptr<TSamplerBank>> banks;
    if (!std::filesystem::exists(kTimGM)) return banks;
    // A name of this process's own: the shards of this program run side by side.
    const auto copy =
        std::filesystem::temp_directory_path() / ("zarvo-zone-commands-" + std::to_string(::getpid()) + ".sf2");
    std::filesystem::copy_file(kTimGM, copy, std::filesystem::copy_options::overwrite_existing);
    auto sf2 = std::make_unique<TSamplerBank>();
    // EXPECT and not ASSERT, because ASSERT returns without a value and so only compiles in a void
    // function.
    EXPECT_GT(sf2->LoadFromFile(copy.string()), 0) << sf2->LastError;
    auto own = std::make_unique<TSamplerBank>();
    // The own bank is the SoundFont written out in the MF2 format and read back, so the same
    // instrument and zone indices can be used on both.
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

  void Yes() { Ui_.QueueYesNo(true); }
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
    // A selection names the bank, whether the owner is a preset (true) or an instrument (false),
    // the owner's index, and last the indices of the selected zones.
    const TZoneSelection sel{bank.get(), false, 0, 0, {0, 1, 2}};
    const TZoneSelection first{bank.get(), false, 0, 0, {0}};

    // The stored tune is held in the range of a signed byte: 50 + 100 = 150 stops at 127, and 50 -
    // 300 = -250 at -128. This is wider than the limit of 120 that applies when zones are combined
    // for a note.
    struct {
      int Start, By, Expected;
    } tunes[] = {{50, 100, 127}, {50, -300, -128}, {-5, 3, -2}};
    for (const auto& t : tunes) {
      ins->Get(0)->Generators.CoarseTune = static_cast<int8_t>(t.Start);
      ASSERT_TRUE(zonecmd::TuneZones(first, t.By));
      EXPECT_EQ(ins->Get(0)->Generators.CoarseTune, t.Expected) << t.Start << " + " << t.By;
    }

    ins->Get(0)->Generators.Volume = 0.9f;
    // Scaling is in percent. 100 would change nothing and reports false; 150 turns 0.9 into 1.35,
    // which an own bank keeps and a SoundFont holds at 1.0.
    EXPECT_FALSE(zonecmd::ScaleZoneVolumes(first, 100));
    ASSERT_TRUE(zonecmd::ScaleZoneVolumes(first, 150));
    EXPECT_FLOAT_EQ(ins->Get(0)->Generators.Volume, sf2 ? 1.0f : 1.35f);

    // Start 36 with step 12 gives the three zones 36..47, 48..59 and 60..71: adjoining ranges,
    // each one step wide.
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
  // Rising, a zone runs from its start to start + step - 1; falling, the start is the upper end.
  // 60 with -12 gives 49..60, and 5 with -4 gives 2..5, then -2..1, which is cut to 0..1. With
  // INT_MAX the plain sum 100 + INT_MAX would not fit an int, so the limit has to apply before or
  // during the addition.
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
  // A start outside 0..127 ends the command before it asks for the step, so one queued text is
  // enough here. The next two answer the start and the step, and a step of 0 is refused.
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
  // The selected block moves one place towards the end, past z4, and keeps its inner order. The
  // result, 3, is the new index of z2; -1 means that nothing could move.
  EXPECT_EQ(zonecmd::MoveZones({bank.get(), false, five, 2, {2, 3}}, false), 3);
  EXPECT_EQ(ZoneNames(*bank->Instruments[five]), (std::vector<std::string>{"z0", "z1", "z4", "z2", "z3"}));
  EXPECT_EQ(zonecmd::MoveZones({bank.get(), false, five, 4, {4}}, false), -1);  // already at the end

  const int three = Numbered(*bank, 3);
  // Each copy lands right beside its original. Both indices refer to the list before the command,
  // so the first insertion must not shift which zone 2 means.
  ASSERT_TRUE(zonecmd::DuplicateZones({bank.get(), false, three, 0, {0, 2}}));
  EXPECT_EQ(ZoneNames(*bank->Instruments[three]), (std::vector<std::string>{"z0", "z0", "z1", "z2", "z2"}));

  // Zone z5 holds, from its file, the values an older delete used as marks.
  const int six = Numbered(*bank, 6);
  // The delete has to go by index alone. If it recognised zones by values in their generators, z5
  // would vanish although it is not selected.
  auto& marked = bank->Instruments[six]->Get(5)->Generators;
  marked.Pan = 9012.0f;
  marked.Volume = 80121.0f;
  Ui_.QueueYesNo(true);
  // Unsorted on purpose. Once z0 is gone, z4 sits at index 3, so removing the indices one after
  // another in the given order would hit the wrong zones.
  ASSERT_TRUE(zonecmd::AskDeleteZones({bank.get(), false, six, 0, {4, 0, 2}}));
  EXPECT_EQ(ZoneNames(*bank->Instruments[six]), (std::vector<std::string>{"z1", "z3", "z5"}));

  Ui_.QueueYesNo(false);
  EXPECT_FALSE(zonecmd::AskDeleteZones({bank.get(), false, six, 0, {0}}));
  EXPECT_EQ(bank->Instruments[six]->Count(), 3);
}

TEST_F(ZoneListCommands, AddZonesFromTheChosenSamplesOrInstruments) {
  auto bank = MakeTestBank();
  const int owner = Numbered(*bank, 1);
  // The choice is applied in the order given, behind the existing zone. Index 9 has no sample in
  // the test bank and is passed over, leaving 1 + 2 = 3 zones.
  Ui_.QueueDialogEdit<TSelectSamplesFields>([](TSelectSamplesFields& f) { f.Selected = {1, 0, 9}; });
  ASSERT_TRUE(zonecmd::AddZones({bank.get(), false, owner, 0, {0}}));
  ASSERT_EQ(bank->Instruments[owner]->Count(), 3);
  EXPECT_EQ(bank->Instruments[owner]->Get(1)->Sample, bank->Samples[1]);
  EXPECT_EQ(bank->Instruments[owner]->Get(2)->Sample, bank->Samples[0]);

  Ui_.QueueDialogEdit<TSelectSamplesFields>([](TSelectSamplesFields& f) { f.Selected = {1}; });
  // For a preset the same dialog offers instruments, so the chosen 1 means Instruments[1].
  ASSERT_TRUE(zonecmd::AddZones({bank.get(), true, 2, 0, {0}}));
  EXPECT_EQ(bank->Presets[2]->Get(bank->Presets[2]->Count() - 1)->Instrument, bank->Instruments[1]);
  Ui_.QueueDialogCancel<TSelectSamplesFields>();
  EXPECT_FALSE(zonecmd::AddZones({bank.get(), true, 2, 0, {0}}));

  // A bank without samples shows no list.
  TSamplerBank empty;
  // The instrument exists, so it is the lack of samples that makes the call fail. The dialog
  // record below stays at three entries, two accepted and one cancelled.
  empty.Instruments.Add();
  EXPECT_FALSE(zonecmd::AddZones({&empty, false, 0, -1, {}}));
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Dialog),
            (std::vector<std::string>{"TSelectSamplesFields", "TSelectSamplesFields", "TSelectSamplesFields"}));
}

TEST_F(ZoneListCommands, NewRenameAndPasteInsert) {
  TSamplerBank empty;
  // Refused before any name is asked for: no text is queued, and the preset list stays empty.
  EXPECT_EQ(zonecmd::AskNewInstrumentOrPreset(empty, true), -1);
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Info),
            std::vector<std::string>{"Create instruments before presets!"});
  EXPECT_EQ(empty.Presets.Count(), 0);

  auto bank = MakeTestBank();
  // A name typed for a new item is cut to 48 characters, while a rename keeps all 60. An empty
  // name for a preset becomes PresetX.
  Ui_.QueueText(std::string(60, 'i'));
  const int ins = zonecmd::AskNewInstrumentOrPreset(*bank, false);
  ASSERT_EQ(ins, bank->Instruments.Count() - 1);
  EXPECT_EQ(bank->Instruments[ins]->Name, std::string(48, 'i'));
  // The editor is moved to the new item; the paste at the end does the same with the preset index.
  EXPECT_EQ(bank->EditorInstrumentIndex, ins);
  ASSERT_TRUE(zonecmd::RenameInstrumentOrPreset(*bank, false, ins, std::string(60, 'r')));
  EXPECT_EQ(bank->Instruments[ins]->Name, std::string(60, 'r'));
  EXPECT_EQ(bank->Presets[zonecmd::NewInstrumentOrPreset(*bank, true, "")]->Name, "PresetX");

  const int before = bank->Presets.Count();
  // The arguments take either an instrument or a preset, the other one null, and then the
  // position. The source is at 0, ahead of the insertion point, so Presets[0] still names it
  // afterwards.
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
  // The three edits change a value, the length of a zone list and the order of the instruments, so
  // the round trip has to carry all of these.
  zonecmd::TuneZones({&own, false, 0, 0, {0, 1}}, 7);
  zonecmd::DuplicateZones({&own, false, 1, 0, {0}});
  zonecmd::PasteInsert(own, own.Instruments[2], nullptr, 0);
  const std::vector<uint8_t> first = WriteMF2Bytes(own);
  TSamplerBank back;
  TMemoryStream in(first);
  ASSERT_GT(back.ReadMF2(in), 0);
  // Comparing written bytes covers the whole content: whatever reading dropped or altered would
  // show up in the second writing.
  EXPECT_EQ(WriteMF2Bytes(back), first);

  // The SoundFont, saved and opened again, keeps an edited tune.
  TSamplerBank& sf2 = *banks[0];
  zonecmd::TuneZones({&sf2, false, 0, 0, {0}}, 5);
  // Read back instead of assuming 5, because the file's own tune for this zone is unknown and the
  // result may have been held at a limit.
  const int tuned = sf2.Instruments[0]->Get(0)->Generators.CoarseTune;
  const auto path = std::filesystem::temp_directory_path() / "zarvo-zone-commands-saved.sf2";
  ASSERT_EQ(sf2.SaveToFile(path.string()), 1) << sf2.LastError;
  TSamplerBank reopened;
  ASSERT_GT(reopened.LoadFromFile(path.string()), 0) << reopened.LastError;
  EXPECT_EQ(reopened.Instruments[0]->Get(0)->Generators.CoarseTune, tuned);
  std::filesystem::remove(path);
}

// Deleting a sample takes along the zones that play it, and the remaining items move up.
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
  // The zone of sample b survives, and b is now at index 0.
  EXPECT_EQ(ins->Get(0)->Sample, made.Samples[0]);
  EXPECT_FALSE(zonecmd::DeleteSample(made, 5));

  // The question depends on the state of the bank: the edited one warns about lost changes, the
  // untouched one asks briefly.
  EXPECT_EQ(zonecmd::ClearBankQuestion(made), "The bank has been edited. Changes will be lost. Continue?");
  EXPECT_EQ(zonecmd::ClearBankQuestion(*other), "Clear Bank, continue?");
  ASSERT_TRUE(zonecmd::ClearBank(engine.Banks, bank));
  EXPECT_EQ(engine.Banks.Count(), 1);
  EXPECT_EQ(engine.Banks.Get(0), other);
  // The bank has left the list, so the command must refuse the pointer. The reference made must
  // not be used after the first ClearBank either.
  EXPECT_FALSE(zonecmd::ClearBank(engine.Banks, bank));
}

// Records, at each banks-changed broadcast (the voices' stop), what the bank
// still held: a command must stop the voices before it frees anything.
class TStopRecorder : public TSynthRackLink {
 public:
  TSynthCardLink* CardById(int32_t) override { return nullptr; }
  bool HasCard(const TSynthCardLink*) override { return false; }
  void ResetAllCards() override {}
  void SetClockHook(TClockHook) override {}
  void ClearClockHook() override {}
  // Just the first banks-changed message after Stops was emptied is stored, so one entry means at
  // least one stop, and its counts show the bank as it was at the earliest one. The zone count is
  // read only if there is an instrument to ask.
  void BroadcastHostMessage(int32_t message, int32_t, int32_t, int32_t) override {
    if (message == kHostMessageBanksChanged && Watch && Stops.empty())
      Stops.push_back({AudioLockHeldByThisThread(), Watch->Instruments.Count(), Watch->Presets.Count(),
                       Watch->Instruments.Count() ? Watch->Instruments[0]->Count() : 0});
  }
  void TriggerClick(bool, double) override {}
  struct TStop {
    bool Locked;
    int Instruments, Presets, FirstInstrumentZones;
  };
  // Must point to a live bank whenever Stops is empty, since the next broadcast reads through it.
  // Null turns recording off.
  TSamplerBank* Watch = nullptr;
  std::vector<TStop> Stops;
};

TEST_F(ZoneListCommands, CommandsThatFreeStopTheVoicesFirst) {
  // Declared before the engine, which is given its address, so that it is destroyed after it.
  TStopRecorder rack;
  TSamplerEngine engine;
  engine.SetSynth(&rack);
  // Instruments and Presets are the counts after the command; before it there are 3 of each, as
  // the test bank's two instruments are joined by Spare. The purge removes just Spare. The comma
  // in the lambdas queues the Yes before the command asks.
  const struct {
    const char* What;
    std::function<bool(TSamplerBank&)> Run;
    int Instruments, Presets;  // after
  } cases[] = {
      {"delete instrument",
       [this](TSamplerBank& b) { return Yes(), zonecmd::AskDeleteInstrumentOrPreset(b, false, 0); }, 2, 3},
      {"delete preset", [this](TSamplerBank& b) { return Yes(), zonecmd::AskDeleteInstrumentOrPreset(b, true, 1); }, 3,
       2},
      {"purge unused instruments", [this](TSamplerBank& b) { return Yes(), zonecmd::AskPurgeUnusedInstruments(&b); }, 2,
       3},
      {"presets made anew", [](TSamplerBank& b) { return zonecmd::CreatePresetsForInstruments(b); }, 3, 3},
      {"paste replace",
       [](TSamplerBank& b) { return zonecmd::PasteInto(b, false, 0, b.Instruments[1], nullptr, true); }, 3, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    // From the second case on, Watch still points to the bank being cleared here. Stops still
    // holds the previous case's entry, so a broadcast during the clearing is not recorded and does
    // not read that bank. This is why Stops is emptied only after Watch has been set to the new
    // one.
    engine.Banks.Clear();
    TSamplerBank* bank = engine.Banks.InstallBank(MakeTestBank());
    ASSERT_NE(bank, nullptr);
    bank->Instruments.Add()->Name = "Spare";  // no preset plays it
    rack.Watch = bank;
    rack.Stops.clear();
    // Taken beforehand, because a replacing paste gives the instrument a different set of zones.
    const int zones = bank->Instruments[0]->Count();
    ASSERT_TRUE(c.Run(*bank));
    ASSERT_EQ(rack.Stops.size(), 1u);
    // The stop must come with the audio lock held and, as the counts show, with the whole content
    // still in place.
    EXPECT_TRUE(rack.Stops[0].Locked);
    EXPECT_EQ(rack.Stops[0].Instruments, 3);
    EXPECT_EQ(rack.Stops[0].Presets, 3);
    EXPECT_EQ(rack.Stops[0].FirstInstrumentZones, zones);
    EXPECT_EQ(bank->Instruments.Count(), c.Instruments);
    EXPECT_EQ(bank->Presets.Count(), c.Presets);
    EXPECT_TRUE(bank->Modified);
  }
  // Recording ends here, as the bank that was watched is about to be cleared.
  rack.Watch = nullptr;
  // A deleted instrument takes the preset zones that played it along.
  engine.Banks.Clear();
  TSamplerBank* bank = engine.Banks.InstallBank(MakeTestBank());
  const int grandZones = bank->Presets[0]->Count();
  ASSERT_TRUE(zonecmd::DeleteInstrumentOrPreset(*bank, false, 0));
  // Just the one zone that played the instrument goes; the preset and its other zones stay.
  EXPECT_EQ(bank->Presets[0]->Count(), grandZones - 1);
  Ui_.QueueYesNo(false);
  EXPECT_FALSE(zonecmd::AskDeleteInstrumentOrPreset(*bank, false, 0));
  EXPECT_EQ(bank->Instruments.Count(), 1);
}

// The cases run on one bank and build on each other, so their order matters.
TEST_F(ZoneListCommands, PasteMixAndReplace) {
  auto bank = MakeTestBank();
  TSBInstrument* piano = bank->Instruments[0];
  TSBInstrument* empty = bank->Instruments[1];
  // Piano has 3 zones, one of them global, and the target starts with 1: mixing gives 1 + 3 = 4,
  // replacing gives 3. Mixed into itself, piano gains its 2 non-global zones and has 5, and
  // replacing it by itself is refused. Pasting an instrument into a preset adds one zone that
  // plays it. A Zones value of -1 marks a target that does not exist and skips the count.
  const struct {
    const char* What;
    bool Presets;
    int Into;
    const TSBInstrument* Instrument;
    const TSBPreset* Preset;
    bool Replace, Done;
    int Zones;  // of the item pasted into, after
  } cases[] = {
      {"instrument mixed in", false, 1, piano, nullptr, false, true, 4},  // the global zone goes along
      {"instrument replaced", false, 1, piano, nullptr, true, true, 3},
      {"itself mixed in", false, 0, piano, nullptr, false, true, 5},  // its global zone stays single
      {"itself replaced", false, 0, piano, nullptr, true, false, 5},
      {"preset into an instrument", false, 1, nullptr, bank->Presets[0], false, false, 3},
      {"instrument into a preset", true, 2, empty, nullptr, false, true, 2},
      {"preset replaced", true, 2, nullptr, bank->Presets[1], true, true, 1},
      {"no item", false, 7, piano, nullptr, false, false, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(zonecmd::PasteInto(*bank, c.Presets, c.Into, c.Instrument, c.Preset, c.Replace), c.Done);
    if (c.Zones < 0) continue;
    EXPECT_EQ(c.Presets ? bank->Presets[c.Into]->Count() : bank->Instruments[c.Into]->Count(), c.Zones);
  }
  // A replacing paste takes over the name as well.
  EXPECT_EQ(empty->Name, "Piano");
  // Within one bank, pasted preset zones go on playing the same instruments instead of copies.
  EXPECT_EQ(bank->Presets[2]->Get(0)->Instrument, empty);
  // From another bank: the instrument and its samples come along.
  auto other = MakeTestBank();
  const int instruments = bank->Instruments.Count();
  ASSERT_TRUE(zonecmd::PasteInto(*bank, true, 0, nullptr, other->Presets[0], false));
  EXPECT_EQ(bank->Instruments.Count(), instruments + 1);
  // The pasted zone must play the copy owned by this bank; a link into the other bank would dangle
  // once that one is destroyed.
  EXPECT_EQ(bank->Presets[0]->Get(bank->Presets[0]->Count() - 1)->Instrument->Bank, bank.get());
}

TEST_F(ZoneListCommands, BankWideCommands) {
  auto bank = MakeTestBank();
  // Normalize: the loudest zone goes to 1.0.
  bank->Instruments[0]->Get(2)->Generators.Volume = 2.0f;
  // A declined question leaves the volume at 2.0, so the later 1.0 comes from the confirmed run.
  Ui_.QueueYesNo(false);
  EXPECT_FALSE(zonecmd::AskNormalizeVolumes(*bank));
  EXPECT_EQ(static_cast<float>(bank->Instruments[0]->Get(2)->Generators.Volume), 2.0f);
  Ui_.QueueYesNo(true);
  ASSERT_TRUE(zonecmd::AskNormalizeVolumes(*bank));
  EXPECT_EQ(static_cast<float>(bank->Instruments[0]->Get(2)->Generators.Volume), 1.0f);

  // Instruments for chosen samples, in the order chosen.
  Ui_.QueueDialogEdit<TSelectSamplesFields>([](TSelectSamplesFields& f) { f.Selected = {1, 0}; });
  // The bank starts with two instruments, so the new ones are at 2 and 3. Sample 1 was chosen
  // first and comes first, and each instrument is named after its sample.
  ASSERT_TRUE(zonecmd::CreateInstrumentsForSamples(*bank));
  ASSERT_EQ(bank->Instruments.Count(), 4);
  const TSBInstrument* made = bank->Instruments[2];
  EXPECT_EQ(made->Name, "Long");
  ASSERT_EQ(made->Count(), 1);
  const TSBZoneGenerators& g = made->Get(0)->Generators;
  EXPECT_EQ(made->Get(0)->Sample, bank->Samples[1]);
  // The new zone gets fixed short envelope times, and a loop type of its own copied from the
  // sample's header.
  EXPECT_EQ((std::vector<int>{g.Env1Attack, g.Env1Hold, g.Env1Decay, g.Env1Release}),
            (std::vector<int>{4, 4, 12, 500}));
  EXPECT_EQ(g.OwnLoopType, 1);
  EXPECT_EQ(g.ZoneLoopType, bank->Samples[1]->Header.LoopType);
  EXPECT_EQ(bank->Instruments[3]->Name, "Piano C4");

  // Presets for chosen instruments, then one preset per instrument in place of all.
  Ui_.QueueDialogEdit<TSelectSamplesFields>([](TSelectSamplesFields& f) { f.Selected = {1}; });
  ASSERT_TRUE(zonecmd::CreatePresetsForChosenInstruments(*bank));
  ASSERT_EQ(bank->Presets.Count(), 4);
  EXPECT_EQ(bank->Presets[3]->Name, "Empty zone");
  EXPECT_EQ(bank->Presets[3]->Get(0)->Instrument, bank->Instruments[1]);
  // This one replaces the whole list without asking: one preset per instrument, with the program
  // number equal to the instrument's index.
  ASSERT_TRUE(zonecmd::CreatePresetsForInstruments(*bank));
  ASSERT_EQ(bank->Presets.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(bank->Presets[i]->Program, i);
    EXPECT_EQ(bank->Presets[i]->Name, bank->Instruments[i]->Name);
    EXPECT_EQ(bank->Presets[i]->Get(0)->Instrument, bank->Instruments[i]);
  }
  EXPECT_EQ(Ui_.Count(HeadlessUiServices::TCallKind::Dialog), 2u);  // the selection list, once each
}

// With the first preset turned into a drum there are 259 melodic presets and 130 drums. The
// melodic ones take programs 0..126 in bank 0, then in bank 1, and the last 5 go to bank 2.
TEST_F(ZoneListCommands, RenumberPastTwoBanksAndPastTheLastDrum) {
  TSamplerBank bank;
  for (int i = 0; i < 260; ++i) bank.Presets.Add()->Program = 5;  // melodic: 127 per bank
  for (int i = 0; i < 129; ++i) bank.Presets.Add()->MidiBank = 128;
  bank.Presets[0]->MidiBank = 128;  // a drum first, so the re-sort shows
  Ui_.QueueYesNo(false);
  EXPECT_FALSE(zonecmd::AskRenumberPresets(bank));
  // Still 5 after the No, so the numbers change only once the question is confirmed.
  EXPECT_EQ(bank.Presets[1]->Program, 5);
  Ui_.QueueYesNo(true);
  Ui_.QueueYesNo(true);  // re-sort
  ASSERT_TRUE(zonecmd::AskRenumberPresets(bank));
  // The declined run asks one question; the accepted one asks whether to re-sort as well.
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Confirm),
            (std::vector<std::string>{zonecmd::kRenumberQuestion, zonecmd::kRenumberQuestion,
                                      "Re-sort by bank and program after?"}));
  // After sorting, the drums begin at index 259. Index 386 reaches program 127, and the remaining
  // ones are held there, since bank 128 has no successor to overflow into.
  const struct {
    int Index, Bank, Program;
  } rows[] = {{0, 0, 0},   {126, 0, 126}, {127, 1, 0},     {253, 1, 126},   {254, 2, 0},
              {258, 2, 4}, {259, 128, 0}, {385, 128, 126}, {386, 128, 127}, {388, 128, 127}};
  ASSERT_EQ(bank.Presets.Count(), 389);
  for (const auto& r : rows) {
    EXPECT_EQ(bank.Presets[r.Index]->MidiBank, r.Bank) << r.Index;
    EXPECT_EQ(bank.Presets[r.Index]->Program, r.Program) << r.Index;
  }
}

TEST_F(ZoneListCommands, AnEmptyBankOffersNothingToChooseAndStaysEmpty) {
  TSamplerBank bank;
  // Any question would be answered with yes, so a false result comes from the empty bank and not
  // from a refusal.
  Ui_.DefaultYesNo = true;
  EXPECT_FALSE(zonecmd::AskDeleteInstrumentOrPreset(bank, false, 0));
  EXPECT_FALSE(zonecmd::AskDeleteInstrumentOrPreset(bank, true, 0));
  EXPECT_FALSE(zonecmd::PasteInto(bank, false, 0, nullptr, nullptr, false));
  EXPECT_FALSE(zonecmd::AskNormalizeVolumes(bank));
  EXPECT_FALSE(zonecmd::CreateInstrumentsForSamples(bank));
  EXPECT_FALSE(zonecmd::CreatePresetsForChosenInstruments(bank));
  EXPECT_FALSE(zonecmd::AskPurgeUnusedInstruments(&bank));
  // With nothing to do, these two still report success, unlike the commands above.
  ASSERT_TRUE(zonecmd::CreatePresetsForInstruments(bank));
  ASSERT_TRUE(zonecmd::AskRenumberPresets(bank));
  EXPECT_EQ(bank.Instruments.Count() + bank.Presets.Count() + bank.Samples.Count(), 0);
  EXPECT_EQ(Ui_.Count(HeadlessUiServices::TCallKind::Dialog), 0u);
  EXPECT_FALSE(zonecmd::AskPurgeUnusedInstruments(nullptr));
  // The null bank is what produces the message; the refusals on the empty bank show none.
  EXPECT_EQ(Ui_.Texts(HeadlessUiServices::TCallKind::Info), std::vector<std::string>{"No Soundfont active..."});
}

}  // namespace
