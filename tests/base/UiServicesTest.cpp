#include "base/UiServices.h"

#include <gtest/gtest.h>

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
