// The MIDI bank number chooser behind a new bank without a number.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/UiServices.h"
#include "engine/AudioLock.h"
#include "sampler/SamplerDialogs.h"
#include "sampler/SamplerEngine.h"

namespace {

// The dialogs are answered by Ui_, which is installed globally for the length of a test.
class MidiBankChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    InitAudioLocks();
    InstallUiServices(&Ui_);
  }
  // Fixture members are destroyed after TearDown, so the global pointer is taken back while Ui_
  // still exists.
  void TearDown() override { InstallUiServices(nullptr); }
  HeadlessUiServices Ui_;
  TSamplerEngine Engine;
};

TEST_F(MidiBankChooser, RowsNameTheBanksThatUseTheirNumber) {
  TSamplerBank* bank = Engine.Banks.NewBank(2, 0);
  bank->BankName = "  Strings  ";
  bank->Presets.Add()->SetMidiBank(0);
  bank->Changed();
  Engine.Banks.RebuildGlobalMidiBanks();
  // A number no bank uses gives a row without a name.
  EXPECT_EQ(MidiBankRowText(Engine.Banks.GlobalBanks, 0), "0 -");
  const TSBMidiBank* used = Engine.Banks.GlobalBanks.Get(0);
  ASSERT_NE(used, nullptr);
  const int n = used->GlobalNumber;
  EXPECT_EQ(MidiBankRowText(Engine.Banks.GlobalBanks, n), std::to_string(n) + " - " + used->GetBankName());
  const auto entries = MidiBankDialogFields(Engine.Banks.GlobalBanks).Entries;
  EXPECT_NE(std::find(entries.begin(), entries.end(), std::make_pair(n, used->GetBankName())), entries.end());
}

TEST_F(MidiBankChooser, NewBankWithoutANumberAsksForOne) {
  // 0 is a valid answer and 16384 the first one too large; -1 and a cancelled dialog also give no
  // bank.
  struct {
    bool Ok;
    int Answer;
    int Number;  // -1: no bank
  } cases[] = {{true, 12, 12}, {false, 13, -1}, {true, 16384, -1}, {true, -1, -1}, {true, 0, 0}};
  for (const auto& c : cases) {
    if (c.Ok)
      Ui_.QueueDialogEdit<TMidiBankFields>([&c](TMidiBankFields& f) { f.Bank = c.Answer; });
    else
      Ui_.QueueDialogCancel<TMidiBankFields>();
    // The answer has to be queued before this call, because a number of -1 opens the dialog inside
    // it.
    TSamplerBank* bank = Engine.Banks.NewBank(-1, 0);
    if (c.Number < 0) {
      EXPECT_EQ(bank, nullptr) << c.Answer;
    } else {
      ASSERT_NE(bank, nullptr) << c.Answer;
      EXPECT_EQ(bank->BankNumber, c.Number);
    }
  }
  // One dialog per row: an answer out of range isn't asked for again.
  EXPECT_EQ(Ui_.Count(HeadlessUiServices::TCallKind::Dialog), 5u);
}

}  // namespace
