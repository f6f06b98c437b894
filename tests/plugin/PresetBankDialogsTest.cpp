// The preset and bank commands' file dialogs (headless answers): round trips,
// the remembered folder per card, the factory-bank question by file identity,
// and loads that read aside and lock only to swap.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/FileUtils.h"
#include "base/GlobalSettings.h"
#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "plugin/PresetBankDialogs.h"
#include "plugin/ProgramTestCard.h"

namespace fs = std::filesystem;

namespace {

using TKind = HeadlessUiServices::TCallKind;

// Records the path each file dialog opens at; answers from the text queue.
class TFileUi : public HeadlessUiServices {
 public:
  bool OpenFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    // The path is noted before the base class call, because fileName carries the start path in and
    // the chosen file out.
    Starts.push_back(fileName);
    Filters.push_back(filter);
    return HeadlessUiServices::OpenFileDialog(title, filter, fileName);
  }
  bool SaveFileDialog(const std::string& title, const std::string& filter, std::string& fileName) override {
    Starts.push_back(fileName);
    Filters.push_back(filter);
    return HeadlessUiServices::SaveFileDialog(title, filter, fileName);
  }
  // Open and save dialogs add to the same lists, so an index counts the dialogs of both kinds in
  // call order.
  std::vector<std::string> Starts, Filters;
};

// A program card whose factory bank can be set to a chosen file, and which counts the program
// blocks read while this thread holds the audio lock. Reading under the lock would hold up the
// audio for as long as the file takes to parse, so the count has to stay at zero.
class TDialogCard : public TProgramTestCard {
 public:
  using TProgramTestCard::TProgramTestCard;
  std::string Factory;
  // An empty Factory falls back to the base card's own path, so only the overwrite test changes
  // the factory bank.
  std::string GetFactoryBankFile() override { return Factory.empty() ? TProgramTestCard::GetFactoryBankFile() : Factory; }
  std::unique_ptr<TProgramExtra> ReadProgramExtra(TStream& s, bool programOnly) override {
    if (AudioLockHeldByThisThread()) ++ReadsUnderLock;
    return TProgramTestCard::ReadProgramExtra(s, programOnly);
  }
  int ReadsUnderLock = 0;
};

class PresetBankDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    Previous_ = &Ui();
    InstallUiServices(&Ui_);
    // The remembered folders live in the global settings. With a new file in the test's folder,
    // each test starts with none remembered.
    OpenGlobalIni((Folder.Root / "global.ini").string());
    Out = Folder.Root / "out";
    fs::create_directories(Out);
  }
  void TearDown() override {
    CloseGlobalIni();
    // Ui_ is destroyed with the fixture, so it must not stay installed. If it was itself the
    // previous service, null is installed instead.
    InstallUiServices(Previous_ == &Ui_ ? nullptr : Previous_);
  }
  std::vector<uint8_t> FileBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  TScopedProgramFolder Folder;
  TFileUi Ui_;
  UiServices* Previous_ = nullptr;
  fs::path Out;
};

TEST_F(PresetBankDialogs, BankAndPresetComeBackByteIdentical) {
  struct TCase {
    const char* File;
    bool Bank;
  };
  // Each case saves from one card, loads into an empty one and saves again. Comparing the two
  // files also catches data that a comparison of single fields would miss.
  for (const TCase c : {TCase{"b.fxb", true}, TCase{"p.fxp", false}}) {
    SCOPED_TRACE(c.File);
    TDialogCard source;
    source.Fill();
    // The same name in another folder: a saved preset takes its file's name.
    fs::create_directories(Out / "again");
    const fs::path first = Out / c.File, second = Out / "again" / c.File;
    Ui_.QueueText(first.string());
    ASSERT_TRUE(c.Bank ? SaveBankDialog(source) : SavePresetDialog(source));
    TDialogCard target;
    Ui_.QueueText(first.string());
    ASSERT_TRUE(c.Bank ? OpenBankDialog(target, false) : OpenPresetDialog(target));
    EXPECT_EQ(target.ReadsUnderLock, 0);  // read aside; the lock only swaps
    if (c.Bank) {  // (blank-named programs carry no values)
      EXPECT_EQ(StateOf(target).Names, StateOf(source).Names);
      EXPECT_EQ(StateOf(target).Values[1], StateOf(source).Values[1]);
    }
    Ui_.QueueText(second.string());
    ASSERT_TRUE(c.Bank ? SaveBankDialog(target) : SavePresetDialog(target));
    EXPECT_EQ(FileBytes(second), FileBytes(first));
  }
  EXPECT_EQ(Ui_.Texts(TKind::SaveFile), (std::vector<std::string>{"Save Bank", "Save Bank", "Save Preset", "Save Preset"}));
  EXPECT_EQ(Ui_.Texts(TKind::OpenFile), (std::vector<std::string>{"Open Bank", "Open Preset"}));
  // The bank case runs first with the dialogs save, open, save, so index 1 is the filter of Open
  // Bank.
  EXPECT_EQ(Ui_.Filters[1], "VST Program Files(*.fxb);;Old Zarvo Bank(*.pch)");
}

