// Fixed lengths: the text read as an integer; empty, bad, zero or negative cancels.
#include <QLineEdit>
#include <gtest/gtest.h>

#include "dialogs/gui/DialogDriver.h"
#include "dialogs/gui/LengthFixedDialog.h"
#include "ui/gui/QuickCtrls1.h"

// Feeds one text per row into the fixed length dialog and presses OK each time, so the text alone
// decides whether the launcher reports success. Spaces around a number are accepted: " 30 " gives
// 30.
TEST(LengthFixedDialog, TextDecidesOkOrCancel) {
  struct Row { const char* text; bool ok; int32_t length; };
  const Row rows[] = {{"240", true, 240}, {" 30 ", true, 30}, {"", false, 15},
                      {"abc", false, 15}, {"0", false, 15},   {"-5", false, 15}};
  for (const Row& r : rows) {
    TDialogDriver driver;
    driver.Then([&](TSeqDialog& d) {
      auto& f = static_cast<TAForm_LengthFixed&>(d);
      EXPECT_EQ(f.aeLengthFixed->text(), "15");
      f.aeLengthFixed->setText(r.text);
      // Ticked in every row, so Limit staying false for a refused text shows that the flag is
      // handed back only along with a valid length.
      f.cbxLimited->setChecked(true);
    });
    TFixedLengthValues v{15, false};
    EXPECT_EQ(ExecLengthFixedDialog(v), r.ok) << r.text;
    EXPECT_EQ(v.Length, r.length) << r.text;
    EXPECT_EQ(v.Limit, r.ok) << r.text;
    EXPECT_EQ(driver.Captions, std::vector<std::string>{"Length Fixed"});
  }
}
