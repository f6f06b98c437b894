// The sampler card base, on the own-bank "Mireval" card (and alone for its
// controller record): its two blocks, the
// own bank read with the audio lock free and shared between cards, the
// controller values it hands its samplers, and a note played from its bank.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "cards/support/CardTestSupport.h"
#include "cards/support/GMRenderSupport.h"
#include "base/GlobalSettings.h"
#include "base/Streams.h"
#include "base/UiServices.h"
#include "cards/instruments/Mireval.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerPlayback.h"
#include "support/FileFaults.h"

namespace {

class SamplerCardBase : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share the program's sampler engine and its banks.
  static void SetUpTestSuite() {
    InitCardTestServices();
    InitSamplerEngine();
  }
  // Runs whatever a test left posted to the GUI thread while the fixture's rate and headless UI
  // still exist.
  void TearDown() override { DeliverPostsToGui(); }
  // Brings a card to the state in which it can play: the rate context and parameters are in place
  // before the pool is built. The card is given the address of Rate.Context, so it must not
  // outlive the fixture.
  std::unique_ptr<TMireval> MakeCard() {
    auto card = std::make_unique<TMireval>();
    card->Initialize();
    card->SetRateContext(&Rate.Context);
    card->ApplyAllParameters();
    card->RebuildPool();
    return card;
  }
  static bool HaveTimGM() { return std::filesystem::exists(kTimGM); }
  // Gives null once the bank is gone, which the sharing test uses to see that the last user has
  // released it.
  TSamplerBank* ProgramBank(int32_t id) { return ProgramSamplerEngine()->Banks.FindById(id); }

  TCardRate Rate{44100};
  ScopedHeadlessUi Ui;
};

// Builds tag, 32-bit length in host byte order, then the name. The length is passed separately
// from the name so that a case can announce more bytes than follow, or a negative count.
std::vector<uint8_t> Block(const char* tag, int32_t length, const std::string& name) {
  std::vector<uint8_t> b(8 + name.size());
  std::memcpy(b.data(), tag, 4);
  std::memcpy(b.data() + 4, &length, 4);
  if (!name.empty()) std::memcpy(b.data() + 8, name.data(), name.size());
  return b;
}

struct TBlockCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  // The number of bytes the block takes up, 8 + 9 = 17 for the first case; 0 means that there is
  // no block of this kind and nothing was consumed.
  int64_t Result;  // -1: refused with EStreamError
  std::string ReadName;
};

// "Mireval" is the one-channel sampler card with its own identity, started in
// own bank mode: the same parameter block and voices as the rack's sampler card.
TEST_F(SamplerCardBase, MirevalIsTheOneChannelCardInOwnBankMode) {
  static_assert(std::is_base_of_v<smpcard1::TMirevalBase, TMireval>);
  auto card = MakeCard();
  // This card is initialized but gets no rate context and no voice pool. That is enough here,
  // since just its identity, mode and descriptors are compared.
  smpcard1::TMirevalBase plain;
  plain.Initialize();
  EXPECT_EQ(card->GetDisplayName(), "Mireval V 1.02");
  EXPECT_NE(card->UniqueId, plain.UniqueId);
  EXPECT_TRUE(card->OwnBankMode);
  EXPECT_FALSE(plain.OwnBankMode);
  ASSERT_EQ(card->ParamCount(), plain.ParamCount());
  for (int32_t i : {smpcard1::kBank, smpcard1::kInstrument, smpcard1::kPercussion, smpcard1::kInterp})
    EXPECT_EQ(card->Descriptor(i).ShortName, plain.Descriptor(i).ShortName) << i;
  // A note of the engine's banks sounds through the card's own voices.
  if (!HaveTimGM()) return;
  ASSERT_TRUE(card->LoadBankFile(kTimGM));
  card->MidiIn(TSynthCardEventData{144, 60, 100, 0});
  double peak = 0;
  for (int i = 0; i < 100; ++i) {
    {
      // The lock covers Process alone and is released after each block; the output block is read
      // outside it.
      TAudioLockGuard lock;
      card->Process();
    }
    const double* out = card->AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t k = 0; k < 2 * card->BlockFrames(); ++k) peak = std::max(peak, std::abs(out[k]));
  }
  EXPECT_GT(peak, 1e-3);
}

