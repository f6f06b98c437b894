// Lengths by percentage: zero and bad texts cancel; a negative one comes back without a run.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/LengthPctDialog.h"
#include "ui/gui/QuickCtrls1.h"

TEST(LengthPctDialog, PercentageAboveZeroRunsNegativeOnlyComesBack) {
  // ok: the launcher's answer; percent: the variable after; flags read back only with ok.
  struct Row { const char* text; bool ok; int32_t percent; };
  const Row rows[] = {{"50", true, 50}, {"250", true, 250}, {"-5", false, -5},
                      {"0", false, 100}, {"word", false, 100}, {"", false, 100}};
  for (const Row& r : rows) {
    TDialogDriver driver;
    driver.Then([&](TSeqDialog& d) {
      auto& f = static_cast<TAForm_LengthPct&>(d);
      EXPECT_EQ(f.aeLengthPct->text(), "100");
      EXPECT_TRUE(f.cbxDurations->isChecked());
      f.aeLengthPct->setText(r.text);
      f.cbxStartTimes->setChecked(true);
      f.cbxDurations->setChecked(false);
    });
    TLengthPercentValues v;  // 100, no limit, durations, no start times
    EXPECT_EQ(ExecLengthPctDialog(v), r.ok) << r.text;
    EXPECT_EQ(v.Percent, r.percent) << r.text;
    EXPECT_EQ(v.StartTimes, r.ok) << r.text;
    EXPECT_EQ(v.Durations, !r.ok) << r.text;
  }
}

TEST(LengthPctDialog, CancelKeepsEverything) {
  TDialogDriver driver;
  driver.Then([](TSeqDialog& d) { static_cast<TAForm_LengthPct&>(d).aeLengthPct->setText("33"); }, false);
  TLengthPercentValues v{80, true, false, true};
  EXPECT_FALSE(ExecLengthPctDialog(v));
  EXPECT_EQ(v.Percent, 80);
  EXPECT_TRUE(v.Limit);
  EXPECT_FALSE(v.Durations);
  EXPECT_TRUE(v.StartTimes);
}