TEST_F(PresetBankDialogs, FolderIsRememberedPerDisplayName) {
  TDialogCard a, b;
  // The remembered folder is stored under the display name, so this card has an entry of its own
  // although its class is the same.
  b.DisplayName = "Other";
  const std::string presets = a.GetPresetFolder();
  // First time: the preset folder; the save name is the bank name.
  Ui_.QueueText((Out / "x.fxb").string());
  ASSERT_TRUE(SaveBankDialog(a));
  // The preset folder already ends in a separator, so the bank name can follow it directly.
  EXPECT_EQ(Ui_.Starts.back(), presets + a.BankName);
  // The folder is stored without its final slash, and the next dialog adds one again. Without it
  // the dialog would take the last folder for a file name.
  EXPECT_EQ(ReadGlobalString("BROWSEPRESETS", "ProgTest", ""), Out.string());
  // The same card starts where it chose last; another card does not.
  Ui_.QueueText("");
  // An empty answer stands for a cancelled dialog. It returns false and leaves the remembered
  // folder as it was.
  EXPECT_FALSE(OpenPresetDialog(a));
  EXPECT_EQ(Ui_.Starts.back(), Out.string() + "/");
  Ui_.QueueText("");
  EXPECT_FALSE(OpenPresetDialog(b));
  EXPECT_EQ(Ui_.Starts.back(), b.GetPresetFolder());
}

TEST_F(PresetBankDialogs, PresetNameBecomesTheFileNameAndExtensionsAreAdded) {
  TDialogCard card;
  card.Fill();
  Ui_.QueueText((Out / "My Lead").string());
  ASSERT_TRUE(SavePresetDialog(card));
  // The name is taken from the typed file name, here without an extension. The file itself gets
  // .fxp, and a bank gets .fxb.
  EXPECT_EQ(card.GetProgramName(card.CurrentProgram), "My Lead");
  EXPECT_TRUE(fs::exists(Out / "My Lead.fxp"));
  Ui_.QueueText((Out / "Set").string());
  ASSERT_TRUE(SaveBankDialog(card));
  EXPECT_TRUE(fs::exists(Out / "Set.fxb"));
}

TEST_F(PresetBankDialogs, OverwritingTheFactoryBankAsksFirst) {
  TDialogCard card;
  card.Fill();
  const fs::path factory = Out / "bank.fxb";
  card.Factory = factory.string();
  // The link has another name but leads to the same file. A comparison of path texts would miss it
  // and overwrite the factory bank without asking.
  fs::create_symlink(factory, Out / "link.fxb");
  struct TCase {
    const char* Chosen;
    bool Asks;
    bool Yes;
  };
  // "Bank.fxb" differs from the factory bank only in case, so it is a file of its own on a
  // case-sensitive file system and no question is due.
  const TCase cases[] = {
      {"bank.fxb", true, false}, {"bank.fxb", true, true}, {"link.fxb", true, false},
      {"Bank.fxb", false, false}, {"other.fxb", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Chosen);
    { std::ofstream(factory, std::ios::binary | std::ios::trunc) << "factory"; }
    // Drops the calls recorded in the round before, so the count of questions below belongs to
    // this case alone.
    Ui_.Clear();
    Ui_.QueueYesNo(c.Yes);
    Ui_.QueueText((Out / c.Chosen).string());
    const bool saved = SaveBankDialog(card);
    EXPECT_EQ(Ui_.Count(TKind::Confirm), c.Asks ? 1u : 0u);
    if (c.Asks) {
      EXPECT_EQ(Ui_.Texts(TKind::Confirm)[0],
                "That is the plugin's factory bank. It will be replaced if or when you upgrade the software. Are "
                "you sure you want to overwrite it?");
    }
    const bool replaced = !c.Asks || c.Yes;
    EXPECT_EQ(saved, replaced);
    const std::vector<uint8_t> untouched{'f', 'a', 'c', 't', 'o', 'r', 'y'};
    // The factory file may change in one case only, when bank.fxb is chosen and the question is
    // answered with yes. In the others it must still hold the seven bytes written at the start of
    // the round.
    EXPECT_EQ(FileBytes(factory) == untouched, !(replaced && std::string(c.Chosen) == "bank.fxb"));
    EXPECT_TRUE(fs::exists(Out / c.Chosen) || !replaced);
    fs::remove(Out / "Bank.fxb");
    fs::remove(Out / "other.fxb");
  }
}

TEST_F(PresetBankDialogs, ADamagedBankIsReportedAndChangesNothing) {
  TDialogCard card;
  card.Fill();
  const TProgramState before = StateOf(card);
  const fs::path bad = Out / "bad.fxb";
  { std::ofstream(bad, std::ios::binary) << std::string(30, 'B'); }  // a chunk bank cut short
  Ui_.QueueText(bad.string());
  EXPECT_FALSE(OpenBankDialog(card, false));
  EXPECT_EQ(Ui_.Count(TKind::Error), 1u);
  // The whole state is compared, so a load that took over some programs before it failed would
  // show up.
  EXPECT_EQ(StateOf(card), before);
  Ui_.QueueText("");  // cancelled: nothing happens
  EXPECT_FALSE(OpenBankDialog(card, false));
  EXPECT_EQ(StateOf(card), before);
}

}  // namespace