TEST_F(SamplerCardBase, OwnBankBlockIsReadOnlyWhenWhole) {
  const std::vector<TBlockCase> cases = {
      {"a name", Block("JrVx", 9, "/a/b.sf2x"), 17, "/a/b.sf2x"},
      {"an empty name", Block("JrVx", 0, ""), 8, ""},
      {"a foreign tag", Block("RAVa", 4, "abcd"), 0, "kept"},
      {"only a tag", {'J', 'r', 'V', 'x'}, -1, "kept"},
      {"a length past the data", Block("JrVx", 200, "short"), -1, "kept"},
      {"a huge length", Block("JrVx", 0x7FFFFFFF, "x"), -1, "kept"},
      {"a negative length", Block("JrVx", -5, "abc"), -1, "kept"},
      {"nothing", {}, 0, "kept"},
  };
  auto card = MakeCard();
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.Name);
    // The three leading bytes put the block at position 3, so a reader that rewinds to the start
    // of the stream instead of to where it began fails the position checks.
    std::vector<uint8_t> bytes = {1, 2, 3};  // data before the block
    bytes.insert(bytes.end(), tc.Bytes.begin(), tc.Bytes.end());
    TMemoryStream s(bytes);
    s.SetPosition(3);
    std::string name = "kept";
    if (tc.Result < 0) {
      // A refused block leaves no trace: the position is back at the block's start and the name
      // still holds its old value. An absent block is no error, but one that breaks off after its
      // tag is.
      EXPECT_THROW(card->LoadOwnBankBlock(s, name), EStreamError);
      EXPECT_EQ(s.GetPosition(), 3);
    } else {
      EXPECT_EQ(card->LoadOwnBankBlock(s, name), tc.Result);
      EXPECT_EQ(s.GetPosition(), 3 + tc.Result);
    }
    EXPECT_EQ(name, tc.ReadName);
  }
}

TEST_F(SamplerCardBase, OwnBankFileTravelsWithTheWholeCardNotWithOneProgram) {
  if (!HaveTimGM()) GTEST_SKIP() << "TimGM6mb is needed";
  auto card = MakeCard();
  // The blanks around the path show that the name is trimmed on writing; the checks below expect
  // the bare path.
  card->BankFileName = std::string("  ") + kTimGM + " ";
  TMemoryStream one;
  card->WriteProgramExtra(0, one, true);
  TMemoryStream whole;
  // The last argument chooses between one program (true) and the whole card (false). The return
  // value is the number of bytes written.
  const int64_t n = card->WriteProgramExtra(0, whole, false);
  EXPECT_EQ(n, whole.GetSize());
  // The block closes the whole card's data: tag, length, the trimmed name.
  const std::vector<uint8_t>& b = whole.Bytes();
  const size_t len = std::strlen(kTimGM);
  ASSERT_GE(b.size(), 8 + len);
  // Counted back from the end, the name takes the last len bytes, the length the 4 before it and
  // the tag the 4 before those. The length is not compared here; reading the block back below
  // depends on it.
  EXPECT_EQ(std::string(b.end() - static_cast<long>(8 + len), b.end() - static_cast<long>(4 + len)), "JrVx");
  EXPECT_EQ(std::string(b.end() - static_cast<long>(len), b.end()), kTimGM);
  EXPECT_EQ(std::string(one.Bytes().begin(), one.Bytes().end()).find("JrVx"), std::string::npos);

  auto other = MakeCard();
  whole.SetPosition(0);
  // Reading and applying are separate steps: ReadProgramExtra only parses the stream into an
  // object, and ApplyProgramExtra then sets the bank name and posts the load.
  std::unique_ptr<TProgramExtra> extra = other->ReadProgramExtra(whole, false);
  EXPECT_EQ(whole.GetPosition(), whole.GetSize());
  other->ApplyProgramExtra(0, *extra);
  EXPECT_EQ(other->BankFileName, kTimGM);
  EXPECT_FALSE(other->OwnBankLoaded);  // the file is read on the GUI thread, later
  DeliverPostsToGui();
  EXPECT_TRUE(other->OwnBankLoaded);
  ASSERT_NE(ProgramBank(other->OwnBankId), nullptr);
  // One user, not two: the first card merely had the file name set and did not load the bank.
  EXPECT_EQ(ProgramBank(other->OwnBankId)->UseCount, 1);
}

