// Scale velocities: five values in and out, the edits hold 0..500.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/ScaleVelocityDialog.h"
#include "ui/gui/AudioEdit.h"
#include "ui/gui/QuickCtrls1.h"

// Each test queues a callback with the driver and then calls the launcher, which opens the form,
// lets the callback edit it, and reports whether it was accepted. On acceptance the controls are
// written back into the values struct. Passing false to Then makes the driver cancel instead, and
// the struct must keep what it held before the call.
TEST(ScaleVelocityDialog, OkHandsBackClampedValuesAndFlags) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& s = static_cast<TAForm_ScaleVelocity&>(d);
    EXPECT_EQ(s.aeStart->IntValue(), 10);
    EXPECT_EQ(s.aeEnd->IntValue(), 90);
    EXPECT_TRUE(s.cbxRandom->isChecked());
    s.aeStart->Edit()->setText("900");
    // The typed text becomes a value through ParseText, where 900 exceeds the upper limit of 500,
    // so Start returns as 500.
    s.aeStart->ParseText();
    s.aeEnd->SetValue(0);
    s.cbxPercentages->setChecked(true);
    s.cbxLimited->setChecked(true);
    s.cbxRandom->setChecked(false);
  });
  TScaleVelocityValues v{10, 90, false, false, true};
  EXPECT_TRUE(ExecScaleVelocityDialog(v));
  EXPECT_EQ(v.Start, 500);
  EXPECT_EQ(v.End, 0);
  EXPECT_TRUE(v.Limit);
  EXPECT_TRUE(v.Percentages);
  EXPECT_FALSE(v.Random);
  EXPECT_EQ(driver.Captions, std::vector<std::string>{"Scale Velocities"});
}

TEST(ScaleVelocityDialog, CancelChangesNothing) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) {
    auto& s = static_cast<TAForm_ScaleVelocity&>(d);
    s.aeStart->SetValue(300);
    s.cbxLimited->setChecked(true);
  }, false);
  TScaleVelocityValues v{10, 90, false, false, true};
  EXPECT_FALSE(ExecScaleVelocityDialog(v));
  EXPECT_EQ(v.Start, 10);
  EXPECT_FALSE(v.Limit);
}
