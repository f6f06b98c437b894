#include "base/UiServices.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

TEST(UiServicesTest, HeadlessRecordsAndAnswersFromPresets) {
  ScopedHeadlessUi ui;
  ui->QueueYesNo(true);
  EXPECT_TRUE(ConfirmYesNo("first?"));
  EXPECT_FALSE(ConfirmYesNo("second?"));  // default answer
  ShowErrorMessage("EXCEPTION in TFastList.Add");
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Confirm), (std::vector<std::string>{"first?", "second?"}));
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Error),
            std::vector<std::string>{"EXCEPTION in TFastList.Add"});
}

TEST(UiServicesTest, ScopedInstallRestoresPrevious) {
  UiServices* before = &Ui();
  {
    ScopedHeadlessUi ui;
    EXPECT_NE(&Ui(), before);
  }
  EXPECT_EQ(&Ui(), before);
}

namespace {
struct TTestFields {
  int32_t Count = 3;
  std::string Name = "start";
};
struct TOtherFields {
  bool On = false;
};
}  // namespace

// Typed dialogs: an answer replaces the fields, an edit changes what the command
// filled, a Cancel and an empty queue leave them; each ask is recorded by its struct.
TEST(UiServicesTest, HeadlessAnswersTypedDialogsInOrder) {
  ScopedHeadlessUi ui;
  ui->QueueDialog(TTestFields{7, "seven"});
  ui->QueueDialogEdit<TTestFields>([](TTestFields& f) { f.Count += 1; });
  ui->QueueDialogCancel<TTestFields>();
  TTestFields f;
  ASSERT_TRUE(Ui().Ask(f));
  EXPECT_EQ(f.Count, 7);
  EXPECT_EQ(f.Name, "seven");
  ASSERT_TRUE(Ui().Ask(f));
  EXPECT_EQ(f.Count, 8);
  EXPECT_EQ(f.Name, "seven");
  EXPECT_FALSE(Ui().Ask(f));
  EXPECT_FALSE(Ui().Ask(f));  // none queued: Cancel
  EXPECT_EQ(f.Count, 8);
  EXPECT_EQ(ui->Asked<TTestFields>(), 4u);
  EXPECT_EQ(ui->Asked<TOtherFields>(), 0u);
  EXPECT_EQ(ui->Texts(HeadlessUiServices::TCallKind::Dialog),
            std::vector<std::string>(4, "(anonymous namespace)::TTestFields"));
}

// An answer queued for another dialog is a fault of the test: it names both and changes nothing.
TEST(UiServicesTest, HeadlessRefusesAnAnswerForAnotherDialog) {
  ScopedHeadlessUi ui;
  ui->QueueDialog(TOtherFields{true});
  TTestFields f;
  try {
    Ui().Ask(f);
    ADD_FAILURE() << "the wrong answer was taken";
  } catch (const std::logic_error& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("TTestFields"), std::string::npos) << what;
    EXPECT_NE(what.find("TOtherFields"), std::string::npos) << what;
  }
  EXPECT_EQ(f.Count, 3);
}