TEST_F(SamplerCardBase, EmptyOwnBankNameLoadsNothing) {
  auto card = MakeCard();
  TMemoryStream s(Block("JrVx", 0, ""));
  std::unique_ptr<TProgramExtra> extra = card->ReadProgramExtra(s, false);
  card->ApplyProgramExtra(0, *extra);
  DeliverPostsToGui();
  EXPECT_FALSE(card->OwnBankLoaded);
  // An empty name is a normal state, so no error or question may reach the user.
  EXPECT_EQ(Ui->Calls().size(), 0u);
}

TEST_F(SamplerCardBase, ChunkBlockCarriesProgramChangeToPresets) {
  auto card = MakeCard();
  card->ProgramChangeToPresets = true;
  TMemoryStream s;
  card->SavePluginChunk(s);
  auto other = MakeCard();
  s.SetPosition(0);
  other->LoadPluginChunk(s);
  EXPECT_TRUE(other->ProgramChangeToPresets);
  EXPECT_EQ(s.GetPosition(), s.GetSize());

  // A chunk without the block: the position is put back and the flag kept.
  auto plain = MakeCard();
  TMemoryStream base;
  // The qualified call bypasses virtual dispatch and writes the base class's chunk alone, without
  // the sampler card's own block.
  plain->TSynthCardXSPSynth::SavePluginChunk(base);
  // Four foreign bytes stand where the block would be. The card has to look at them to tell, and
  // then leave the position in front of them, at size - 4.
  base.WriteBuffer("ZZZZ", 4);
  base.SetPosition(0);
  other->LoadPluginChunk(base);
  EXPECT_TRUE(other->ProgramChangeToPresets);
  EXPECT_EQ(base.GetPosition(), base.GetSize() - 4);
}

TEST_F(SamplerCardBase, BankFileIsReadWithTheAudioLockFree) {
  if (!HaveTimGM()) GTEST_SKIP() << "TimGM6mb is needed";
  TSamplerBanks& banks = ProgramSamplerEngine()->Banks;
  // The engine is shared by the suite, so the original opener is kept, both to do the real reading
  // inside the hook and to be put back afterwards.
  const auto saved = banks.OpenStream;
  std::vector<bool> lockedWhileReading;
  banks.OpenStream = [&](const std::string& name) -> std::unique_ptr<TStream> {
    lockedWhileReading.push_back(AudioLockHeldByThisThread());
    return saved(name);
  };
  auto card = MakeCard();
  const bool loaded = card->LoadBankFile(kTimGM);
  // Restored before the first ASSERT, which returns from the test on failure. The hook captures
  // locals by reference and would otherwise stay in the shared engine after they are gone.
  banks.OpenStream = saved;
  ASSERT_TRUE(loaded);
  // One load opens the file once, so there is exactly one record to judge.
  ASSERT_EQ(lockedWhileReading.size(), 1u);
  EXPECT_FALSE(lockedWhileReading[0]);
  EXPECT_TRUE(card->OwnBankLoaded);
  EXPECT_EQ(card->BankFileName, kTimGM);
}

TEST_F(SamplerCardBase, TwoCardsShareABankUntilBothClearIt) {
  if (!HaveTimGM()) GTEST_SKIP() << "TimGM6mb is needed";
  auto a = MakeCard(), b = MakeCard();
  ASSERT_TRUE(a->LoadBankFile(kTimGM));
  ASSERT_TRUE(b->LoadBankFile(kTimGM));
  ASSERT_EQ(a->OwnBankId, b->OwnBankId);
  const int32_t id = a->OwnBankId;
  EXPECT_EQ(ProgramBank(id)->UseCount, 2);
  // Answers the card's yes/no question in advance; each of the two clears that release a bank
  // needs its own answer.
  Ui->QueueYesNo(true);
  a->ClearBank();
  EXPECT_FALSE(a->OwnBankLoaded);
  // The first clear takes away one user and must leave the bank in place, since the other card
  // still plays from it.
  ASSERT_NE(ProgramBank(id), nullptr);
  EXPECT_EQ(ProgramBank(id)->UseCount, 1);
  Ui->QueueYesNo(true);
  b->ClearBank();
  EXPECT_EQ(ProgramBank(id), nullptr);
  // Nothing loaded: nothing to clear.
  a->ClearBank();
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(), "Cannot clear default bank.");
}

TEST_F(SamplerCardBase, FileThatIsNoBankLeavesNoOwnBank) {
  const std::string path = (std::filesystem::temp_directory_path() / "zarvo-not-a-bank.sf2").string();
  {
    std::ofstream out(path, std::ios::binary);
    out << "RIFF\x04\x00\x00\x00sfbk";
  }
  auto card = MakeCard();
  EXPECT_FALSE(card->LoadBankFile(path));
  EXPECT_FALSE(card->OwnBankLoaded);
  // The name is taken over only with a successful load; after a failure the card does not keep
  // pointing at the bad file.
  EXPECT_TRUE(card->BankFileName.empty());
  const auto errors = Ui->Texts(HeadlessUiServices::TCallKind::Error);
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "There was some problem opening the sampler bank: " + path);
  std::filesystem::remove(path);
}

// The base alone: the one-channel cards fill the record themselves.
class TBareSamplerCard : public TSCSamplerBase {
 public:
  // There are no voices to give, so the test with this card builds no pool and plays no note.
  std::unique_ptr<TVoiceBase> CreateVoice(int16_t) override { return nullptr; }
};

TEST_F(SamplerCardBase, ControllersFillTheVoiceRecord) {
  auto card = std::make_unique<TBareSamplerCard>();
  card->Initialize();
  card->SetRateContext(&Rate.Context);
  // Feeds a control change (status 176, first channel) straight into ProcessMidiEvent under the
  // audio lock, so the record can be checked at once without processing a block.
  auto cc = [&](int n, int v) {
    TAudioLockGuard lock;
    card->ProcessMidiEvent(TSynthCardEventData{176, static_cast<int16_t>(n), static_cast<int16_t>(v), 0});
  };
  EXPECT_FLOAT_EQ(card->VoiceParams.CutoffFactor, 1.0f);
  cc(74, 127);  // mapped: 10^((80 - 60) / 20) = 10
  EXPECT_NEAR(card->VoiceParams.CutoffFactor, 10.0, 1e-4);
  cc(74, 95);  // 0.748: close to the reset value 0.75, factor near 1
  // 80 x 95 / 127 is about 59.84, so the exponent is about -0.008 and the factor about 0.98.
  EXPECT_NEAR(card->VoiceParams.CutoffFactor, std::pow(10.0, (80 * 95 / 127.0 - 60) / 20), 1e-4);
  cc(70, 127);  // (1 + 10) x mapped(74); [8] = mapped(70) + mapped(77) = 1 + 0
  // Controller 74 still stands at 95, so its factor of 0.98 is multiplied by 11 to about 10.8.
  EXPECT_NEAR(card->VoiceParams.CutoffFactor, 11 * std::pow(10.0, (80 * 95 / 127.0 - 60) / 20), 1e-3);
  EXPECT_NEAR(card->VoiceParams.QOffset, 1.0, 1e-5);
  cc(1, 64);
  cc(33, 127);
  // Controller 33 is the fine part of controller 1 in MIDI. At its full 127 it adds as much as one
  // step of the coarse one: 64/127 + 1/127, about 0.512.
  EXPECT_NEAR(card->VoiceParams.ModPitch, 64 / 127.0 + 1 / 127.0, 1e-5);
  cc(92, 127);
  EXPECT_NEAR(card->VoiceParams.ModVolume, 1.0, 1e-6);
  {
    TAudioLockGuard lock;
    // Brings the record back to its neutral values: factor 1 and no modulation.
    card->ResetControllers(0);
  }
  EXPECT_FLOAT_EQ(card->VoiceParams.CutoffFactor, 1.0f);
  EXPECT_FLOAT_EQ(card->VoiceParams.ModPitch, 0.0f);
  // With this flag the base leaves the record to the derived card. The two values sent next would
  // otherwise show clearly: a cutoff factor of 10^-3 and a pitch modulation of 1.
  card->ControllersByDescendant = true;
  cc(74, 0);
  cc(1, 127);
  EXPECT_FLOAT_EQ(card->VoiceParams.CutoffFactor, 1.0f);
  EXPECT_FLOAT_EQ(card->VoiceParams.ModPitch, 0.0f);
}

TEST_F(SamplerCardBase, OwnBankMenuAndAPlayedNote) {
  if (!HaveTimGM()) GTEST_SKIP() << "TimGM6mb is needed";
  auto card = MakeCard();
  std::vector<TSamplerMenuItem> menu = card->BuildPopupMenu();
  ASSERT_EQ(menu.size(), 5u);
  EXPECT_EQ(menu[0].Caption, "Load Soundfont...");
  EXPECT_EQ(menu[3].Caption, "Current Bank: Default Bank");
  // The editor's "Menu..." shows the same items first, and they act.
  TMenuModel model;
  card->BuildPopupMenu(model, 0);
  // The editor's menu holds further items after the five shared ones, so the comparison below runs
  // over the shared ones alone.
  ASSERT_GT(model.Items.size(), 5u);
  for (size_t i = 0; i < menu.size(); ++i) EXPECT_EQ(model.Items[i].Caption, menu[i].Caption);
  EXPECT_FALSE(model.Items[1].Enabled);  // no recent bank files yet
  ASSERT_TRUE(model.Trigger({"Load Soundfont - WARNING"}));
  EXPECT_NE(Ui->Texts(HeadlessUiServices::TCallKind::Info).back().find("Try load SoundFonts"), std::string::npos);
  card->RunMenuCommand(kMenuShowBank);
  EXPECT_EQ(Ui->Texts(HeadlessUiServices::TCallKind::Info).back(),
            "Currently using default built in bank. Click load bank  to load a Zarvo sampler bank into the plugin.");
  ASSERT_TRUE(card->LoadBankFile(kTimGM));
  // Built again, because the items hold the captions as they were when the list was made.
  menu = card->BuildPopupMenu();
  EXPECT_EQ(menu[3].Caption, "Current Bank: TimGM6mb.sf2");
  EXPECT_EQ(card->ParamValueText(smpcard1::kInstrument, 0), "Piano 1");

  card->MidiIn(TSynthCardEventData{144, 60, 100, 0});
  double peak = 0;
  for (int i = 0; i < 200; ++i) {
    {
      TAudioLockGuard lock;
      card->Process();
    }
    const double* out = card->AudioOutputs[0]->OutputSum->OutputBlock();
    for (int32_t k = 0; k < 2 * card->BlockFrames(); ++k) {
      // Checked on its own because std::max would hide a NaN: comparing peak with NaN is false, so
      // peak would simply keep its value.
      ASSERT_TRUE(std::isfinite(out[k]));
      peak = std::max(peak, std::abs(out[k]));
    }
  }
  EXPECT_GT(peak, 1e-3);
}

}  // namespace

namespace {

// A player that notes each step of its preparation and whether the audio lock was held for it.
class TProbePlayer : public TDSPSamplerControl {
 public:
  using TLog = std::vector<std::pair<std::string, bool>>;
  // The players and their preparations all write to one log through this reference, so the order
  // of steps across both players can be compared.
  explicit TProbePlayer(TLog& log) : Log_(log) {}
  void PrepareForBanks() override { Note(Log_, "in place"); }
  std::unique_ptr<TSamplerPreparation> PrepareAside() const override {
    Note(Log_, "aside");
    return std::make_unique<TProbePreparation>(Log_);
  }
  // Looks at the preparation but does not move it out of the caller's pointer. Its destructor
  // therefore logs "freed" when the caller lets go of it, and the log shows whether the lock was
  // still held then.
  void TakePrepared(std::unique_ptr<TSamplerPreparation>& prepared) override {
    EXPECT_NE(dynamic_cast<TProbePreparation*>(prepared.get()), nullptr);
    Note(Log_, "taken in");
  }

 private:
  struct TProbePreparation : TSamplerPreparation {
    explicit TProbePreparation(TLog& log) : Log(log) {}
    ~TProbePreparation() override { Note(Log, "freed"); }
    TLog& Log;
  };
  static void Note(TLog& log, const char* step) { log.emplace_back(step, AudioLockHeldByThisThread()); }
  TLog& Log_;
};

class TProbeCard : public smpcard1::TMirevalBase {
 public:
  // Declared before the players, so it is constructed before them and destroyed after them.
  TProbePlayer::TLog Log;
  TProbePlayer A{Log}, B{Log};

 protected:
  std::vector<TDSPSamplerControl*> Samplers() override { return {&A, &B}; }
};

// The banks changed: the card's samplers are prepared in place under the
// notice's lock, and once more from the GUI thread after the swap, where
// each player's preparation is built with the lock free, all of them are
// taken in in one hold, and what they replaced is freed after it.
TEST_F(SamplerCardBase, PostedPreparationHoldsTheAudioLockOnlyToTakeItIn) {
  TProbeCard card;
  card.Initialize();
  card.SetRateContext(&Rate.Context);
  // Runs what the setup may have posted and then empties the log, so the entries below stem from
  // the message alone.
  DeliverPostsToGui();
  card.Log.clear();
  {
    // The message is sent with the lock held, which is why both in-place entries carry true.
    TAudioLockGuard lock;
    EXPECT_EQ(card.HostMessage(kHostMessageBanksChanged, nullptr, 0, 0, 0), 1);
  }
  EXPECT_EQ(card.Log, (TProbePlayer::TLog{{"in place", true}, {"in place", true}}));
  card.Log.clear();
  // Resets the count of this thread's lock holds, so that the 1 checked below belongs to the
  // delivery. Taking the lock once per player would give 2.
  ResetThisThreadAudioLockHolds();
  DeliverPostsToGui();
  EXPECT_EQ(ThisThreadAudioLockHolds().Holds, 1u);
  EXPECT_EQ(card.Log, (TProbePlayer::TLog{{"aside", false},
                                          {"aside", false},
                                          {"taken in", true},
                                          {"taken in", true},
                                          {"freed", false},
                                          {"freed", false}}));
}

// A shared-bank card on the project's engine: host messages and texts.
TEST_F(SamplerCardBase, SharedBankCardAnswersHostMessages) {
  if (!HaveTimGM()) GTEST_SKIP() << "TimGM6mb is needed";
  // Declared before the card, so it is destroyed after the card that was given its address.
  TSamplerEngine engine;
  ASSERT_EQ(engine.Banks.OpenBank(kTimGM, 0, false), 0);
  auto card = std::make_unique<smpcard1::TMirevalBase>();
  card->Initialize();
  card->SetRateContext(&Rate.Context);
  card->ApplyAllParameters();
  card->RebuildPool();
  card->SetCardEngine(&engine);
  card->ProgramChangeToPresets = false;  // the plug-in base's answer first
  std::string text;
  // Without ProgramChangeToPresets the plug-in base answers with its own programs.
  card->HostMessage(2067, &text, 0, 48, 0);
  EXPECT_NE(text, engine.Banks.GetGlobalPresetName(0, 48, false));
  card->ProgramChangeToPresets = true;
  // With the flag set, the card turns down ordinary program changes and names the presets of its
  // bank instead.
  EXPECT_FALSE(card->AcceptsProgramChange());
  EXPECT_EQ(card->HostMessage(2067, &text, 0, 48, 0), 1);
  EXPECT_EQ(text, engine.Banks.GetGlobalPresetName(0, 48, false));
  EXPECT_FALSE(text.empty());
  std::vector<std::string> lines;
  EXPECT_EQ(card->HostMessage(2069, &lines, 0, 0, 0), 1);
  // One line for each MIDI program number, 0 to 127, written as the number, a dash and the preset
  // name.
  ASSERT_EQ(lines.size(), 128u);
  EXPECT_EQ(lines[48], "48-" + text);
  // Parameter texts are cut to 20 characters, so the expected ones are cut as well.
  EXPECT_EQ(card->ParamValueText(smpcard1::kBank, 0), ("0-" + engine.Banks.GetGlobalMidiBankName(0)).substr(0, 20));
  EXPECT_EQ(card->ParamValueText(smpcard1::kInstrument, 48), text.substr(0, 20));
  // An index outside the card's parameters falls back to the plain number.
  EXPECT_EQ(card->ParamValueText(9999, 1.5), "1.5");

  // The banks changed: voices stop and the program is read again.
  card->MidiIn(TSynthCardEventData{144, 60, 100, 0});
  {
    TAudioLockGuard lock;
    card->Process();
  }
  // Without a sounding voice here, the zero after the message would prove nothing.
  ASSERT_GT(card->ActiveVoices, 0);
  // Selects another program just before the message, so that CurrentProgramNumber shows it was
  // read anew from the parameter.
  card->SetParamValue(smpcard1::kInstrument, 33);
  EXPECT_EQ(card->HostMessage(kHostMessageBanksChanged, nullptr, 0, 0, 0), 1);
  EXPECT_EQ(card->ActiveVoices, 0);
  EXPECT_EQ(card->CurrentProgramNumber, 33);
  EXPECT_TRUE(card->ProgramChangePending);
  // Runs the preparation that the message posted, while the card and its engine still exist.
  DeliverPostsToGui();

  // A zone value for the selected program is taken; in own bank mode it is not the card's.
  EXPECT_EQ(card->HostMessage(kHostMessageZoneValue, nullptr, 0, 33, 5), 1);
  card->OwnBankMode = true;
  EXPECT_EQ(card->HostMessage(kHostMessageZoneValue, nullptr, 0, 33, 5), 1);
  card->OwnBankMode = false;
}

}  // namespace

namespace {

// The recent-bank list goes through the safe writer: a linked list file stays
// a link, its mode stays, and no temporary file is left beside it.
TEST_F(SamplerCardBase, RecentBankListKeepsItsLinkAndMode) {
  filefaults::TScratchDir d;
  std::filesystem::create_directories(d / "config");
  std::filesystem::create_directories(d / "real");
  filefaults::Spit(d / "a.sf2", "not a bank");
  filefaults::Spit(d / "b.sf2", "not a bank");
  // The list starts with b first, so reopening entry 1 (counted from 0) picks a and has to move it
  // to the top.
  filefaults::Spit(d / "real/list.txt", (d / "b.sf2\n") + (d / "a.sf2\n"));
  ::chmod((d / "real/list.txt").c_str(), 0600);
  std::filesystem::create_symlink(d / "real/list.txt", d / "config/SamplerFiles.txt");
  // The settings have to point to the scratch folder before the menu command runs, as they decide
  // which list file is read and written.
  OpenGlobalIni(d / "global.ini");
  WriteGlobalString("PATHS", "SamplerConfig", d / "config");

  auto card = MakeCard();
  card->RunMenuCommand(kMenuReopen, 1);
  // Closed before the checks, so an ASSERT that returns early cannot leave the scratch settings
  // open for later tests.
  CloseGlobalIni();

  EXPECT_TRUE(std::filesystem::is_symlink(d / "config/SamplerFiles.txt"));
  // Reads the real file and not the link: a writer that replaced the link would leave the old
  // order here. The order changes although neither file contains a bank.
  EXPECT_EQ(filefaults::Slurp(d / "real/list.txt"), (d / "a.sf2\n") + (d / "b.sf2\n"));
  struct stat st {};
  ASSERT_EQ(::stat((d / "real/list.txt").c_str(), &st), 0);
  // The mask drops the file type bits and keeps the permission bits, which must still be the 0600
  // set above.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  // One entry per folder: the link in config and the list in real. A temporary file left in either
  // would make it 2.
  for (const char* folder : {"config", "real"})
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d / folder), std::filesystem::directory_iterator()),
              1)
        << folder;
}

}  // namespace
